// The fixture for transfers by plain NC actions: a booted drive without the MC library, and a file device.
#pragma once

#include "shared/text.h"
#include "shared/transfer_records.h"
#include "tests/support/action_rig.h"

#include <fstream>

namespace vrd7::host {

using namespace testing;

// No two neighbouring segments of it are alike.
inline ByteVector patternOf(std::size_t length)
{
    ByteVector data(length);
    for (std::size_t i = 0; i < length; ++i)
        data[i] = static_cast<u8>(i % 251 + 1);
    return data;
}

inline err_rec errorOf(Error number, u32 info = 0, ParId parId = ParId::none)
{
    return {parId, number, info};
}

class DriveDataTest : public ActionTest {
protected:
    static constexpr u16 asModule = 0;
    static constexpr u16 asFile = 1;

    // Whatever a test has done, nothing stays open or allocated.
    void TearDown() override
    {
        EXPECT_EQ(controller.openFileCount(), 0U);
        EXPECT_EQ(controller.allocatedBlockCount(), blocksAtStart_);
    }

    // These two run a transfer to its end, which is either done (true) or error.
    bool transfer(u16 subject, u16 action, const datblock_axstruct& block)
    {
        axis.data_block = block;
        return run(axis, subject, action, axis.data_block.done, axis.data_block.error);
    }

    bool transfer(u16 subject, u16 action, datbl_user& record, VRD7AXIS_typ* of = nullptr)
    {
        VRD7AXIS_typ& requester = of != nullptr ? *of : axis;
        requester.service.data_address = &record;
        return run(requester, subject, action, record.done, record.error);
    }

    std::vector<err_rec> errors() { return machine.takeErrorRecords(axis); }

    // A record for a copy of the data below 4 GiB.
    datbl_user inMemory(Bytes data, u16 index = 1)
    {
        void* copy = controller.allocate(data.size());
        std::memcpy(copy, data.data(), data.size());
        return {.length = static_cast<u32>(data.size()), .data = copy, .index = index};
    }

    void writeFile(const std::string& name, Bytes data) const
    {
        std::ofstream{directory_ + '/' + name, std::ios::binary} << asText(data);
    }

    ByteVector fileContent(const std::string& name) const
    {
        std::ifstream file{directory_ + '/' + name, std::ios::binary};
        return {std::istreambuf_iterator<char>{file}, {}};
    }

    ByteVector moduleContent(std::string_view name) const
    {
        const Bytes data = controller.moduleData(name);
        return {data.begin(), data.end()};
    }

    Controller& controller = machine.controller();

private:
    bool run(VRD7AXIS_typ& requester, u16 subject, u16 action, const u8& done, const u8& error)
    {
        drive.clearLog();
        EXPECT_EQ(machine.action(&requester, subject, action), ncOK);
        EXPECT_TRUE(machine.runUntil([&] { return objectOf(requester).cfg().xfer.kind == TransferKind::free; }));
        EXPECT_EQ(done + error, 1);
        return done != 0;
    }

    std::string directory_ = controller.addFileDevice("Disk");
    std::size_t blocksAtStart_ = controller.allocatedBlockCount();
};

} // namespace vrd7::host
