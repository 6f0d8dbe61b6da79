#include "mc_library/core/cyclic/setup.h"

#include "shared/hand_over.h"

namespace vrd7::mc {
namespace {

constexpr SetupResult pending{SetupOutcome::pending};

// The program names the ParID, so its type has to be asked for.
bool queriesType(FbId id)
{
    return isAnyOf(id, FbId::qvInitCyclicRead, FbId::qvCyclicRead, FbId::qvInitCyclicWrite, FbId::qvCyclicWrite);
}

// What they read belongs to a movement that they have claimed.
bool isMovementLinked(FbId id)
{
    return isAnyOf(id, FbId::camIn, FbId::gearIn, FbId::gearInPos, FbId::qvEventMoveAbsolute, FbId::qvEventMoveAdditive,
                   FbId::qvEventMoveVelocity, FbId::qvCamDwell, FbId::qvAutoCamDwell, FbId::qvCamTransition,
                   FbId::torqueControl, FbId::qvTorqueControl, FbId::qvCrossCutterControl, FbId::qvGearIn);
}

// The others finish the set-up and see in their next step that Enable has fallen.
bool isWithdrawable(FbId id)
{
    return isAnyOf(id, FbId::qvAutControl, FbId::digitalCamSwitch, FbId::readActualTorque, FbId::readDigitalInput,
                   FbId::readDigitalOutput, FbId::qvOffset, FbId::qvPhasing, FbId::qvTouchProbe, FbId::qvCamDwell,
                   FbId::qvAutoCamDwell, FbId::qvRegMarkCapture001, FbId::qvCyclicRead, FbId::qvCamTransition,
                   FbId::qvTorqueControl, FbId::qvCrossCutterControl, FbId::qvGearIn, FbId::qvOffsetVelocity,
                   FbId::qvOffsetZone, FbId::limitLoad, FbId::qvAutCommand);
}

// Where the program has chosen the ParID, it is the likely cause of a failed list.
Error listErrorOf(FbId id)
{
    const bool chosen = queriesType(id) || isAnyOf(id, FbId::readDigitalInput, FbId::readDigitalOutput);
    return chosen ? Error::invalidInput : Error::listTransferFailed;
}

template <typename Item>
std::span<const Item> itemsOf(const CyclicReq<Item>& request)
{
    std::size_t count = 0;
    while (count < request.items.size() && request.items[count].par_id != ParId::none)
        ++count;
    return request.items.first(count);
}

template <typename Item>
SetupResult giveUp(const CyclicReq<Item>& request, SetupOutcome outcome, Error error = Error::none)
{
    abandonCyclicData(request.axis, request.data_ticket);
    return {outcome, error};
}

// These two reserve the slot of an item and, if the drive does not know it yet, add its entries.

Error reserve(const CyclicReadReq& request, const CyclicReadItem& item, u16 size, ListBuilder& list)
{
    const AxisView axis = request.axis;
    const ReadPlace place = CyclicReadAlloc(axis, item.par_id, size, item.dest, request.options.mode);
    if (place.error != Error::none)
        return place.error;
    *item.buf_off_out = place.buf_off;
    if (item.group_out != nullptr)
        *item.group_out = place.group;
    if (item.index_out != nullptr)
        *item.index_out = place.index;
    if (place.valid)
        return Error::none;

    const bool everyGroup = request.options.mode == ReadMode::everyGroup;
    const u8 end = everyGroup ? axis->mc_node->profile->groups : static_cast<u8>(place.group + 1);
    for (u8 group = place.group; group < end; ++group) {
        const auto index = findReadSlot(axis, group, item.par_id) - readSlotsOf(axis, group).data();
        addReadSlot(list, item.par_id, group, static_cast<u8>(index));
    }
    return Error::none;
}

// Into a slot that the drive takes for nothing: the exchange sends it from now on.
void giveFirstValue(AxisView axis, CyclWriteSlot& slot, const CyclicWriteItem& item)
{
    std::memset(slot.value, 0, sizeof slot.value);
    if (item.first != nullptr)
        std::memcpy(slot.value, item.first, slot.size);
    axis.channel().cyclic.noteFirstValueGiven();
}

// The drive is told of the slot in tellDrive().
Error reserve(const CyclicWriteReq& request, const CyclicWriteItem& item, u16 size, ListBuilder&)
{
    const WritePlace place = CyclicWriteAlloc(request.axis, item.par_id, size, item.src);
    if (place.error != Error::none)
        return place.error;
    *item.slot_out = place.slot;
    CyclWriteSlot& slot = request.axis.channel().cyclic.write_slots[place.slot];
    if (!place.valid && slot.configured_for == ParId::none)
        giveFirstValue(request.axis, slot, item);
    return Error::none;
}

Error validate(const CyclicReadReq& request, ParId parId)
{
    return CyclicReadValid(request.axis, parId, request.options.mode);
}

Error validate(const CyclicWriteReq& request, ParId parId)
{
    return CyclicWriteValid(request.axis, parId, request.options.write_hold);
}

template <typename Item>
SetupResult conclude(const CyclicReq<Item>& request)
{
    for (const Item& item : itemsOf(request))
        if (const Error error = validate(request, item.par_id); error != Error::none)
            return giveUp(request, SetupOutcome::failed, error);
    request.axis.channel().lockCyclData.release(request.data_ticket);
    return {SetupOutcome::done};
}

// Not pipelined: behind a slot number that is refused or lost, the ParID would replace that of a slot in use.
template <typename Item>
SetupResult sendEntries(const CyclicReq<Item>& request, FbId id, ListBuilder& list)
{
    if (list.size() == 0)
        return conclude(request);
    const ListOptions options{.movement = request.options.movement_list, .heldBack = list.size()};
    return list.send(id, options) ? pending : giveUp(request, SetupOutcome::pending);
}

SetupResult tellDrive(const CyclicReadReq& request, FbId id, ListBuilder& list)
{
    return sendEntries(request, id, list);
}

// The slots that the drive takes for other ParIDs are emptied first, in a list of their own. Until the frame carries
// the first value of each slot that it takes for nothing, no list goes; the data lock stays held.
SetupResult tellDrive(const CyclicWriteReq& request, FbId id, ListBuilder& list)
{
    CyclicData& data = request.axis.channel().cyclic;
    bool emptying = false;
    for (const CyclicWriteItem& item : itemsOf(request)) {
        CyclWriteSlot* const slot = findWriteSlot(request.axis, item.par_id);
        if (slot == nullptr) // the channel has been set up anew
            return giveUp(request, SetupOutcome::pending);
        if (isTakenForAnother(*slot)) {
            addEmptiedSlot(list, static_cast<u8>(slot - data.write_slots));
            emptying = true;
        }
    }
    if (emptying)
        return sendEntries(request, id, list);
    for (const CyclicWriteItem& item : itemsOf(request)) {
        const CyclWriteSlot& slot = *findWriteSlot(request.axis, item.par_id);
        if (slot.valid)
            continue;
        if (slot.configured_for == ParId::none && !request.axis.isOnCan() && !data.hasCarriedFirstValues())
            return pending;
        addWriteSlot(list, item.par_id, static_cast<u8>(&slot - data.write_slots));
    }
    return sendEntries(request, id, list);
}

// After a list that has emptied slots: true when there were such, which now get their first values.
bool takeEmptiedSlots(const CyclicWriteReq& request)
{
    bool emptied = false;
    for (const CyclicWriteItem& item : itemsOf(request)) {
        CyclWriteSlot* const slot = findWriteSlot(request.axis, item.par_id);
        if (slot == nullptr || !isTakenForAnother(*slot))
            continue;
        slot->configured_for = ParId::none;
        giveFirstValue(request.axis, *slot, item);
        emptied = true;
    }
    return emptied;
}

template <typename Item>
SetupResult reserveAndSend(const CyclicReq<Item>& request, FbId id)
{
    const std::span<const Item> items = itemsOf(request);
    if (queriesType(id) && items.empty())
        return {SetupOutcome::failed, Error::invalidInput};
    ListTransaction list{request.axis, request.list_ticket};
    if (!list || !takeCyclicData(request.axis, request.data_ticket))
        return pending;

    for (const Item& item : items) {
        u16 size = item.size;
        if (queriesType(id)) {
            const std::optional<ParTypeInfo> type = queryParType(request.axis, item.par_id);
            if (!type)
                return giveUp(request, SetupOutcome::pending);
            if (!type->matches(request.options.type_expected))
                return giveUp(request, SetupOutcome::failed, Error::wrongDataType);
            size = type->length;
        }
        if (const Error error = reserve(request, item, size, list); error != Error::none)
            return giveUp(request, SetupOutcome::failed, error);
    }
    return tellDrive(request, id, list);
}

// Done when the drive has the list.
template <typename Item>
SetupResult afterList(const CyclicReq<Item>& request, FbId id, ListOutcome outcome)
{
    switch (outcome) {
    case ListOutcome::pending: return pending;
    case ListOutcome::failed: return giveUp(request, SetupOutcome::failed, listErrorOf(id));
    case ListOutcome::refused: return giveUp(request, SetupOutcome::aborted);
    case ListOutcome::done: break;
    }
    return {SetupOutcome::done};
}

template <typename Item>
SetupResult awaitList(const CyclicReq<Item>& request, FbId id)
{
    return afterList(request, id, pollList(request.axis, request.list_ticket));
}

// A list that told the drive the ParIDs of slots that it took for nothing has not ended well: the drive may have taken
// an entry all the same, so each such slot counts as taken for its ParID, and is emptied before another takes it.
void noteSlotsMaybeTold(const CyclicWriteReq& request)
{
    for (const CyclicWriteItem& item : itemsOf(request)) {
        CyclWriteSlot* const slot = findWriteSlot(request.axis, item.par_id);
        if (slot != nullptr && !slot->valid && slot->configured_for == ParId::none)
            slot->configured_for = item.par_id;
    }
}

SetupResult startReads(const CyclicReadReq& request, FbId id)
{
    if (request.new_edge)
        return {SetupOutcome::restarted};
    if (isMovementLinked(id) && request.axis.isIn(AxisState::errorStop))
        return {SetupOutcome::failed, Error::driveError};
    if (isMovementLinked(id) && !request.axis.mayStillSendFor(id, request.move_no))
        return {SetupOutcome::aborted};
    return reserveAndSend(request, id);
}

// The exchange tells when the frames have come, since the counters may wrap between two calls of a slow task.
SetupResult awaitReadList(const CyclicReadReq& request, FbId id)
{
    if (const SetupResult list = awaitList(request, id); !list.done())
        return list;
    if (request.axis.isOnCan())
        return conclude(request);
    CyclicData& data = request.axis.channel().cyclic;
    data.rx_target = data.renewalFrame();
    publish(data.awaits_target, true);
    return pending;
}

} // namespace

// The list lock is held until the drive has the list, and the data lock until the slots are valid.
SetupResult CyclicReadInit(const CyclicReadReq& request, FbId id)
{
    if (request.list_ticket != Ticket::none)
        return awaitReadList(request, id);
    if (!request.enable && isWithdrawable(id))
        return giveUp(request, SetupOutcome::withdrawn);
    if (request.data_ticket == Ticket::none)
        return startReads(request, id);
    return observe(request.axis.channel().cyclic.awaits_target) ? pending : conclude(request);
}

// The list lock is held until the drive has a list, and the data lock until the slots are valid. In between, the
// engine waits for the frame to carry the first values of the slots that the drive takes for nothing.
SetupResult CyclicWriteInit(const CyclicWriteReq& request, FbId id)
{
    if (request.list_ticket != Ticket::none) {
        const ListOutcome outcome = pollList(request.axis, request.list_ticket);
        if (outcome == ListOutcome::failed || outcome == ListOutcome::refused)
            noteSlotsMaybeTold(request);
        const SetupResult list = afterList(request, id, outcome);
        if (!list.done())
            return list;
        return takeEmptiedSlots(request) ? pending : conclude(request);
    }
    if (request.data_ticket == Ticket::none)
        return reserveAndSend(request, id);
    ListTransaction list{request.axis, request.list_ticket};
    return list ? tellDrive(request, id, list) : pending;
}

} // namespace vrd7::mc
