// The function block CAMCON, a cam switch: its output is 1 while the position that its input names lies within one of
// the cams of its active parameter record, 0 outside them. It has five records of up to 64 cams. A record is filled by
// naming it (record for one track), its cam count, and for each cam its index and its start and end within the
// interval; writing the select mode, or the selection while a select mode is set, makes the selected record active.
// The position counts within the interval from the start position on. In mode 0 the output keeps what was written.
// Hysteresis, switch delays and the filter time are kept but not modelled: the output switches at the cam's edges.
// The LOGIC that gates an output by an enable mask is the drive's one LOGIC, a truth table (trigger_network.cpp).
#include "host/drive/units/function_blocks.h"

#include <array>
#include <memory>

namespace vrd7::host {

namespace {

constexpr u8 recordCount = 5;
constexpr u16 camsPerRecord = 64;

struct Cam {
    f32 start = 0;
    f32 end = 0;
};

struct Record {
    u16 count = 0;
    std::array<Cam, camsPerRecord> cams{};
};

class CamSwitch {
public:
    CamSwitch(Channel& channel, u8 slot) : parameters_{channel.parameters}, slot_{slot} {}

    void attach()
    {
        onWrite(ParId::camconTrackIndex, [this](const Value& value) { filled_ = value.as<u8>(); });
        onWrite(ParId::camconCamCount, [this](const Value& value) {
            if (Record* record = filledRecord())
                record->count = std::min(value.as<u16>(), camsPerRecord);
        });
        onWrite(ParId::camconCamIndex, [this](const Value& value) { cam_ = value.as<u16>(); });
        onWrite(ParId::camconCamStart, [this](const Value& value) {
            if (Cam* cam = filledCam())
                cam->start = value.as<f32>();
        });
        onWrite(ParId::camconCamEnd, [this](const Value& value) {
            if (Cam* cam = filledCam())
                cam->end = value.as<f32>();
        });
        onWrite(ParId::camconSelectTrack, [this](const Value& value) {
            selected_ = value.as<u8>();
            if (own<u8>(ParId::camconSelectMode) != 0)
                activate();
        });
        onWrite(ParId::camconSelectMode, [this](const Value& value) {
            if (value.as<u8>() != 0)
                activate();
        });
        parameters_.onRead(instanceParId(ParId::camconActiveTrack, slot_), [this] { return Value::of(active_); });
        parameters_.onRead(instanceParId(ParId::camconOutput, slot_), [this] { return Value::of(output()); });
        // What mode 0 shows: the value last written.
        onWrite(ParId::camconOutput, [this](const Value& value) { held_ = value.as<u8>(); });
    }

    // A new instance of the slot, after a restart of the drive.
    void reset()
    {
        records_ = {};
        filled_ = selected_ = active_ = held_ = 0;
        cam_ = 0;
    }

private:
    template <typename T>
    T own(ParId parameter) const
    {
        return parameters_.get<T>(instanceParId(parameter, slot_));
    }

    template <typename Effect>
    void onWrite(ParId parameter, Effect effect)
    {
        parameters_.onWrite(instanceParId(parameter, slot_), [effect](const Value& value) {
            effect(value);
            return accepted;
        });
    }

    Record* filledRecord() { return filled_ < recordCount ? &records_[filled_] : nullptr; }

    Cam* filledCam()
    {
        Record* record = filledRecord();
        return record != nullptr && cam_ >= 1 && cam_ <= camsPerRecord ? &record->cams[cam_ - 1U] : nullptr;
    }

    void activate()
    {
        if (selected_ < recordCount)
            active_ = selected_;
    }

    u8 output() const
    {
        if (own<u16>(ParId::camconMode) == 0)
            return held_;
        const auto source = own<ParId>(ParId::camconInput);
        if (source == ParId::none)
            return 0;
        const auto interval = static_cast<i64>(own<i32>(ParId::camconInterval));
        i64 place = static_cast<i64>(parameters_.number(source)) - own<i32>(ParId::camconStartPosition);
        if (interval > 0)
            place = ((place % interval) + interval) % interval;
        const Record& record = records_[active_];
        for (u16 c = 0; c < record.count; ++c) {
            const Cam& cam = record.cams[c];
            const auto at = static_cast<f64>(place);
            const bool inside =
                cam.start <= cam.end ? at >= cam.start && at < cam.end : at >= cam.start || at < cam.end;
            if (inside)
                return 1;
        }
        return 0;
    }

    Parameters& parameters_;
    u8 slot_;
    std::array<Record, recordCount> records_{};
    u8 filled_ = 0;
    u16 cam_ = 0;
    u8 selected_ = 0;
    u8 active_ = 0;
    u8 held_ = 0;
};

} // namespace

void addCamSwitches(Channel& channel)
{
    constexpr std::size_t slotCount = 8;
    auto switches = std::make_shared<std::array<std::unique_ptr<CamSwitch>, slotCount>>();
    channel.unit<FunctionBlocks>().onCreation(ParId::camconMode, [&channel, switches](u8 slot) {
        std::unique_ptr<CamSwitch>& camSwitch = switches->at(slot);
        if (camSwitch) {
            camSwitch->reset();
            return;
        }
        camSwitch = std::make_unique<CamSwitch>(channel, slot);
        camSwitch->attach();
    });
}

} // namespace vrd7::host
