// The network of the extended cam coupling in the slave's drive. It packs the automat's phase into one word for the
// cyclic read, and once an exit has been requested it sets the exit signal when the master reaches the exit position
// within the cam:
//
//   A0 = master - cam offset    A1 = A0 - lead-in distance while the automat compensates    C0 = A1 not below exit
//   M0 = 1 in states 1 and 2    L0 = C0 and M0 and request    at L0's rise: E0 sets the signal, E1 drops the request
#pragma once

#include "mc_library/core/resources/drive_fb.h"
#include "mc_library/core/resources/packed_word.h"

#include <array>

namespace vrd7::mc {

// The first instance of each type that the network has claimed on the slave, as the instance record holds them.
struct CamInInstances {
    u16& bit;
    u16& arith; // A0, A1
    u16& cmp;
    u16& mux;
    u16& evwr; // E0, E1
    u16& var;
    u16& logic;
};

// What the network takes that can change from one switch-on or update to the next, in drive units.
struct CamInNetworkValues {
    ParId master;       // the slave drive's parameter of the master position
    f32 leadInDistance; // of the master
    f32 exitPosition;   // within the cam
};

// The signal that the network sets for an exit.
inline constexpr u8 camInExitSignal = 4;

class CamInNetwork {
public:
    CamInNetwork(AxisView slave, const CamInInstances& instances);

    // Under one hold of the pools, with the owner key that blocks sharing the network use.
    static std::array<ZknClaim, 7> claims(FbId id, const CamInInstances& instances);

    // The instances not yet created, then what has changed and the signal number, which keeps the list from being
    // empty.
    void add(ListBuilder& list, const CamInNetworkValues& values) const;
    // When that list is done.
    void markCreated() const;

    // The word of the automat's phase, for the cyclic read.
    ParId phaseWord() const;
    // The exit request, which the command lists arm and clear.
    ParId exitRequest() const;
    // For an update: A1's factor goes out also when its shadow holds it.
    void addLeadIn(ListBuilder& list, f32 leadInDistance) const;
    // For an update, against its shadow.
    void addExitPosition(ListBuilder& list, f32 exitPosition) const;

private:
    std::array<InstanceGroup, 9> groups() const;

    AxisView slave_;
    DriveFb b0_, a0_, a1_, c0_, m0_, v0_, l0_, e0_, e1_;
    // What each instance is made of, behind its create entry; they name the slots and the automat of this slave.
    PackedWord b0Word_;
    std::array<FbEntry, 2> a0Entries_;
    std::array<FbEntry, 4> a1Entries_;
    std::array<FbEntry, 2> c0Entries_;
    std::array<FbEntry, 5> m0Entries_;
    std::array<FbEntry, 5> l0Entries_;
    std::array<FbEntry, 4> e0Entries_;
    std::array<FbEntry, 4> e1Entries_;
};

} // namespace vrd7::mc
