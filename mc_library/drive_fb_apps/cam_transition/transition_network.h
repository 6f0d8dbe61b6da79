// The network of the cam transition coupling in the slave's drive. It turns the start and exit requests into events of
// the automat, so that the exit takes effect at the lead-out position within the cam, and it can measure the speed of
// a master that is only a parameter of the slave's drive:
//
//   A0 = master - cam offset        C0 = A0 >= lead-out position      M0 = 1 in states 1, 2 and 5
//   L0 = M0 while the state runs its cam, not a compensation
//   C1 = the exit signal > 0        E0 sets V0.Variable1 I4 on C1     the exit requests: V0.Variable0 I4 and 1 I4
//   L1, L2 combine the requests, C0 and L0 into the exit events, and E1, E2 clear the requests when L2 fires
//   L3 = the start signal or the start request V0.Variable0 I2, which E3 clears when the automat leaves state 0
//   P0 = the derivative of the master position: its speed in units a second, only for a master parameter in mode 1
#pragma once

#include "mc_library/core/resources/drive_fb.h"

#include <array>

namespace vrd7::mc {

// The first instance of each type that the network has claimed on the slave, as the instance record holds them.
struct TransitionInstances {
    u16& arith;
    u16& cmp; // C0 .. C2
    u16& mux;
    u16& evwr; // E0 .. E3
    u16& var;
    u16& logic; // L0 .. L3
    u16& pid;   // 0 while none is claimed
};

// What may change from one start or update to the next, in the slave drive's terms.
struct TransitionWiring {
    ParId master;        // the slave drive's parameter of the master position
    f32 leadOutPosition; // within the cam, master increments
    ParId exitSignal;    // none: only the exit request leads out
    ParId startSignal;   // none: only the start request leads in
    bool measuresSpeed;  // with P0
};

class TransitionNetwork {
public:
    TransitionNetwork(AxisView slave, const TransitionInstances& instances);

    // Under one hold of the pools, in the order of the table, shared by every instance record of the block on the
    // slave; P0 only for a wiring that measures the speed. Wants the list and the axis record held.
    static ClaimResult claim(AxisView slave, FbId id, const TransitionInstances& instances, bool measuresSpeed);

    // The instances not yet created, then what has changed. P0 only when `wiring` measures the speed: it must have
    // been claimed in this start.
    void add(ListBuilder& list, const TransitionWiring& wiring) const;
    // When that list is done. P0 only when this start has claimed it.
    void markCreated(bool withPid) const;

    // For an update, against its shadow.
    void addLeadOutPosition(ListBuilder& list, f32 leadOutPosition) const;

    // The variables that hold the requests, and the sources of the automat's events.
    ParId startRequest() const { return v0_[ParId::var0I16]; }
    ParId exitRequest() const { return v0_[ParId::var0I32]; }
    ParId startEvent() const { return logic(3)[ParId::logicResult]; }
    ParId exitNowEvent() const { return logic(2)[ParId::logicResult]; }
    ParId exitAtPositionEvent() const { return logic(1)[ParId::logicResult]; }
    // The master speed that P0 measures.
    ParId masterSpeed() const { return p0_[ParId::pidDerivativeResult]; }

private:
    DriveFb cmp(u8 k) const { return {slave_, ZknType::cmp, static_cast<unsigned>(cmpFirst_ + k)}; }
    DriveFb evwr(u8 k) const { return {slave_, ZknType::evwr, static_cast<unsigned>(evwrFirst_ + k)}; }
    DriveFb logic(u8 k) const { return {slave_, ZknType::logic, static_cast<unsigned>(logicFirst_ + k)}; }
    ParId idleSource() const { return v0_[ParId::var2I32]; }

    AxisView slave_;
    u16 cmpFirst_, evwrFirst_, logicFirst_;
    DriveFb a0_, m0_, v0_, p0_;
};

} // namespace vrd7::mc
