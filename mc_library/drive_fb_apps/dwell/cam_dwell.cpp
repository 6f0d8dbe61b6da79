// MC_QV_CamDwell: a cam of the slave drive's table, with a dwell between its cycles. The network compares the master's
// position within the cam with the lead-out position, so that an exit takes effect there:
//   A0 = master - cam offset          C0 = A0 >= lead-out position      M0 = the automat in state 1 or 3
//   C1 = the ExitParID signal > 0     E0 sets V0.Variable1 I4 on C1     the exit requests: V0.Variable0 I4 and 1 I4
//   L0, L1 combine the requests, C0 and M0 into the exit events, and E1, E2 clear the requests when L1 fires
//   L2 = the StartParID signal or the start request V0.Variable0 I2, which E3 clears when the automat leaves state 0
#include "mc_library/drive_fb_apps/dwell/dwell_coupling.h"

namespace vrd7::mc {
namespace {

constexpr u8 highestCamTableId = 14;
// Accepted beside the table numbers 1 to 14; latchInputs() turns it into the automat's linear cam.
constexpr u8 noCamProfile = 253;

// How L0 and L1 combine their four inputs.
constexpr u16 exitAtPositionLogic = 0x0E00;
// L0 and L1 get the same four signals at different inputs: the requests are inputs 1 and 2 of L0,
// but 3 and 4 of L1. Each constant belongs to its own wiring, so the two must change together.
constexpr u16 exitNowLogic = 0x8880;
constexpr u16 startLogic = 14;

// The steps come from DwellCoupling; this type supplies the inputs, the network and the program.
// Unlike a program of plain compensations, it runs a real cam, so it also needs the position
// within the cam for the exit and the cam type for the status outputs.
struct QvCamDwell : DwellCoupling<QvCamDwell, MC_QV_CamDwell_typ> {
    Error latchInputs()
    {
        if (const Error error = latchCommonInputs(); error != Error::none)
            return error;
        // Both tables are matched by index, and latchAll() writes nothing if one value does not
        // fit. The master factor always gets +0.5 before the cut, so 2.6 becomes 3 but -0.7
        // becomes 0; the slave factor may be negative and goes through wholeNumber(), where -2.6
        // becomes -3.
        const std::optional<i32> values[] = {cutMaster(fb.LeadInMasterDistance),
                                             roundSlave(fb.LeadInSlaveDistance),
                                             cutMaster(fb.LeadInCamPosition),
                                             cutMaster(fb.LeadOutMasterDistance),
                                             roundSlave(fb.LeadOutSlaveDistance),
                                             cutMaster(fb.LeadOutPosition),
                                             cutMaster(fb.MasterStartPosition),
                                             cutMaster(fb.DwellMasterDistance),
                                             truncated<i32>(f64{fb.MasterFactor} + 0.5),
                                             wholeNumber(fb.SlaveFactor)};
        i32* const into[] = {&fb.lead_in_master, &fb.lead_in_slave,     &fb.lead_in_cam_position, &fb.lead_out_master,
                             &fb.lead_out_slave, &fb.lead_out_position, &fb.master_start,         &fb.dwell_distance,
                             &fb.master_factor,  &fb.slave_factor};
        if (const Error error = latchAll(values, into); error != Error::none)
            return error;
        // Table 14 passes and 15 is refused, while 253 is let through as the one exception above
        // the range. The ID is checked after latchAll(), so the distances are already stored when
        // it is refused.
        if (fb.CamTableID == 0 || (fb.CamTableID > highestCamTableId && fb.CamTableID != noCamProfile))
            return Error::invalidCamTableId;
        fb.cam_index = fb.CamTableID == noCamProfile ? autLinearCam : fb.CamTableID;
        return Error::none;
    }

    Next setUpReads()
    {
        const McParIdTab& parIds = axis.parIds();
        // The cam type is read beside the state because state 1 alone cannot tell isInCam()
        // whether the slave is still in the lead-in's compensation.
        return Base::setUpReads({{parIds.autActualState, 1, &fb.state_off, &fb.state_group},
                                 {parIds.autActualCamType, 1, &fb.cam_type_off, &fb.cam_type_group}},
                                Step::network);
    }

    std::array<ZknClaim, 6> claims()
    {
        // These 13 instances are the ones that addNetwork() wires and markCreated() marks. A
        // further cmp(k) or logic(k) needs a higher count here, or it would address an instance
        // beyond the claim.
        return {{{ZknType::arith, 1, {id}, &fb.arith_slot},
                 {ZknType::cmp, 3, {id}, &fb.cmp_slot},
                 {ZknType::mux, 1, {id}, &fb.mux_slot},
                 {ZknType::evwr, 4, {id}, &fb.evwr_slot},
                 {ZknType::var, 1, {id}, &fb.var_slot},
                 {ZknType::logic, 3, {id}, &fb.logic_slot}}};
    }

    void addNetwork(ListBuilder& list)
    {
        using enum ParId;
        using dwell::arithDifference, dwell::cmpNotLess, dwell::cmpGreater, dwell::muxStates, dwell::muxSelect,
            dwell::evwrOnRise;
        const ParId actualState = axis.parIds().autActualState;
        const DriveFb a0 = arith(), c0 = cmp(0), c1 = cmp(1), c2 = cmp(2), m0 = mux(), v0 = requests();
        const DriveFb l0 = logic(0), l1 = logic(1), l2 = logic(2);
        // Subtracting the offset gives the position within the current cam: with the master at
        // 12500 and the offset at 10000, A0 is 2500. A lead-out position of 3000 is then reached
        // at 13000.
        const FbEntry a0Entries[] = {{arithInput2, axis.parIds().autMasterCamOffset}, {arithMode, arithDifference}};
        // The threshold is missing here because it changes with an update; addExitThreshold()
        // sends it.
        const FbEntry c0Entries[] = {{cmpInput, a0[arithResultI32]}, {cmpMode, cmpNotLess}};
        const FbEntry m0Entries[] = {{muxSelectorInput, actualState},
                                     {muxMaxSelector, FbValue::byte(muxStates)},
                                     {muxInput1, constantOne},
                                     {muxInput3, constantOne},
                                     {muxMode, muxSelect}};
        const FbEntry c1Entries[] = {{cmpThreshold, 0.0F}, {cmpMode, cmpGreater}};
        const FbEntry e0Entries[] = {
            {evwrEventInput, c1[cmpResult]}, {evwrInput, constantOne}, {evwrOutput, v0[var1I32]}};
        const FbEntry l0Entries[] = {{logicInput1, v0[var0I32]},
                                     {logicInput2, v0[var1I32]},
                                     {logicInput3, c0[cmpResult]},
                                     {logicInput4, m0[muxOutputI32]},
                                     {logicMode, exitAtPositionLogic}};
        const FbEntry l1Entries[] = {{logicInput1, c0[cmpResult]},
                                     {logicInput2, m0[muxOutputI32]},
                                     {logicInput3, v0[var0I32]},
                                     {logicInput4, v0[var1I32]},
                                     {logicMode, exitNowLogic}};
        // The requests are cleared by L1, not by L0, so a result of L0 alone leaves them standing
        // for the rest of the cam.
        const FbEntry e1Entries[] = {
            {evwrEventInput, l1[logicResult]}, {evwrInput, constantZero}, {evwrOutput, v0[var0I32]}};
        const FbEntry e2Entries[] = {
            {evwrEventInput, l1[logicResult]}, {evwrInput, constantZero}, {evwrOutput, v0[var1I32]}};
        const FbEntry l2Entries[] = {{logicInput2, v0[var0I16]}, {logicMode, startLogic}};
        const FbEntry c2Entries[] = {{cmpInput, actualState}, {cmpThreshold, 0.0F}, {cmpMode, cmpGreater}};
        // E3 writes once, as the automat leaves state 0. A start request that arrives while the
        // program runs therefore outlasts it and starts the automat from its waiting state.
        const FbEntry e3Entries[] = {{evwrEventInput, c2[cmpResult]},
                                     {evwrInput, constantZero},
                                     {evwrOutput, v0[var0I16]},
                                     {evwrMode, evwrOnRise}};
        // V0 has no entries: this table gives the requests no value. They are written by the
        // block's lists and by E0 to E3.
        const InstanceGroup groups[] = {{v0, var0I32},
                                        {a0, arithMode, a0Entries},
                                        {c0, cmpMode, c0Entries},
                                        {m0, muxMode, m0Entries},
                                        {c1, cmpMode, c1Entries},
                                        {evwr(0), evwrMode, e0Entries},
                                        {l0, logicMode, l0Entries},
                                        {l1, logicMode, l1Entries},
                                        {evwr(1), evwrMode, e1Entries},
                                        {evwr(2), evwrMode, e2Entries},
                                        {l2, logicMode, l2Entries},
                                        {c2, cmpMode, c2Entries},
                                        {evwr(3), evwrMode, e3Entries}};
        mc::addNetwork(list, groups);

        DwellNetworkShadow& shadow = axis->shadows.cam_dwell;
        // The same source that addProgram() lets the automat follow, so that A0 measures the
        // master that drives the cam. It depends on the link and is therefore compared with the
        // shadow.
        list.addChanged(a0[arithInput1], linkedParId(*this), shadow.master_source);
        addExitThreshold(list);
        list.addChanged(c1[cmpInput], exitSource(), shadow.exit_source);
        list.addChanged(l2[logicInput1], startSource(), shadow.start_source);
    }

    void markCreated()
    {
        for (const DriveFb& instance : {arith(), cmp(0), cmp(1), cmp(2), mux(), evwr(0), evwr(1), evwr(2), evwr(3),
                                        requests(), logic(0), logic(1), logic(2)})
            instance.markCreated();
    }

    void addEventSources(AutomatList& list)
    {
        // The start comes first, then L1 and L0 for the two kinds of exit. The order must agree
        // with the event types that the dwell namespace assigns to these signals.
        list.common({aut::eventSource1(logic(2)[ParId::logicResult]), aut::eventSource2(logic(1)[ParId::logicResult]),
                     aut::eventSource3(logic(0)[ParId::logicResult])});
    }

    void addStates(AutomatList& list)
    {
        using namespace aut;
        using namespace dwell;
        // The slave enters the cam at lead_in_cam_position, after a compensation over the lead-in
        // distances. The events are numbered from 0 in this order, so stateEnd is event 2.
        list.state(leadIn,
                   {camIndex(fb.cam_index), masterFactor(fb.master_factor), slaveFactor(fb.slave_factor),
                    compensation(AutCompensation::overDistances), entryDistance(fb.lead_in_cam_position),
                    aut::masterDistance(fb.lead_in_master), aut::slaveDistance(fb.lead_in_slave)},
                   {{exitAtPosition, atStateEnd, keep, leadOut},
                    {exitRequested, keep, keep, leadOut},
                    {stateEnd, atStateEnd, keep, afterMovement()}});
        // Only the forward end carries applyChange. If the master runs backward out of the dwell,
        // the automat goes to moving without that action.
        list.state(dwelling, {camIndex(autLinearCam), masterFactor(dwellFactor()), slaveFactor(0)},
                   {{stateEnd, atStateEnd, applyChange, moving}, {stateEndBackward, keep, keep, moving}});
        // Without a dwell, afterMovement() names this same state, so the cam repeats directly.
        // Both ends use it, forward as event 2 and backward as event 3.
        list.state(moving, {camIndex(fb.cam_index), masterFactor(fb.master_factor), slaveFactor(fb.slave_factor)},
                   {{exitAtPosition, atStateEnd, keep, leadOut},
                    {exitRequested, keep, keep, leadOut},
                    {stateEnd, atStateEnd, keep, afterMovement()},
                    {stateEndBackward, keep, keep, afterMovement()}});
        list.state(leadOut,
                   {camIndex(autNoCam), masterFactor(1), slaveFactor(0), compensation(AutCompensation::overDistances),
                    aut::masterDistance(fb.lead_out_master), aut::slaveDistance(fb.lead_out_slave)},
                   {{stateEnd, atStateEnd, keep, waiting}});
    }

    // Event 3 of the cam state keeps the next state that the program gave it.
    void addChanges(AutomatList& list)
    {
        using namespace aut;
        using namespace dwell;
        list.state(leadIn, {camIndex(fb.cam_index), masterFactor(fb.master_factor), slaveFactor(fb.slave_factor),
                            entryDistance(fb.lead_in_cam_position), aut::masterDistance(fb.lead_in_master),
                            aut::slaveDistance(fb.lead_in_slave)});
        // Event 2 is stateEnd, after the two exits. It must be sent with the dwell factor: when
        // the distance goes from 500 to 0, the cam has to be followed by moving, not by a dwell of
        // factor 1.
        list.event(2, {.next = afterMovement()});
        list.state(dwelling, {masterFactor(dwellFactor())});
        list.state(moving, {camIndex(fb.cam_index), masterFactor(fb.master_factor), slaveFactor(fb.slave_factor)});
        list.event(2, {.next = afterMovement()});
        list.state(leadOut, {aut::masterDistance(fb.lead_out_master), aut::slaveDistance(fb.lead_out_slave)});
        list.endOnlineChange();
        // The threshold belongs to a CMP instance, not to the automat, so it follows the end of
        // the online change. It still counts in list.size(), so update() treats a new threshold
        // alone as a change.
        addExitThreshold(list);
    }

    // The lead-out position may be reached in a cam only.
    bool isInCam(u8 state) const
    {
        // afterSteps() asks only while the reads are valid, so the received cam type can be used
        // here without a further check.
        return (state == dwell::leadIn || state == dwell::moving) &&
               received<u8>(fb.cam_type_off) == dwell::camOfProfile;
    }

    DriveFb requests() const { return instance(ZknType::var, fb.var_slot); }

private:
    static std::optional<i32> wholeNumber(f32 factor)
    {
        // In f64 the added half is exact; as f32, a factor of 8388609 could not hold it and would
        // be rounded to a neighbour.
        const f64 value = factor;
        return truncated<i32>(value < 0.0 ? value - 0.5 : value + 0.5);
    }

    void addExitThreshold(ListBuilder& list)
    {
        // Called both when the network is built and on an update, with one shadow for both. As
        // f32, the threshold represents every whole increment up to 16777216.
        list.addChanged(cmp(0)[ParId::cmpThreshold], static_cast<f32>(fb.lead_out_position),
                        axis->shadows.cam_dwell.exit_threshold);
    }

    DriveFb arith() const { return instance(ZknType::arith, fb.arith_slot); }
    DriveFb cmp(u8 k) const { return instance(ZknType::cmp, fb.cmp_slot, k); }
    DriveFb mux() const { return instance(ZknType::mux, fb.mux_slot); }
    DriveFb evwr(u8 k) const { return instance(ZknType::evwr, fb.evwr_slot, k); }
    DriveFb logic(u8 k) const { return instance(ZknType::logic, fb.logic_slot, k); }
};

} // namespace
} // namespace vrd7::mc

void vrd7::MC_QV_CamDwell(MC_QV_CamDwell_typ* instance)
{
    mc::callBlock<mc::QvCamDwell>(*instance, FbId::qvCamDwell);
}
