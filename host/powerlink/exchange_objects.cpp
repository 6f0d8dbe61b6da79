/*
 * Holds, per task class, lists of raw memory copies and runs them at the class's inputs and
 * outputs. Source and target are stored as bare pointers, so both must outlive the entry.
 */
#include "host/powerlink/exchange_objects.h"

namespace vrd7::host {

pl::Handle ExchangeObjects::addInput(std::string name, u32 taskClass, Bytes frame, void* data)
{
    return add(std::move(name), inputs_[taskClass], {data, frame.data(), frame.size()});
}

pl::Handle ExchangeObjects::addOutput(std::string name, u32 taskClass, MutableBytes frame, const void* data)
{
    return add(std::move(name), outputs_[taskClass], {frame.data(), data, frame.size()});
}

pl::Handle ExchangeObjects::add(std::string name, Copies& copies, Copy copy)
{
    // Handles count from 1. Names stay after a removal, so a handle is not given out again until
    // clear().
    names_.push_back(std::move(name));
    copy.handle = static_cast<pl::Handle>(names_.size());
    copies.push_back(copy);
    return copy.handle;
}

void ExchangeObjects::remove(pl::Handle handle)
{
    const auto isTheOne = [handle](const Copy& copy) { return copy.handle == handle; };
    for (u32 taskClass = 1; taskClass <= kx::taskClassCount; ++taskClass) {
        std::erase_if(inputs_[taskClass], isTheOne);
        std::erase_if(outputs_[taskClass], isTheOne);
    }
}

void ExchangeObjects::clear()
{
    *this = {};
}

void ExchangeObjects::copyInputs(u32 taskClass, Duration now)
{
    // Set before the copies run, because an input may have this very word as its source.
    systemTime_ = static_cast<u32>(now.count());
    run(inputs_[taskClass]);
}

void ExchangeObjects::copyOutputs(u32 taskClass) const
{
    run(outputs_[taskClass]);
}

void ExchangeObjects::run(const Copies& copies)
{
    for (const Copy& copy : copies)
        std::memcpy(copy.to, copy.from, copy.length);
}

} // namespace vrd7::host
