// The trace recorder of a channel. It samples up to ten parameters around a trigger, which is its own event or, for a
// trace over several drives, a bit in the cyclic request.
#include "host/append.h"
#include "host/drive/channel.h"

#include <algorithm>
#include <cmath>
#include <deque>
#include <utility>

namespace vrd7::host {

namespace {

constexpr std::size_t slotCount = 10;

enum class Command : u16 { start = 260, stop = 261, startAsTrigger = 280, startByNetwork = 289 };
enum class TraceStatus : u8 { noData, finished, recording };
// The order matters: advance() takes every stage from awaitingTrigger on as one that samples.
enum class Stage : u8 { idle, awaitingStart, awaitingTrigger, recording };

enum class Event : u8 { atOnce = 0, inside = 20, outside = 30, above = 40, below = 50 };
constexpr u8 onEntering = 4; // added to an event

// A data type that only a memory address can have: its samples take 8 bytes in the block.
constexpr ParType float64Type{17};

// In the code byte of the cyclic request.
constexpr std::size_t requestCodeOffset = 10;
constexpr u8 networkStartBit = 0x40;
constexpr u8 networkTriggerBit = 0x80;

// A memory address has the ParID by which it was given, and reads 0.
struct Column {
    ParId id = ParId::none;
    ParType type = ParType::none;
    u8 reserved = 0;

    bool isAddress() const { return id == ParId::traceChannelAddress; }
};

struct BlockHead {
    u32 rows;
    f32 period;
    u32 reserved;
    u32 firstSampleTime;
    u32 bytesBeforeTrigger;
    std::array<Column, slotCount> columns;
};
// Five fields of 4 bytes and ten columns of 4 bytes; the head goes into the block as a whole, so
// padding would shift the samples behind it.
static_assert(sizeof(BlockHead) == 60);

// The values are already encoded as bytes. All rows of a recording have the same columns and so
// the same length, on which block() relies.
struct Row {
    Duration time;
    Buffer values;
};

// With threshold 100 and window 5, inside is 95 to 105 with both ends, above starts beyond 105 and
// below under 95. A number that is no Event counts as met, like atOnce.
bool meets(Event event, f64 value, f64 threshold, f64 window)
{
    switch (event) {
    case Event::inside: return std::abs(value - threshold) <= window;
    case Event::outside: return std::abs(value - threshold) > window;
    case Event::above: return value > threshold + window;
    case Event::below: return value < threshold - window;
    case Event::atOnce: break;
    }
    return true;
}

// How many steps fit into a time; none into one that is negative or no number.
std::size_t stepsIn(f64 seconds, f64 step)
{
    // The cap keeps the conversion to an integer in range, even for an infinite time.
    constexpr f64 most = 1e6;
    return seconds > 0 ? static_cast<std::size_t>(std::min(std::round(seconds / step), most)) : 0;
}

class TraceRecorder final : public Unit {
public:
    explicit TraceRecorder(Channel& channel) : channel_{channel}, parameters_{channel.parameters}
    {
        parameters_.onWrite(ParId::traceChannelSource, [this](const Value& id) { return assignParId(id.as<ParId>()); });
        // The column takes the data type that is set at this moment, so traceDataType has to be
        // written before the address, and traceChannelIndex too.
        parameters_.onWrite(ParId::traceChannelAddress, [this](const Value&) {
            return assign({ParId::traceChannelAddress, parameters_.get<ParType>(ParId::traceDataType)});
        });
        parameters_.onWrite(ParId::traceTriggerAddress, [this](const Value&) {
            // Without a source the trigger's value counts as 0 in ownEventOccurs().
            parameters_.set(ParId::traceTriggerSource, Value{});
            return accepted;
        });
        parameters_.onWrite(ParId::traceCommand, [this](const Value& value) { return obey(value.as<Command>()); });
        parameters_.onRead(ParId::traceStatus, [this] { return Value::of(status()); });
        channel.blocks.onRead(ParId::traceData, [this] { return std::optional{block()}; });
    }

private:
    Refusal assignParId(ParId id)
    {
        const ParForm form = formOf(id);
        // ParId::none is let through because it empties a slot; start() takes the first empty slot
        // as the end of the list.
        if (id != ParId::none && (!form.known || form.isSegmented()))
            return refusal(driveError::invalidValue, toNumber(id));
        return assign({id, id != ParId::none ? form.type : ParType::none});
    }

    Refusal assign(Column column)
    {
        const auto index = parameters_.get<u16>(ParId::traceChannelIndex);
        if (index >= slotCount)
            return refusal(driveError::invalidValue, index);
        // Only the slot changes. A recording works on the copy in columns_ that start() made, so
        // its rows keep their layout.
        slots_[index] = column;
        return accepted;
    }

    Refusal obey(Command command)
    {
        switch (command) {
        case Command::start:
        case Command::startAsTrigger: start(false); break;
        case Command::startByNetwork: start(true); break;
        case Command::stop: stop(); break;
        default: return refusal(driveError::invalidValue, raw(command));
        }
        // watchTrigger() takes this bit as the trigger, so one left from an earlier recording
        // would set off the new one at once. An invalid command has returned before and leaves the
        // bit alone.
        channel_.status.clear(StatusBit::traceTriggered);
        return accepted;
    }

    void start(bool byNetwork)
    {
        // Columns behind a gap are left out: with slots 0, 1 and 3 assigned, only 0 and 1 are
        // recorded.
        columns_.assign(slots_.begin(),
                        std::find_if(slots_.begin(), slots_.end(), [](Column slot) { return slot.id == ParId::none; }));
        const f64 cycle = std::chrono::duration<f64>{channel_.device.cycle}.count();
        // Times become whole cycles, at least one per row. With a cycle of 0.004 s, a sampling
        // time of 0.012 s gives 3 cycles per row, and a recording time of 1.2 s then gives 100
        // rows.
        cyclesPerRow_ = std::max<std::size_t>(1, stepsIn(parameters_.number(ParId::traceSamplingTime), cycle));
        period_ = static_cast<f64>(cyclesPerRow_) * cycle;
        rowsWanted_ = std::max<std::size_t>(1, stepsIn(parameters_.number(ParId::traceRecordingTime), period_));
        const f64 delay = parameters_.number(ParId::traceDelay);
        // A negative delay asks for rows before the trigger, a positive one skips rows after it;
        // stepsIn gives 0 for the wrong sign, so at most one of the two counts is not 0. At a
        // period of 0.012 s, a delay of -0.12 s keeps 10 rows.
        rowsBeforeTrigger_ = std::min(stepsIn(-delay, period_), rowsWanted_);
        rowsToSkip_ = stepsIn(delay, period_);

        rows_.clear();
        cycles_ = 0;
        eventWasMet_ = true; // a value that is there from the start has not entered
        byNetwork_ = byNetwork;
        stage_ = byNetwork ? Stage::awaitingStart : Stage::awaitingTrigger;
        // The hooks stay for later recordings. Hooking again at each start would call advance()
        // several times per cycle and falsify the sampling period.
        if (std::exchange(hooked_, true))
            return;
        channel_.onOutputs([this](const ChannelFrames& frames) {
            requestCode_ = frames.request.size() > requestCodeOffset ? frames.request[requestCodeOffset] : u8{0};
        });
        channel_.onTime([this](f64) { advance(); });
    }

    void stop()
    {
        // Rows collected while no trigger has come are dropped, so the status becomes noData. A
        // recording stopped after its trigger keeps its rows and can be read, though shorter than
        // wanted.
        if (stage_ == Stage::awaitingTrigger)
            rows_.clear();
        stage_ = Stage::idle;
    }

    void advance()
    {
        // The stages are checked in sequence, so the start bit, the trigger and the first sample
        // can all fall into one cycle.
        if (stage_ == Stage::awaitingStart && (requestCode_ & networkStartBit) != 0)
            stage_ = Stage::awaitingTrigger;
        if (stage_ == Stage::awaitingTrigger)
            watchTrigger();
        // The count starts with the wait for the trigger and runs on through it, so rows stay
        // evenly spaced. The first row after the trigger can therefore come up to cyclesPerRow_ -
        // 1 cycles late.
        if (stage_ >= Stage::awaitingTrigger && cycles_++ % cyclesPerRow_ == 0)
            sample();
    }

    void watchTrigger()
    {
        // The own event shows in the status in a network trace too, but there only the bit in the
        // request starts the recording.
        if (ownEventOccurs())
            channel_.status.set(StatusBit::traceTriggered);
        if (byNetwork_ ? (requestCode_ & networkTriggerBit) != 0 : channel_.status.has(StatusBit::traceTriggered)) {
            stage_ = Stage::recording;
            // An early trigger finds fewer rows than were asked for, and the block must give the
            // true number.
            rowsBeforeTrigger_ = rows_.size();
        }
    }

    bool ownEventOccurs()
    {
        const auto code = parameters_.get<u8>(ParId::traceTriggerEvent);
        // Code 24 is event 20 with the 4 added: it occurs only in the cycle in which the value
        // comes inside, while code 20 occurs whenever the value is inside.
        const bool needsEntering = code % 10 == onEntering;
        const auto source = parameters_.get<ParId>(ParId::traceTriggerSource);
        const bool met =
            meets(Event{static_cast<u8>(needsEntering ? code - onEntering : code)},
                  source != ParId::none ? parameters_.number(source) : 0,
                  parameters_.number(ParId::traceTriggerThreshold), parameters_.number(ParId::traceTriggerWindow));
        const bool wasMet = std::exchange(eventWasMet_, met);
        return met && !(needsEntering && wasMet);
    }

    void sample()
    {
        // Until the trigger the rows form a ring: the newest goes in and the oldest falls out. If
        // no rows before the trigger are wanted, each one leaves again at once.
        if (stage_ == Stage::awaitingTrigger) {
            rows_.push_back(presentRow());
            if (rows_.size() > rowsBeforeTrigger_)
                rows_.pop_front();
            return;
        }
        if (rowsToSkip_ != 0)
            --rowsToSkip_;
        else if (rows_.size() < rowsWanted_)
            rows_.push_back(presentRow());
        // The rows from before the trigger count towards the wanted number. If they already fill
        // it, the first sample after the trigger ends the recording without adding a row.
        if (rows_.size() == rowsWanted_)
            stage_ = Stage::idle;
    }

    Row presentRow() const
    {
        Row row{channel_.device.now, {}};
        for (const Column& column : columns_) {
            const f64 value = column.isAddress() ? 0 : parameters_.number(column.id);
            if (column.type == float64Type)
                append(row.values, value);
            else if (column.type == ParType::float32)
                append(row.values, static_cast<f32>(value));
            else
                append(row.values, static_cast<u32>(std::llround(value)));
        }
        return row;
    }

    TraceStatus status() const
    {
        // Waiting for the start or the trigger shows as recording too.
        if (stage_ != Stage::idle)
            return TraceStatus::recording;
        return rows_.empty() ? TraceStatus::noData : TraceStatus::finished;
    }

    Buffer block() const
    {
        Buffer data;
        if (status() != TraceStatus::finished)
            return data;
        // The finished status ensures at least one row, so front() is valid. With 10 rows before
        // the trigger and columns of 4 and 8 bytes, bytesBeforeTrigger is 120.
        BlockHead head{.rows = static_cast<u32>(rows_.size()),
                       .period = static_cast<f32>(period_),
                       .firstSampleTime = static_cast<u32>(rows_.front().time.count()),
                       .bytesBeforeTrigger = static_cast<u32>(rowsBeforeTrigger_ * rows_.front().values.size())};
        std::copy(columns_.begin(), columns_.end(), head.columns.begin());
        append(data, head);
        for (const Row& row : rows_)
            data.insert(data.end(), row.values.begin(), row.values.end());
        return data;
    }

    Channel& channel_;
    Parameters& parameters_;
    std::array<Column, slotCount> slots_;
    bool hooked_ = false;
    // The code byte of the latest cyclic request; it stays 0 until the first start() has hooked
    // the outputs, and is 0 for a request too short to hold it.
    u8 requestCode_ = 0;

    // Of the present or last recording.
    Stage stage_ = Stage::idle;
    bool byNetwork_ = false;
    bool eventWasMet_ = false;
    std::vector<Column> columns_;
    f64 period_ = 0;
    std::size_t cyclesPerRow_ = 1;
    std::size_t cycles_ = 0;
    std::size_t rowsWanted_ = 0;
    std::size_t rowsBeforeTrigger_ = 0; // as many as are wanted; from the trigger on, as many as there were
    std::size_t rowsToSkip_ = 0;
    std::deque<Row> rows_;
};

} // namespace

void addTraceRecorder(Channel& channel)
{
    channel.add<TraceRecorder>(channel);
}

} // namespace vrd7::host
