// The engineering tool's side of the NC link. Like the tool it knows only the anchor record and the byte offsets of the
// area and the table.
#pragma once

#include "platform/anchor.h"
#include "tests/support/test_machine.h"

namespace vrd7::host {

class NcTestClient {
public:
    // Of a machine that has started.
    explicit NcTestClient(Machine& machine) : machine_{machine} {}

    template <typename T>
    static T& at(u32 address)
    {
        return *Addr32<T>::fromBits(address).get();
    }

    template <typename T = u16>
    static T peek(u32 address)
    {
        return load<T>({&at<u8>(address), sizeof(T)});
    }

    static u32 area() { return peek<u32>((*GetRpsAnchorAddress(0))->firstNcElement.bits() + 40); }
    static u32 table() { return peek<u32>(area() + 10); }
    static u32 entry(unsigned index) { return table() + 10 + 24 * index; }

    template <typename Record = VRD7AXIS_typ>
    static Record& find(u8 node, NcObjectType type = ncAXIS, u8 channel = 0)
    {
        for (unsigned index = 0; index < peek(table() + 8); ++index) {
            const u32 row = entry(index);
            if (peek(row) == type && peek<u8>(row + 2) == node && peek<u8>(row + 3) == channel)
                return at<Record>(peek<u32>(row + 10));
        }
        throw std::runtime_error{"the NC link table has no such object"};
    }

    // Null until a take-over has been begun.
    static VRD7AXIS_typ* testRecord(const VRD7AXIS_typ& variable) { return variable.nc_test.record.as<VRD7AXIS_typ>(); }

    // Returns the record to work on.
    VRD7AXIS_typ& takeOver(VRD7AXIS_typ& variable)
    {
        variable.nc_test.record = nullptr;
        variable.nc_test.exclusive_command = 1;
        if (!machine_.runUntil([&] { return testRecord(variable) && isSettled(*testRecord(variable), 1); }))
            throw std::runtime_error{"the axis was not taken over"};
        return *testRecord(variable);
    }

    bool giveBack(VRD7AXIS_typ& variable)
    {
        testRecord(variable)->nc_test.exclusive_command = 2;
        return machine_.runUntil([&] { return isSettled(variable, 2); });
    }

    static void request(NcTestBlock& test, u16 subject, u16 action)
    {
        test.subject = subject;
        test.action = action;
        test.result = 0xFFFF;
        test.request = 1;
    }

    // The result once the request is cleared, or as it stands after a second.
    Status command(NcTestBlock& test, u16 subject, u16 action)
    {
        request(test, subject, action);
        machine_.runUntil([&] { return test.request == 0; }, std::chrono::seconds{1});
        return Status{test.result};
    }

private:
    static bool isSettled(const VRD7AXIS_typ& record, u16 state)
    {
        return record.nc_test.exclusive_command == 0 && record.nc_test.exclusive_state == state;
    }

    Machine& machine_;
};

} // namespace vrd7::host
