/*
 * Wires nine function block instances in the slave's drive, so that the drive itself finds the
 * moment of an exit. The constructor turns the claimed instance numbers into tables of entries, so
 * the claims have to be granted before an object is built. add() puts missing instances and
 * changed values into a list, and markCreated() follows once the drive has carried that list out.
 * What was sent last is kept in the slave's cam_in shadows and not in the object, so a new object
 * can be built for each use.
 */
#include "mc_library/drive_fb_apps/cam_coupling/cam_in_network.h"

#include "mc_library/drive_fb_apps/cam_coupling/cam_numbers.h"

namespace vrd7::mc {
namespace {

constexpr u16 arithDifference = 2;
constexpr u16 arithWeightedSum = 4;
constexpr u16 cmpNotLessThan = 6;
constexpr u16 muxSelect = 1;
constexpr u8 muxLastState = 2;
constexpr u16 logicAllFour = 0x8000; // the bit of in1 + 2 in2 + 4 in3 + 8 in4 = 15
constexpr u16 evwrOnRise = 1;

} // namespace

// A1 is 1.0 times A0 plus its second factor times the automat's cam type. With a factor of -1000
// and A0 = 5000 that gives 4000 at cam type 1 and 5000 at cam type 0. A0's first input, A1's
// second factor and C0's threshold are not in these tables, because they can change after creation
// and add() sends them separately.
CamInNetwork::CamInNetwork(AxisView slave, const CamInInstances& instances)
    : slave_{slave},
      b0_{slave, ZknType::bit, instances.bit},
      a0_{slave, ZknType::arith, instances.arith},
      a1_{slave, ZknType::arith, instances.arith + 1U},
      c0_{slave, ZknType::cmp, instances.cmp},
      m0_{slave, ZknType::mux, instances.mux},
      v0_{slave, ZknType::var, instances.var},
      l0_{slave, ZknType::logic, instances.logic},
      e0_{slave, ZknType::evwr, instances.evwr},
      e1_{slave, ZknType::evwr, instances.evwr + 1U},
      b0Word_{{{slave.parIds().autActualCamType, camTypeField},
               {slave.parIds().autStatus, statusField},
               {slave.parIds().autActualState, stateField}},
              PackedStart::fromModeZero},
      a0Entries_{{{ParId::arithInput2, slave.parIds().autMasterCamOffset}, {ParId::arithMode, arithDifference}}},
      a1Entries_{{{ParId::arithInput1, a0_[ParId::arithResultI32]},
                  {ParId::arithFactor1, 1.0F},
                  {ParId::arithInput2, slave.parIds().autActualCamType},
                  {ParId::arithMode, arithWeightedSum}}},
      c0Entries_{{{ParId::cmpInput, a1_[ParId::arithResultF32]}, {ParId::cmpMode, cmpNotLessThan}}},
      m0Entries_{{{ParId::muxSelectorInput, slave.parIds().autActualState},
                  {ParId::muxMaxSelector, FbValue::byte(muxLastState)},
                  {ParId::muxInput1, ParId::constantOne},
                  {ParId::muxInput2, ParId::constantOne},
                  {ParId::muxMode, muxSelect}}},
      l0Entries_{{{ParId::logicInput1, c0_[ParId::cmpResult]},
                  {ParId::logicInput2, m0_[ParId::muxOutputI32]},
                  {ParId::logicInput3, v0_[ParId::var0I32]},
                  {ParId::logicInput4, ParId::constantOne},
                  {ParId::logicMode, logicAllFour}}},
      e0Entries_{{{ParId::evwrEventInput, l0_[ParId::logicResult]},
                  {ParId::evwrInput, v0_[ParId::var0U8]},
                  {ParId::evwrOutput, slave.parIds().autSetSignal},
                  {ParId::evwrMode, evwrOnRise}}},
      e1Entries_{{{ParId::evwrEventInput, l0_[ParId::logicResult]},
                  {ParId::evwrInput, ParId::constantZero},
                  {ParId::evwrOutput, v0_[ParId::var0I32]},
                  {ParId::evwrMode, evwrOnRise}}}
{
}

std::array<ZknClaim, 7> CamInNetwork::claims(FbId id, const CamInInstances& instances)
{
    const ZknOwner shared{id};
    // Two instances each are asked for of arith and evwr, since the constructor uses the claimed
    // number and the one after it; a count changed here has to be matched there.
    return {{{ZknType::bit, 1, shared, &instances.bit},
             {ZknType::arith, 2, shared, &instances.arith},
             {ZknType::cmp, 1, shared, &instances.cmp},
             {ZknType::mux, 1, shared, &instances.mux},
             {ZknType::evwr, 2, shared, &instances.evwr},
             {ZknType::var, 1, shared, &instances.var},
             {ZknType::logic, 1, shared, &instances.logic}}};
}

void CamInNetwork::add(ListBuilder& list, const CamInNetworkValues& values) const
{
    // Creation comes first, so that the values below are written to instances that exist.
    addNetwork(list, groups());
    CamInNetworkShadow& sent = slave_->shadows.cam_in;
    list.addChanged(a0_[ParId::arithInput1], values.master, sent.master_source);
    list.addChanged(a1_[ParId::arithFactor2], -values.leadInDistance, sent.lead_in_factor);
    addExitPosition(list, values.exitPosition);
    list.add(v0_[ParId::var0U8], camInExitSignal);
}

void CamInNetwork::addLeadIn(ListBuilder& list, f32 leadInDistance) const
{
    list.addForced(a1_[ParId::arithFactor2], -leadInDistance, slave_->shadows.cam_in.lead_in_factor.value);
}

void CamInNetwork::addExitPosition(ListBuilder& list, f32 exitPosition) const
{
    // add() and an update share this shadow, so a threshold sent by one is not repeated by the
    // other.
    list.addChanged(c0_[ParId::cmpThreshold], exitPosition, slave_->shadows.cam_in.exit_threshold);
}

void CamInNetwork::markCreated() const
{
    // The qualifier is needed: the member of the same name hides the free function.
    mc::markCreated(groups());
}

ParId CamInNetwork::phaseWord() const
{
    return packedWord(b0_);
}

ParId CamInNetwork::exitRequest() const
{
    // addCamInExit() writes 1 here, and E1 or the next start writes 0. E1's write makes L0 fall
    // again, so a further signal needs a new request.
    return v0_[ParId::var0I32];
}

std::array<InstanceGroup, 9> CamInNetwork::groups() const
{
    // Each instance stands behind those whose results it reads, as L0 behind C0, M0 and V0. Both
    // add() and markCreated() go by this list, so what gets marked is what was sent.
    return {{{b0_, ParId::bitMode, b0Word_.entries()},
             {v0_, ParId::var0I32},
             {a0_, ParId::arithMode, a0Entries_},
             {a1_, ParId::arithMode, a1Entries_},
             {c0_, ParId::cmpMode, c0Entries_},
             {m0_, ParId::muxMode, m0Entries_},
             {l0_, ParId::logicMode, l0Entries_},
             {e0_, ParId::evwrMode, e0Entries_},
             {e1_, ParId::evwrMode, e1Entries_}}};
}

} // namespace vrd7::mc
