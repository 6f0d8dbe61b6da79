#include "host/drive/parameters.h"

namespace vrd7::host {

void Parameters::onRead(ParId id, Reader reader)
{
    entries_[id].reader = std::move(reader);
}

void Parameters::onNumber(ParId id, NumberReader reader)
{
    entries_[id].numberReader = std::move(reader);
}

void Parameters::onWrite(ParId id, Writer writer)
{
    entries_[id].writers.push_back(std::move(writer));
}

void Parameters::indexBy(ParId id, ParId index)
{
    entries_[id].index = index;
}

const Parameters::Entry* Parameters::find(ParId id) const
{
    const auto found = entries_.find(id);
    return found != entries_.end() ? &found->second : nullptr;
}

u16 Parameters::presentIndex(const Entry& entry) const
{
    const Entry* index = find(entry.index);
    return index != nullptr ? index->stored.as<u16>() : 0;
}

Value Parameters::read(ParId id) const
{
    const Entry* entry = find(id);
    if (entry == nullptr)
        return {};
    if (entry->reader)
        return entry->reader();
    return entry->index == ParId::none ? entry->stored : storedAt(id, presentIndex(*entry));
}

f64 Parameters::number(ParId id) const
{
    const Entry* entry = find(id);
    if (entry != nullptr && entry->numberReader)
        return entry->numberReader();
    return read(id).toNumber(id);
}

Value Parameters::storedAt(ParId id, u16 index) const
{
    const Entry* entry = find(id);
    if (entry == nullptr)
        return {};
    const auto found = entry->storedByIndex.find(index);
    return found != entry->storedByIndex.end() ? found->second : entry->stored;
}

Refusal Parameters::write(ParId id, const Value& value)
{
    for (const Writer& writer : entries_[id].writers) {
        if (const Refusal refused = writer(value))
            return refused;
    }
    set(id, value);
    return accepted;
}

void Parameters::set(ParId id, const Value& value)
{
    Entry& entry = entries_[id];
    (entry.index == ParId::none ? entry.stored : entry.storedByIndex[presentIndex(entry)]) = value;
}

void Parameters::pin(ParId id, const Value& value)
{
    entries_[id].reader = nullptr;
    entries_[id].numberReader = nullptr;
    set(id, value);
}

} // namespace vrd7::host
