#include "host/drive/units/function_blocks.h"

namespace vrd7::host {

namespace {

// A type has 512 ParIDs, and each of its parameters eight of them in a row.
constexpr u16 typeBits = 0xFE00;
constexpr u16 slotBits = 0x0007;

ParId masked(ParId id, u16 bits)
{
    return static_cast<ParId>(toNumber(id) & bits);
}

} // namespace

FunctionBlocks::FunctionBlocks(Channel& channel)
{
    channel.parameters.onRead(ParId::constantZero, [] { return Value::of(i32{0}); });
    channel.parameters.onRead(ParId::constantOne, [] { return Value::of(i32{1}); });
    channel.parameters.onWrite(ParId::createInstance, [this](const Value& id) { return create(id.as<ParId>()); });
    channel.addGate([this](const Request& request) {
        return isReserved(request.parId) && !exists(request.parId) ? refusal(Error::unknownParId) : accepted;
    });
}

bool FunctionBlocks::exists(ParId ofInstance) const
{
    return instances_.contains(masked(ofInstance, typeBits | slotBits));
}

void FunctionBlocks::onCreation(ParId ofType, CreationHook hook)
{
    hooks_.emplace(masked(instanceParId(ofType, 0), typeBits), std::move(hook));
}

Refusal FunctionBlocks::create(ParId ofInstance)
{
    if (!isReserved(ofInstance) || !formOf(ofInstance).known)
        return refusal(driveError::invalidValue, toNumber(ofInstance));
    if (instances_.insert(masked(ofInstance, typeBits | slotBits)).second) {
        const auto [first, end] = hooks_.equal_range(masked(ofInstance, typeBits));
        for (auto hook = first; hook != end; ++hook)
            hook->second(static_cast<u8>(toNumber(ofInstance) & slotBits));
    }
    return accepted;
}

void addFunctionBlocks(Channel& channel)
{
    channel.add<FunctionBlocks>(channel);
}

} // namespace vrd7::host
