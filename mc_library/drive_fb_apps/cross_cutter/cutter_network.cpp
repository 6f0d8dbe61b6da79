/*
 * Holds the wiring of the network as tables of parameter entries, filled in the constructor from
 * instance numbers claimed beforehand. groups() puts the tables into the order for the drive, and
 * add() and markCreated() both work from it, so that what is marked is what was listed. The first
 * cut's offset goes out separately, with the programme.
 */
#include "mc_library/drive_fb_apps/cross_cutter/cutter_network.h"

#include "mc_library/drive_fb_apps/cam_coupling/cam_numbers.h"

namespace vrd7::mc {
namespace {

using enum ParId;

constexpr u16 switchedOff = 0; // the mode in which an instance is wired before it is set going
// C0 compares the cycle length with D0's copy of it. When 1000 becomes 1200, D0 still holds 1000
// for a cycle, and the difference makes the event.
constexpr u16 countWhileDifferent = 5;
constexpr u16 evwrOnEvent = 2;
constexpr i32 eventLevel = 1;
constexpr u16 muxSelect = 1;
constexpr u8 muxStates = 6;  // the selector's highest value: the automat's states up to 6
// With both inputs at 1 the sum is 3, and 1 << 3 is 8. With one at 1 it is 1 or 2, bits that 8
// lacks.
constexpr u16 logicBoth = 8; // the bit of in1 + 2 in2 = 3
constexpr u16 arithSum = 1;
constexpr u16 latchAtEveryEdge = 4;
constexpr u8 latchOnRise = 0;
constexpr f32 noDelay = 0.0F;

// The states whose compensations take a new cycle length, as V0 names them to the event writers.
constexpr u8 cycleState = 2;
// These are cut and shiftedCut of the programme, which leaves their master distances to the event
// writers while the automat runs. The inputs of M0 and M1 follow the same numbering, so a
// renumbered state changes in all these places.
constexpr u8 correctedCycleState = 5;

} // namespace

// The order of the members matters: evwr() reads slave_ and evwrFirst_, and the tables name
// instances built before them. Where a table switches the mode off first, the real mode comes
// last, so that the instance does not run half wired. In state 5, for example, M1 gives 1 and M0
// the cycle length, A0 adds the master's cam offset, and T0 takes the sum as L0 rises.
CutterNetwork::CutterNetwork(AxisView slave, const CutterInstances& instances)
    : slave_{slave},
      evwrFirst_{instances.evwr},
      a0_{slave, ZknType::arith, instances.arith},
      b0_{slave, ZknType::bit, instances.bit},
      t0_{slave, ZknType::latch, instances.latch},
      v0_{slave, ZknType::var, instances.var},
      d0_{slave, ZknType::delay, instances.delay},
      c0_{slave, ZknType::count, instances.count},
      e0_{evwr(0)},
      e1_{evwr(1)},
      e2_{evwr(2)},
      e3_{evwr(3)},
      m0_{slave, ZknType::mux, instances.mux},
      m1_{slave, ZknType::mux, instances.mux + 1U},
      l0_{slave, ZknType::logic, instances.logic},
      b0Word_{{{slave.parIds().autActualCamType, camTypeField},
               {slave.parIds().autStatus, statusField},
               {slave.parIds().autActualState, stateField}},
              PackedStart::fromModeZero},
      v0Entries_{{{var0U8, FbValue::byte(cycleState)}, {var1U8, FbValue::byte(correctedCycleState)}}},
      c0Entries_{{{countEventInput2, v0_[var0I32]}, {countMode, countWhileDifferent}}},
      d0Entries_{{{countEventInput1, d0_[delayResult], &c0_}, {delayTime, noDelay}, {delayInput, v0_[var0I32]}}},
      e3Entries_{{{evwrInput, v0_[var0U8]},
                  {evwrOutput, slave.parIds().autStateIndex},
                  {evwrEventInput, c0_[countEventStatus]},
                  {evwrEventLevel, eventLevel},
                  {evwrMode, evwrOnEvent}}},
      e2Entries_{{{evwrInput, v0_[var0I32]},
                  {evwrOutput, slave.parIds().autCompMasterDistance},
                  {evwrEventInput, c0_[countEventStatus]},
                  {evwrEventLevel, eventLevel},
                  {evwrMode, evwrOnEvent}}},
      e1Entries_{{{evwrInput, v0_[var1U8]},
                  {evwrOutput, slave.parIds().autStateIndex},
                  {evwrEventInput, c0_[countEventStatus]},
                  {evwrEventLevel, eventLevel},
                  {evwrMode, evwrOnEvent}}},
      e0Entries_{{{evwrInput, v0_[var0I32]},
                  {evwrOutput, slave.parIds().autCompMasterDistance},
                  {evwrEventInput, c0_[countEventStatus]},
                  {evwrEventLevel, eventLevel},
                  {evwrMode, evwrOnEvent}}},
      m1Entries_{{{muxMode, switchedOff},
                  {muxSelectorInput, slave.parIds().autActualState},
                  {muxMaxSelector, FbValue::byte(muxStates)},
                  {muxInput0, constantZero},
                  {muxInput1, constantOne},
                  {muxInput2, constantOne},
                  {muxInput3, constantZero},
                  {muxInput4, constantZero},
                  {muxInput5, constantOne},
                  {muxInput6, constantZero},
                  {muxMode, muxSelect}}},
      l0Entries_{
          {{logicInput1, slave.parIds().autActualCamType}, {logicInput2, m1_[muxOutputI32]}, {logicMode, logicBoth}}},
      m0Entries_{{{muxMode, switchedOff},
                  {muxSelectorInput, slave.parIds().autActualState},
                  {muxMaxSelector, FbValue::byte(muxStates)},
                  {muxInput0, constantZero},
                  {muxInput1, v0_[var1I32]},
                  {muxInput2, v0_[var0I32]},
                  {muxInput3, constantZero},
                  {muxInput4, constantZero},
                  {muxInput5, v0_[var0I32]},
                  {muxInput6, constantZero},
                  {muxMode, muxSelect}}},
      a0Entries_{{{arithMode, switchedOff},
                  {arithInput1, slave.parIds().autMasterCamOffset},
                  {arithInput2, m0_[muxOutputI32]},
                  {arithMode, arithSum}}},
      t0Entries_{{{latchMode, switchedOff},
                  {latchInput, a0_[arithResultI32]},
                  {latchTriggerInput, l0_[logicResult]},
                  {latchTriggerType, FbValue::byte(latchOnRise)},
                  {latchMode, latchAtEveryEdge}}}
{
}

std::array<ZknClaim, 9> CutterNetwork::claims(FbId id, const CutterInstances& instances)
{
    const ZknOwner shared{id};
    // The constructor counts on from the first number of a type, so these counts must fit it: a
    // first evwr of 7 makes E0 to E3 the instances 7 to 10.
    return {{{ZknType::bit, 1, shared, &instances.bit},
             {ZknType::mux, 2, shared, &instances.mux},
             {ZknType::logic, 1, shared, &instances.logic},
             {ZknType::latch, 1, shared, &instances.latch},
             {ZknType::var, 1, shared, &instances.var},
             {ZknType::delay, 1, shared, &instances.delay},
             {ZknType::count, 1, shared, &instances.count},
             {ZknType::evwr, 4, shared, &instances.evwr},
             {ZknType::arith, 1, shared, &instances.arith}}};
}

void CutterNetwork::add(ListBuilder& list) const
{
    addNetwork(list, groups());
}

void CutterNetwork::markCreated() const
{
    // Marked before the drive has the list, an instance would be left out of the next add()
    // although it was never created.
    mc::markCreated(groups());
}

void CutterNetwork::addFirstCutOffset(ListBuilder& list, i32 offset) const
{
    // M0 passes this value on in state 1 alone; in states 2 and 5 it takes the cycle length
    // instead.
    list.addChanged(v0_[var1I32], offset, slave_->shadows.cross_cutter.first_cut_offset);
}

// The COUNT before the DELAY that feeds it, and the event writers in the order in which the drive runs them: each
// index before the compensation that it addresses.
std::array<InstanceGroup, 13> CutterNetwork::groups() const
{
    // E3 writes state index 2 and E2 the distance, then E1 writes index 5 and E0 the distance.
    // With E2 after E1 both distances would land in state 5, and state 2 would keep its old one.
    return {{{b0_, bitMode, b0Word_.entries()},
             {v0_, var0U8, v0Entries_},
             {c0_, countMode, c0Entries_},
             {d0_, delayInput, d0Entries_},
             {e3_, evwrMode, e3Entries_},
             {e2_, evwrMode, e2Entries_},
             {e1_, evwrMode, e1Entries_},
             {e0_, evwrMode, e0Entries_},
             {m1_, muxMode, m1Entries_},
             {l0_, logicMode, l0Entries_},
             {m0_, muxMode, m0Entries_},
             {a0_, arithMode, a0Entries_},
             {t0_, latchMode, t0Entries_}}};
}

} // namespace vrd7::mc
