// The drive parameters of the channels on which a drive sends values to other drives and receives theirs.
#pragma once

#include "shared/par_ids.h"

namespace vrd7 {

// Each names the parameter that a send channel carries.
inline constexpr ParId sendSources[]{ParId::sendSource1, ParId::sendSource2, ParId::sendSource3};

struct ReceiveChannel {
    ParId station;
    ParId interpolation;
    ParId value;
};

inline constexpr ReceiveChannel receiveChannels[]{
    {ParId::receiveStation1, ParId::receiveInterpolation1, ParId::receivedValue1},
    {ParId::receiveStation2, ParId::receiveInterpolation2, ParId::receivedValue2},
    {ParId::receiveStation3, ParId::receiveInterpolation3, ParId::receivedValue3},
    {ParId::receiveStation4, ParId::receiveInterpolation4, ParId::receivedValue4},
    {ParId::receiveStation5, ParId::receiveInterpolation5, ParId::receivedValue5},
};

// The value of a receive channel's station parameter. `source` is the sender's send parameter for data at their place
// in the basic layout, and `ParId::dataPointBitOffset` for data where that parameter says.
struct StationToReceive {
    u8 node;
    u8 channel;
    ParId source;
};

} // namespace vrd7
