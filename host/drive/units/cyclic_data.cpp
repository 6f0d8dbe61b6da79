// The cyclic user areas: values that the controller writes in every cycle, and groups of values that it reads in turn.
#include "host/drive/channel.h"

#include <utility>

namespace vrd7::host {

namespace {

// Both areas begin with the frame counter and a spare byte.
constexpr std::size_t headerBytes = 2;

struct Slot {
    ParId id = ParId::none;
    u8 length = 0;
};

// Their values follow each other in the frame.
using Slots = std::vector<Slot>;

class CyclicData final : public Unit {
public:
    explicit CyclicData(Channel& channel) : channel_{channel}, parameters_{channel.parameters}
    {
        parameters_.onWrite(ParId::cyclicWriteParId,
                            [this](const Value& id) { return assign(writeSlots_, ParId::cyclicWriteSlot, id, true); });
        parameters_.onWrite(ParId::cyclicReadParId, [this](const Value& id) {
            return assign(readGroups_[parameters_.get<u8>(ParId::cyclicReadGroup)], ParId::cyclicReadSlot, id, false);
        });
    }

private:
    // ParID 0 empties a slot. An emptied write slot keeps its bytes in the frame, so that the values behind it stay in
    // their places, but they go nowhere.
    Refusal assign(Slots& slots, ParId slotIndex, const Value& idValue, bool keepsPlace)
    {
        const auto id = idValue.as<ParId>();
        const ParForm form = formOf(id);
        if (id != ParId::none && (!form.known || form.isSegmented()))
            return refusal(driveError::invalidValue, toNumber(id));
        const std::size_t index = parameters_.get<u8>(slotIndex);
        if (index >= slots.size())
            slots.resize(index + 1);
        const bool emptied = id == ParId::none && keepsPlace;
        slots[index] = {id, emptied ? slots[index].length : form.length};

        if (!std::exchange(exchanging_, true)) {
            channel_.onOutputs([this](const ChannelFrames& frames) { applyWriteSlots(frames.userOutput); });
            channel_.onInputs([this](const ChannelFrames& frames) { sendGroup(frames.userInput); });
        }
        return accepted;
    }

    void applyWriteSlots(Bytes output)
    {
        counter_ = load<u8>(output);
        ByteReader reader{output};
        reader.skip(headerBytes);
        // By index, since a slot may hold any ParID, also one that adds slots.
        for (std::size_t index = 0; index < writeSlots_.size(); ++index) {
            const Slot slot = writeSlots_[index];
            const Value value{reader.take(slot.length)};
            if (!reader.ok() || slot.id == ParId::none)
                continue;
            // This one selects the group to send. The parameter of that number selects the group to set up.
            if (slot.id == ParId::cyclicReadGroup)
                group_ = value.as<u8>();
            else
                parameters_.write(slot.id, value);
        }
    }

    void sendGroup(MutableBytes input)
    {
        ByteWriter writer{input};
        writer.write(counter_).seek(headerBytes);
        for (const Slot& slot : readGroups_[group_])
            writer.append(parameters_.read(slot.id).bytes().first(slot.length));
    }

    Channel& channel_;
    Parameters& parameters_;
    Slots writeSlots_;
    std::map<u8, Slots> readGroups_;
    bool exchanging_ = false;
    u8 counter_ = 0;
    u8 group_ = 0;
};

} // namespace

void addCyclicData(Channel& channel)
{
    channel.add<CyclicData>(channel);
}

} // namespace vrd7::host
