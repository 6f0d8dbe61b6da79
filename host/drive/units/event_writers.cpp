// The drive's function block EVWR: in the cycle in which its event input rises from 0, it writes the value of its input
// into the parameter that its output names. It does so in any mode, even one never written.
#include "host/drive/units/function_blocks.h"

#include <list>

namespace vrd7::host {

namespace {

class EventWriter {
public:
    EventWriter(Parameters& parameters, u8 slot) : parameters_{parameters}, slot_{slot} {}

    void cycle()
    {
        const bool event = source(ParId::evwrEventInput).value_or(0) != 0;
        if (event && !event_)
            write();
        event_ = event;
    }

private:
    // Nothing for an input that names no parameter.
    std::optional<f64> source(ParId input) const
    {
        const auto named = parameters_.get<ParId>(instanceParId(input, slot_));
        return named != ParId::none ? std::optional{parameters_.number(named)} : std::nullopt;
    }

    void write()
    {
        const auto output = parameters_.get<ParId>(instanceParId(ParId::evwrOutput, slot_));
        if (output != ParId::none)
            parameters_.write(output, Value::fromNumber(output, source(ParId::evwrInput).value_or(0)));
    }

    Parameters& parameters_;
    u8 slot_;
    bool event_ = false;
};

class EventWriters final : public Unit {
public:
    explicit EventWriters(Channel& channel)
    {
        channel.unit<FunctionBlocks>().onCreation(ParId::evwrMode, [this, &channel](u8 slot) {
            if (writers_.empty())
                channel.onTime([this](f64) {
                    for (EventWriter& writer : writers_)
                        writer.cycle();
                });
            writers_.emplace_back(channel.parameters, slot);
        });
    }

private:
    std::list<EventWriter> writers_; // they stay where they are
};

} // namespace

void addEventWriters(Channel& channel)
{
    channel.add<EventWriters>(channel);
}

} // namespace vrd7::host
