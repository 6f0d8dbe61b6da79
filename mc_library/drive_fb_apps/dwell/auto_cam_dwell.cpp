// MC_QV_AutoCamDwell: the dwell coupling of MC_QV_CamDwell with movements that the automat computes in place of a cam.
// An exit takes effect at the end of the running movement:
//   C0 = the ExitParID signal > 0      E0 sets V0.Variable1 I4 on C0     M0 = the automat in state 1 or 3
//   L0 combines M0 and the exit requests V0.Variable0 I4 and 1 I4 into the exit event; E1, E2 clear them on it
//   L1 = the StartParID signal or the start request V0.Variable0 I2, which E3 clears when the automat leaves state 0
#include "mc_library/drive_fb_apps/dwell/dwell_coupling.h"

namespace vrd7::mc {
namespace {

// How L0 and L1 combine their inputs.
constexpr u16 exitLogic = 0xA8A8;
constexpr u16 startLogic = 14;

// DwellCoupling runs the steps and calls these members through self(); all of them work on the
// values that latchInputs() stored. The program goes from waiting to leadIn, then alternates
// dwelling and moving, or repeats moving when there is no dwell, until an exit leads through
// leadOut back to waiting.
struct QvAutoCamDwell : DwellCoupling<QvAutoCamDwell, MC_QV_AutoCamDwell_typ> {
    // A movement must span one increment of the master at least: one of the parameter's, or of the axis.
    Error latchInputs()
    {
        if (const Error error = latchCommonInputs(); error != Error::none)
            return error;
        // Entry k belongs to entry k of the table below, so both must keep the same order.
        // cutMaster() and the rounding helpers differ below zero: for a master that is no axis,
        // -2.7 is cut to -2, while rounding half away from zero gives -3.
        const std::optional<i32> values[] = {roundMaster(fb.LeadInMasterDistance), roundSlave(fb.LeadInSlaveDistance),
                                             cutMaster(fb.LeadOutMasterDistance),  roundSlave(fb.LeadOutSlaveDistance),
                                             roundMaster(fb.MasterStartPosition),  cutMaster(fb.DwellMasterDistance)};
        i32* const into[] = {&fb.lead_in_master, &fb.lead_in_slave, &fb.lead_out_master,
                             &fb.lead_out_slave, &fb.master_start,  &fb.dwell_distance};
        if (const Error error = latchAll(values, into); error != Error::none)
            return error;
        const f32 increment = followed().isAxis() ? master->modulo.inv_units : 1.0F;
        // The negated comparison also refuses a NaN, for which every comparison is false.
        if (!(fb.MasterCamDistance >= increment))
            return Error::invalidInput;
        const std::optional<i32> distances[] = {cutMaster(fb.MasterCamDistance), roundSlave(fb.SlaveCamDistance)};
        i32* const distancesInto[] = {&fb.master_cam_distance, &fb.slave_cam_distance};
        if (const Error error = latchAll(distances, distancesInto); error != Error::none)
            return error;
        // The first movement adds the lead-in.
        const bool fits = truncated<i32>(static_cast<f64>(fb.lead_in_master) + fb.master_cam_distance).has_value() &&
                          truncated<i32>(static_cast<f64>(fb.lead_in_slave) + fb.slave_cam_distance).has_value();
        // The sums are formed in f64, which adds two i32 values exactly: 2147483647 + 1 no longer
        // fits and is refused here. So addStates() and addChanges() can add the same pairs as i32
        // without overflow.
        return fits ? Error::none : Error::invalidInput;
    }

    Next setUpReads()
    {
        return Base::setUpReads({{axis.parIds().autActualState, 1, &fb.state_off, &fb.state_group}}, Step::network);
    }

    std::array<ZknClaim, 5> claims()
    {
        // The counts bound the index of cmp(), evwr() and logic(): four EVWR allow evwr(0) to
        // evwr(3). The claim comes before addNetwork(), which builds its instance numbers from
        // these slots.
        return {{{ZknType::cmp, 2, {id}, &fb.cmp_slot},
                 {ZknType::mux, 1, {id}, &fb.mux_slot},
                 {ZknType::evwr, 4, {id}, &fb.evwr_slot},
                 {ZknType::var, 1, {id}, &fb.var_slot},
                 {ZknType::logic, 2, {id}, &fb.logic_slot}}};
    }

    void addNetwork(ListBuilder& list)
    {
        using enum ParId;
        using dwell::cmpGreater, dwell::muxStates, dwell::muxSelect, dwell::evwrOnRise;
        const ParId actualState = axis.parIds().autActualState;
        const DriveFb c0 = cmp(0), c1 = cmp(1), m0 = mux(), v0 = requests(), l0 = logic(0), l1 = logic(1);
        const FbEntry c0Entries[] = {{cmpThreshold, 0.0F}, {cmpMode, cmpGreater}};
        // The automat's state selects the input: 1 and 3, the movements that an exit can end, give
        // one. No entry wires inputs 0 and 2.
        const FbEntry m0Entries[] = {{muxSelectorInput, actualState},
                                     {muxMaxSelector, FbValue::byte(muxStates)},
                                     {muxInput1, constantOne},
                                     {muxInput3, constantOne},
                                     {muxMode, muxSelect}};
        const FbEntry e0Entries[] = {
            {evwrEventInput, c0[cmpResult]}, {evwrInput, constantOne}, {evwrOutput, v0[var1I32]}};
        const FbEntry l0Entries[] = {{logicInput1, m0[muxOutputI32]},
                                     {logicInput2, v0[var0I32]},
                                     {logicInput3, v0[var1I32]},
                                     {logicInput4, constantOne},
                                     {logicMode, exitLogic}};
        // E1 and E2 hang on the result that raises the exit event, so an exit uses up its request.
        // Left at 1, the request would also end a movement after the next start.
        const FbEntry e1Entries[] = {
            {evwrEventInput, l0[logicResult]}, {evwrInput, constantZero}, {evwrOutput, v0[var0I32]}};
        const FbEntry e2Entries[] = {
            {evwrEventInput, l0[logicResult]}, {evwrInput, constantZero}, {evwrOutput, v0[var1I32]}};
        const FbEntry l1Entries[] = {{logicInput2, v0[var0I16]}, {logicMode, startLogic}};
        const FbEntry c1Entries[] = {{cmpInput, actualState}, {cmpThreshold, 0.0F}, {cmpMode, cmpGreater}};
        // C1 rises once, when the automat leaves state 0. Because E3 acts on that rise only, a
        // start request written during a movement is kept until the automat waits again.
        const FbEntry e3Entries[] = {{evwrEventInput, c1[cmpResult]},
                                     {evwrInput, constantZero},
                                     {evwrOutput, v0[var0I16]},
                                     {evwrMode, evwrOnRise}};
        const InstanceGroup groups[] = {{v0, var0I32},
                                        {c0, cmpMode, c0Entries},
                                        {m0, muxMode, m0Entries},
                                        {evwr(0), evwrMode, e0Entries},
                                        {l0, logicMode, l0Entries},
                                        {evwr(1), evwrMode, e1Entries},
                                        {evwr(2), evwrMode, e2Entries},
                                        {l1, logicMode, l1Entries},
                                        {c1, cmpMode, c1Entries},
                                        {evwr(3), evwrMode, e3Entries}};
        mc::addNetwork(list, groups);

        DwellNetworkShadow& shadow = axis->shadows.auto_cam_dwell;
        // These two inputs follow ExitParID and StartParID, so they are compared with the axis's
        // shadow and kept out of the fixed entries. addChanges() leaves them alone: parameters
        // latched by an Update reach the wiring when the network step next runs.
        list.addChanged(c0[cmpInput], exitSource(), shadow.exit_source);
        list.addChanged(l1[logicInput1], startSource(), shadow.start_source);
    }

    void markCreated()
    {
        // Must name the same ten instances as the groups in addNetwork(). awaitNetwork() gets here
        // only after the drive has taken the list.
        for (const DriveFb& instance :
             {cmp(0), cmp(1), mux(), evwr(0), evwr(1), evwr(2), evwr(3), requests(), logic(0), logic(1)})
            instance.markCreated();
    }

    void addEventSources(AutomatList& list)
    {
        list.common({aut::eventSource1(logic(1)[ParId::logicResult]), aut::eventSource2(logic(0)[ParId::logicResult])});
    }

    void addStates(AutomatList& list)
    {
        using namespace dwell;
        using aut::keep;
        // The first movement joins the lead-in and one whole cycle: 1000 and 5000 increments make
        // the master cover 6000. An event's place in the list, counted from 0, is the number that
        // addChanges() uses for it.
        addMovement(list, leadIn, fb.lead_in_master + fb.master_cam_distance, fb.lead_in_slave + fb.slave_cam_distance,
                    {{exitRequested, keep, keep, leadOut}, {stateEnd, atStateEnd, keep, afterMovement()}});
        // With a slave factor of 0 the slave stands while the master covers the dwell. A distance
        // of 0 gives a factor of 1, but afterMovement() then passes this state by. The transition
        // carries applyChange, so an update locked for a transition takes hold between two
        // movements.
        list.state(dwelling, {aut::camIndex(autLinearCam), aut::masterFactor(dwellFactor()), aut::slaveFactor(0)},
                   {{stateEnd, atStateEnd, aut::applyChange, moving}});
        addMovement(list, moving, fb.master_cam_distance, fb.slave_cam_distance,
                    {{exitRequested, keep, keep, leadOut}, {stateEnd, atStateEnd, keep, afterMovement()}});
        addMovement(list, leadOut, fb.lead_out_master, fb.lead_out_slave, {{stateEnd, atStateEnd, keep, waiting}});
    }

    // Sends only what an update may alter in the running program. The start position is latched
    // again too, but addProgram() alone uses it, at the next start.
    void addChanges(AutomatList& list)
    {
        using namespace dwell;
        list.state(leadIn, {aut::masterDistance(fb.lead_in_master + fb.master_cam_distance),
                            aut::slaveDistance(fb.lead_in_slave + fb.slave_cam_distance)});
        // Event 1 is stateEnd in addStates(). Raising the dwell from 0 to 500 turns its target
        // from moving to dwelling.
        list.event(1, {.next = afterMovement()});
        list.state(dwelling, {aut::masterFactor(dwellFactor())});
        list.state(moving, {aut::masterDistance(fb.master_cam_distance), aut::slaveDistance(fb.slave_cam_distance)});
        list.event(1, {.next = afterMovement()});
        list.state(leadOut, {aut::masterDistance(fb.lead_out_master), aut::slaveDistance(fb.lead_out_slave)});
        list.endOnlineChange();
    }

    // The lead-out is a movement too.
    static bool isInCam(u8 state)
    {
        return state == dwell::leadIn || state == dwell::moving || state == dwell::leadOut;
    }

    DriveFb requests() const { return instance(ZknType::var, fb.var_slot); }

private:
    // A state that is nothing but a compensation over the two distances.
    static void addMovement(AutomatList& list, u8 index, i32 master, i32 slave, std::initializer_list<AutEvent> events)
    {
        list.state(index,
                   {aut::camIndex(autNoCam), aut::slaveFactor(0), aut::compensation(AutCompensation::overDistances),
                    aut::masterDistance(master), aut::slaveDistance(slave)},
                   events);
    }

    // k counts from the first claimed slot: with cmp_slot at 4, cmp(1) is instance 5.
    DriveFb cmp(u8 k) const { return instance(ZknType::cmp, fb.cmp_slot, k); }
    DriveFb mux() const { return instance(ZknType::mux, fb.mux_slot); }
    DriveFb evwr(u8 k) const { return instance(ZknType::evwr, fb.evwr_slot, k); }
    DriveFb logic(u8 k) const { return instance(ZknType::logic, fb.logic_slot, k); }
};

} // namespace
} // namespace vrd7::mc

void vrd7::MC_QV_AutoCamDwell(MC_QV_AutoCamDwell_typ* instance)
{
    mc::callBlock<mc::QvAutoCamDwell>(*instance, FbId::qvAutoCamDwell);
}
