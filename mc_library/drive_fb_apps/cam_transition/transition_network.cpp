/*
 * Builds the small logic network in the slave's drive that turns start and exit requests into
 * events for the cam automat. An owner first claims the instance numbers, then constructs the
 * network from them, adds it to a parameter list and marks the instances created once that list is
 * done. Fixed connections belong to the creation of an instance, while the master, the signals and
 * the lead-out position are compared with a shadow kept per slave axis, so a repeated start sends
 * just the differences.
 */
#include "mc_library/drive_fb_apps/cam_transition/transition_network.h"

namespace vrd7::mc {
namespace {

constexpr u16 arithDifference = 2;
constexpr u16 cmpGreater = 4;
constexpr u16 cmpNotLess = 6;
constexpr u16 muxSelect = 1;
constexpr u8 muxStates = 5; // the selector's highest value: the automat's states up to 5
constexpr u16 evwrOnRise = 2;

// How the LOGICs combine their inputs, as truth tables of in1 + 2 in2 + 4 in3 + 8 in4.
constexpr u16 inCamLogic = 2;               // M0 and not a compensation
// Bits 9, 10 and 11: input 4 is set, input 3 is not, and input 1, input 2 or both are. Index 9 is
// 1 + 8, so one request with the cam running and C0 still low gives 1.
constexpr u16 exitAtPositionLogic = 0x0E00; // an exit request in the cam, before the lead-out position
// Bits 7, 11 and 15: inputs 1 and 2 are both set together with input 3 (1 + 2 + 4 = 7), input 4 (1
// + 2 + 8 = 11) or both (15).
constexpr u16 exitNowLogic = 0x8880;        // an exit request past it
constexpr u16 startLogic = 14;              // either start

// The master speed as the derivative of its position: in units a second, unsmoothed.
constexpr f32 unitGain = 1.0F;
constexpr f32 unitDerivativeTime = 1.0F;
constexpr f32 noDelay = 0.0F;

} // namespace

// The C, E and L numbers are copied out of the record here, so construct the network after claim()
// has filled them; an earlier object keeps addressing the old numbers.
TransitionNetwork::TransitionNetwork(AxisView slave, const TransitionInstances& instances)
    : slave_{slave},
      cmpFirst_{instances.cmp},
      evwrFirst_{instances.evwr},
      logicFirst_{instances.logic},
      a0_{slave, ZknType::arith, instances.arith},
      m0_{slave, ZknType::mux, instances.mux},
      v0_{slave, ZknType::var, instances.var},
      p0_{slave, ZknType::pid, instances.pid}
{
}

ClaimResult TransitionNetwork::claim(AxisView slave, FbId id, const TransitionInstances& instances, bool measuresSpeed)
{
    // P0 must stay the last entry, because the call below drops it by shortening the span by one.
    const ZknClaim table[] = {{ZknType::arith, 1, {id}, &instances.arith}, {ZknType::cmp, 3, {id}, &instances.cmp},
                              {ZknType::mux, 1, {id}, &instances.mux},     {ZknType::evwr, 4, {id}, &instances.evwr},
                              {ZknType::var, 1, {id}, &instances.var},     {ZknType::logic, 4, {id}, &instances.logic},
                              {ZknType::pid, 1, {id}, &instances.pid}};
    // Zero is the record's mark for no claimed P0, so a number from an earlier start that measured
    // the speed must not survive.
    if (!measuresSpeed)
        instances.pid = 0;
    return claimInstances(slave, std::span{table}.first(measuresSpeed ? std::size(table) : std::size(table) - 1));
}

void TransitionNetwork::add(ListBuilder& list, const TransitionWiring& wiring) const
{
    using enum ParId;
    const McParIdTab& parIds = slave_.parIds();
    const DriveFb c0 = cmp(0), c1 = cmp(1), c2 = cmp(2), l0 = logic(0), l1 = logic(1), l2 = logic(2), l3 = logic(3);
    const FbEntry a0Entries[] = {{arithInput2, parIds.autMasterCamOffset}, {arithMode, arithDifference}};
    const FbEntry c0Entries[] = {{cmpInput, a0_[arithResultI32]}, {cmpMode, cmpNotLess}};
    // Inputs 3 and 4 are left unconnected on purpose of the selection: states 1, 2 and 5 are the
    // ones that run the cam and pick a constant one.
    const FbEntry m0Entries[] = {{muxSelectorInput, parIds.autActualState},
                                 {muxMaxSelector, FbValue::byte(muxStates)},
                                 {muxInput1, constantOne},
                                 {muxInput2, constantOne},
                                 {muxInput5, constantOne},
                                 {muxMode, muxSelect}};
    const FbEntry l0Entries[] = {
        {logicInput1, m0_[muxOutputI32]}, {logicInput2, parIds.autActualCamType}, {logicMode, inCamLogic}};
    const FbEntry c1Entries[] = {{cmpThreshold, 0.0F}, {cmpMode, cmpGreater}};
    const FbEntry e0Entries[] = {{evwrEventInput, c1[cmpResult]}, {evwrInput, constantOne}, {evwrOutput, v0_[var1I32]}};
    // L1 and L2 take the same four signals in a different order, so their truth tables are not
    // interchangeable. Whoever moves an input here must recompute the constant.
    const FbEntry l1Entries[] = {{logicInput1, v0_[var0I32]},
                                 {logicInput2, v0_[var1I32]},
                                 {logicInput3, c0[cmpResult]},
                                 {logicInput4, l0[logicResult]},
                                 {logicMode, exitAtPositionLogic}};
    const FbEntry l2Entries[] = {{logicInput1, c0[cmpResult]},
                                 {logicInput2, l0[logicResult]},
                                 {logicInput3, v0_[var0I32]},
                                 {logicInput4, v0_[var1I32]},
                                 {logicMode, exitNowLogic}};
    // E1 and E2 clear both requests on the same event, so an exit that was asked for by parameter
    // and by signal is used up once and does not repeat in the next cam.
    const FbEntry e1Entries[] = {
        {evwrEventInput, l2[logicResult]}, {evwrInput, constantZero}, {evwrOutput, v0_[var0I32]}};
    const FbEntry e2Entries[] = {
        {evwrEventInput, l2[logicResult]}, {evwrInput, constantZero}, {evwrOutput, v0_[var1I32]}};
    const FbEntry l3Entries[] = {{logicInput2, v0_[var0I16]}, {logicMode, startLogic}};
    const FbEntry c2Entries[] = {{cmpInput, parIds.autActualState}, {cmpThreshold, 0.0F}, {cmpMode, cmpGreater}};
    const FbEntry e3Entries[] = {
        {evwrEventInput, c2[cmpResult]}, {evwrInput, constantZero}, {evwrOutput, v0_[var0I16]}, {evwrMode, evwrOnRise}};
    // An instance stands behind those whose results it names: V0 before the E and L instances, A0
    // before C0, L2 before E1 and E2. Keep that order when adding one.
    const InstanceGroup groups[] = {{v0_, var0I32},
                                    {a0_, arithMode, a0Entries},
                                    {c0, cmpMode, c0Entries},
                                    {m0_, muxMode, m0Entries},
                                    {l0, logicMode, l0Entries},
                                    {c1, cmpMode, c1Entries},
                                    {evwr(0), evwrMode, e0Entries},
                                    {l1, logicMode, l1Entries},
                                    {l2, logicMode, l2Entries},
                                    {evwr(1), evwrMode, e1Entries},
                                    {evwr(2), evwrMode, e2Entries},
                                    {l3, logicMode, l3Entries},
                                    {c2, cmpMode, c2Entries},
                                    {evwr(3), evwrMode, e3Entries}};
    mc::addNetwork(list, groups);

    TransitionNetworkShadow& shadow = slave_->shadows.cam_transition;
    list.addChanged(a0_[arithInput1], wiring.master, shadow.master_source);
    // Without the measurement p0_ stands for number 0, so nothing of it may enter the list.
    if (wiring.measuresSpeed) {
        const FbEntry p0Entries[] = {{pidGain, unitGain},
                                     {pidDelayTime, noDelay},
                                     {pidDerivativeTime, unitDerivativeTime},
                                     {pidEnableInput, constantOne}};
        const InstanceGroup pidGroup[] = {{p0_, pidEnableInput, p0Entries}};
        mc::addNetwork(list, pidGroup);
        // Another master, or another receive channel, is measured at the next start.
        list.addChanged(p0_[pidInput], wiring.master, shadow.pid_source);
    }
    addLeadOutPosition(list, wiring.leadOutPosition);
    // Without a signal the input is still redirected, to a variable of V0 that this network does
    // not write. Otherwise a signal connected by an earlier start would go on requesting exits.
    list.addChanged(c1[cmpInput], wiring.exitSignal != none ? wiring.exitSignal : idleSource(), shadow.exit_source);
    list.addChanged(l3[logicInput1], wiring.startSignal != none ? wiring.startSignal : idleSource(),
                    shadow.start_source);
}

void TransitionNetwork::addLeadOutPosition(ListBuilder& list, f32 leadOutPosition) const
{
    // add() uses this same path and shadow, so a start and a later update agree on which threshold
    // the drive has.
    list.addChanged(cmp(0)[ParId::cmpThreshold], leadOutPosition, slave_->shadows.cam_transition.exit_threshold);
}

void TransitionNetwork::markCreated(bool withPid) const
{
    // These must be the same instances as the groups in add(). One missing here would count as not
    // created and be added again at the next start.
    for (const DriveFb& instance : {a0_, cmp(0), m0_, cmp(1), evwr(0), v0_, logic(0), logic(1), logic(2), evwr(1),
                                    evwr(2), logic(3), cmp(2), evwr(3)})
        instance.markCreated();
    if (withPid)
        p0_.markCreated();
}

} // namespace vrd7::mc
