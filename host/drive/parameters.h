// The short parameters of one drive channel. Each is plain storage until a unit gives it a meaning.
#pragma once

#include "host/drive/request.h"

#include <functional>
#include <unordered_map>

namespace vrd7::host {

class Parameters {
public:
    using Reader = std::function<Value()>;
    using Writer = std::function<Refusal(const Value&)>;
    using NumberReader = std::function<f64()>;

    // Reads get the value from here, not from storage.
    void onRead(ParId id, Reader reader);
    // For a value finer than its data type carries, such as a received position with the part of a drive unit: what
    // number() gives, while a read gives the data type. None gives the read value back.
    void onNumber(ParId id, NumberReader reader);
    // Sees each write before it is stored. A refusal keeps it from later writers and from storage.
    void onWrite(ParId id, Writer writer);
    // Gives the parameter one stored value for each value of `index`; the stored value so far is their default.
    void indexBy(ParId id, ParId index);

    Value read(ParId id) const;
    Refusal write(ParId id, const Value& value);

    template <typename T>
    T get(ParId id) const
    {
        return read(id).as<T>();
    }

    // Whatever its data type is.
    f64 number(ParId id) const;
    Value storedAt(ParId id, u16 index) const;

    // Stores without asking the writers.
    void set(ParId id, const Value& value);
    void set(ParId id, f64 number) { set(id, Value::fromNumber(id, number)); }
    // Also cuts the parameter off from its reader.
    void pin(ParId id, const Value& value);

private:
    struct Entry {
        Value stored;
        Reader reader;
        NumberReader numberReader;
        std::vector<Writer> writers;
        ParId index = ParId::none;
        std::unordered_map<u16, Value> storedByIndex;
    };

    const Entry* find(ParId id) const;
    u16 presentIndex(const Entry& entry) const;

    std::unordered_map<ParId, Entry> entries_;
};

} // namespace vrd7::host
