// The network of the cross cutter in the slave's drive. It packs the automat's phase into one word for the cyclic
// read, carries the cycle length into the automat whenever the controller writes a new one, and latches a master
// position at each cut:
//
//   B0 = cam type, status and state of the automat, packed        V0 = the cycle length (written cyclically), the
//   D0 = V0's cycle length one cycle late                               latch offset of state 1, and the states 2, 5
//   C0 = an event while D0 and the cycle length differ             E3, E2, E1, E0 write the cycle length into the
//                                                                        compensations of states 2 and 5, at C0
//   M1 = 1 in states 1, 2 and 5        L0 = M1 while the state compensates: the trigger of the latch
//   M0 = the latch offset of the state, A0 = M0 + the master's cam offset, T0 = A0 latched at L0's rise
#pragma once

#include "mc_library/core/resources/drive_fb.h"
#include "mc_library/core/resources/packed_word.h"

#include <array>

namespace vrd7::mc {

// The first instance of each type that the network has claimed on the slave, as the instance record holds them.
struct CutterInstances {
    u16& arith;
    u16& bit;
    u16& latch;
    u16& var;
    u16& delay;
    u16& count;
    u16& evwr; // E0 .. E3
    u16& mux;  // M0, M1
    u16& logic;
};

class CutterNetwork {
public:
    CutterNetwork(AxisView slave, const CutterInstances& instances);
    // Its groups point into it.
    CutterNetwork(const CutterNetwork&) = delete;
    CutterNetwork& operator=(const CutterNetwork&) = delete;

    // Without owner tag, in the order of the table, so that every instance record of the block on the slave shares
    // them.
    static std::array<ZknClaim, 9> claims(FbId id, const CutterInstances& instances);

    // The instances not yet created.
    void add(ListBuilder& list) const;
    // When that list is done.
    void markCreated() const;

    // The latch offset of state 1, against its shadow.
    void addFirstCutOffset(ListBuilder& list, i32 offset) const;

    // The word of the automat's phase and the latched master position, for the cyclic reads.
    ParId phaseWord() const { return packedWord(b0_); }
    ParId latchedPosition() const { return t0_[ParId::latchResult]; }
    // Where the cycle length is written cyclically.
    ParId cycleLength() const { return v0_[ParId::var0I32]; }

private:
    std::array<InstanceGroup, 13> groups() const;
    DriveFb evwr(u8 k) const { return {slave_, ZknType::evwr, static_cast<unsigned>(evwrFirst_ + k)}; }

    AxisView slave_;
    u16 evwrFirst_;
    DriveFb a0_, b0_, t0_, v0_, d0_, c0_, e0_, e1_, e2_, e3_, m0_, m1_, l0_;
    // What each instance is made of, behind its create entry; they name the slots and the automat of this slave.
    PackedWord b0Word_;
    std::array<FbEntry, 2> v0Entries_;
    std::array<FbEntry, 2> c0Entries_;
    std::array<FbEntry, 3> d0Entries_;
    std::array<FbEntry, 5> e3Entries_, e2Entries_, e1Entries_, e0Entries_;
    std::array<FbEntry, 11> m1Entries_;
    std::array<FbEntry, 3> l0Entries_;
    std::array<FbEntry, 11> m0Entries_;
    std::array<FbEntry, 4> a0Entries_;
    std::array<FbEntry, 5> t0Entries_;
};

} // namespace vrd7::mc
