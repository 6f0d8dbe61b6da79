// A booted drive and a file device, and the checks that nothing is left behind.
#pragma once

#include "tests/support/action_rig.h"
#include "tests/support/manager_access.h"

#include <filesystem>
#include <fstream>

namespace vrd7::host {

class StorageTest : public ActionTest {
protected:
    ~StorageTest() override
    {
        EXPECT_EQ(controller.openFileCount(), 0U);
        EXPECT_EQ(controller.allocatedBlockCount(), blocksAtStart_);
    }

    static man::nc_list& list() { return managerList(); }

    // Runs until one of the two is set, and a little longer. True for done.
    bool outcome(const u8& done, const u8& error)
    {
        EXPECT_TRUE(machine.runUntil([&] { return done != 0 || error != 0; })) << "neither done nor error";
        machine.runCycles(5);
        EXPECT_FALSE(done != 0 && error != 0) << "both done and error";
        return done != 0;
    }

    ByteVector file(const std::string& name) const
    {
        std::ifstream stream{directory / name, std::ios::binary};
        return {std::istreambuf_iterator<char>{stream}, {}};
    }

    static ByteVector copyOf(Bytes bytes) { return {bytes.begin(), bytes.end()}; }

    static ByteVector pattern(std::size_t length)
    {
        ByteVector bytes(length);
        for (std::size_t i = 0; i < length; ++i)
            bytes[i] = static_cast<u8>(i % 251 + 1);
        return bytes;
    }

    static err_rec errorOf(Error number, u32 info = 0) { return {ParId::none, number, info}; }

    Controller& controller = machine.controller();
    const std::filesystem::path directory = controller.addFileDevice("Disk");

private:
    const std::size_t blocksAtStart_ = controller.allocatedBlockCount();
};

} // namespace vrd7::host
