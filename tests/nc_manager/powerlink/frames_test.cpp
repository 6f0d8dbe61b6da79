// The cyclic frames: their mapping, the exchange objects over them, and the areas that clients can have.
#include "platform/nc_global.h"
#include "tests/support/manager_view.h"
#include "tests/support/test_machine.h"

namespace vrd7::host {
namespace {

using namespace testing;

// Without the MC library, which would take the user areas for itself.
MachineDescription twoChannels(std::optional<FrameLayout> mapping = {}, const char* control = "0")
{
    MachineDescription machine{
        .drives = {{.axes = {{.name = "First"}, {.name = "Second", .channel = 1}}, .model = {.mapping = mapping}}},
        .managerAttributes = {{"NcManCtrl", control}}};
    machine.controller.library = false;
    return machine;
}

std::vector<std::string> objects(TestMachine& machine)
{
    std::vector<std::string> names = machine.network().exchangeObjectNames();
    std::erase(names, "%ID.SYSTIME");
    return names;
}

TEST(ExchangeObjects, TheBasicLayoutGivesEachObjectOnceAlsoAfterARestartOfTheDrive)
{
    TestMachine machine{twoChannels()};
    ASSERT_TRUE(machine.boot());
    const auto expected =
        ElementsAre("%QBPL1.1.0:SINT[12]", "%IBPL1.1.0:SINT[12]", "%IBPL1.1.12:SINT[4]", "%IBPL1.1.52:SINT[24]",
                    "%IBPL1.1.16:SINT[16]", "%QBPL1.1.32:SINT[12]", "%IBPL1.1.76:SINT[12]", "%IBPL1.1.88:SINT[4]",
                    "%IBPL1.1.128:SINT[24]", "%IBPL1.1.92:SINT[16]", "%IDPL1.1.NETTIME");
    EXPECT_THAT(objects(machine), expected);

    machine.drive().powerCycle();
    const AxisNetwork& network = machine.axis("First").network;
    ASSERT_TRUE(machine.runUntil([&] { return network.init == 0; }));
    ASSERT_TRUE(machine.runUntil([&] { return network.init == 1; }));
    EXPECT_THAT(objects(machine), expected);
}

TEST(PdoMapping, AMappingMovesShortensAndLeavesOutAreasButNeverLengthensThem)
{
    FrameLayout layout = basicLayout(2);
    layout[0].driveToDrive = {};
    layout[1] = {.request = {40, 12},
                 .response = {60, 12},
                 .statusWord = {72, 4},
                 .monitor = {76, 30},
                 .driveToDrive = {{{}, {110, 8}, {}}}};
    TestMachine machine{twoChannels(layout, "800")};
    ASSERT_TRUE(machine.boot());
    EXPECT_THAT(objects(machine),
                ElementsAre("%QBPL1.1.0:SINT[12]", "%IBPL1.1.0:SINT[12]", "%IBPL1.1.12:SINT[4]", "%IBPL1.1.16:SINT[16]",
                            "%QBPL1.1.40:SINT[12]", "%IBPL1.1.60:SINT[12]", "%IBPL1.1.72:SINT[4]",
                            "%IBPL1.1.110:SINT[8]", "%IBPL1.1.76:SINT[16]", "%IDPL1.1.NETTIME"));
    EXPECT_THAT(machine.logbookTexts(),
                IsSupersetOf({"Node:1, PDO mapping defined", "Node:1, Par:0x2031,0x0003 Offs:76(608) Len:30(240)"}));

    // The one send channel that is mapped keeps its place among the three.
    machine.drive().node().input()[110] = 0x5A;
    machine.runCycles(2);
    EXPECT_EQ(moduleOf(machine.axis("Second")).cyc_data[1].drive_to_drive.data[8], 0x5A);
}

TEST(PdoMapping, AChannelWithoutOutputsIsDisabledAndTheOtherComesUp)
{
    FrameLayout layout = basicLayout(2);
    layout[1].request = layout[1].userOutput = {};
    TestMachine machine{twoChannels(layout)};
    machine.boot();
    EXPECT_EQ(machine.axis("First").network.init, 1);
    EXPECT_EQ(machine.axis("First").message.error_count, 0);
    EXPECT_EQ(machine.axis("Second").message.shown.number, Error{32244});
    EXPECT_EQ(machine.submit(&machine.axis("Second"), ncCONTROLLER, ncSWITCH_ON), Status::channelDisabled);
}

TEST(PdoMapping, TheControlWordSwitchesItOff)
{
    FrameLayout layout = basicLayout(2);
    layout[0].monitor.length = 8;
    TestMachine machine{twoChannels(layout, "C00")};
    ASSERT_TRUE(machine.boot());
    EXPECT_THAT(objects(machine), Contains("%IBPL1.1.16:SINT[16]"));
    EXPECT_THAT(machine.logbookTexts(), Contains("Node:1, PDO mapping disabled"));
}

TEST(PdoMapping, AFailedQueryKeepsTheDriveFromStarting)
{
    TestMachine machine{twoChannels()};
    machine.network().failAction(pl::Action::getPdoInfo, 20999);
    EXPECT_FALSE(machine.boot());
    EXPECT_EQ(machine.axis("First").message.shown, (err_rec{ParId::none, Error{32243}, 20999}));
    EXPECT_THAT(machine.drive().log(), IsEmpty());
}

DataPoint safetyFrame(const char* channel, const char* name, u16 bytes, pl::Direction direction)
{
    return {.channel = std::string{"SL1.IF1.ST1."} + channel,
            .name = name,
            .node = 1,
            .bitOffset = 200 * 8,
            .bitLength = static_cast<u16>(bytes * 8),
            .direction = direction};
}

TEST(SafeMotion, TheChannelsShareACommonSafetyFrameAsFarAsItGoes)
{
    TestMachine machine{twoChannels()};
    machine.network().bus().addDataPoint(safetyFrame("SEKVOMOT1", "SekvoOUT", 19, pl::Direction::output));
    machine.network().bus().addDataPoint(safetyFrame("SEKVOMOT1", "SekvoIN", 53, pl::Direction::input));
    ASSERT_TRUE(machine.boot());
    EXPECT_THAT(objects(machine),
                IsSupersetOf({"%RBPL1.1.204:SINT[4]", "%IBPL1.1.204:SINT[10]", "%IBPL1.1.214:SINT[10]"}));

    const man::nc_mod& mod = moduleOf(machine.axis("First"));
    EXPECT_TRUE(mod.list->skv_found);
    EXPECT_STREQ(mod.cyc[1].safe_motion.channel_name, "SL1.IF1.ST1.SEKVOMOT1");
    EXPECT_EQ(mod.cyc[1].safe_motion.output.error, 20923);
    EXPECT_FALSE(mod.cyc[1].safe_motion.output.created);
}

TEST(SafeMotion, LengthAndDirectionDecideWhetherASafetyFrameIsUsable)
{
    using enum pl::Direction;
    const struct {
        const char* channel;
        const char* name;
        u16 bytes;
        pl::Direction direction;
        u16 error;
        u16 length;
    } cases[]{
        {"SS1", "SekvoIN", 27, input, 0, 8},          {"SS1", "SekvoIN", 31, input, 0, 9},
        {"SS1", "SekvoIN", 37, input, 0, 12},         {"SS1", "SekvoIN", 39, input, 10735},
        {"SS1", "SekvoIN", 10, input, 10735},         {"SS1", "SekvoIN", 27, output, 20953},
        {"SS1", "SekvoOUT", 19, crossTraffic, 0, 4},  {"SS1", "SekvoOUT", 21, output, 10735},
        {"SS1", "SekvoOUT", 19, input, 20953},        {"SS2", "SekvoOUT", 19, output, 20923},
        {"SEKVOMOT1", "SekvoOUT", 23, output, 10735}, {"SEKVOMOT1", "SekvoOUT", 3, output, 10735},
    };
    for (const auto& given : cases) {
        SCOPED_TRACE(Message() << given.channel << " " << given.name << " " << given.bytes);
        TestMachine machine{twoChannels()};
        machine.network().bus().addDataPoint(safetyFrame(given.channel, given.name, given.bytes, given.direction));
        machine.start();
        const man::safe_motion_area& area = moduleOf(machine.axis("First")).cyc[0].safe_motion;
        const man::safe_motion_block& block = given.name == std::string_view{"SekvoIN"} ? area.input : area.output;
        EXPECT_EQ(block.error, given.error);
        if (given.error == 0) {
            EXPECT_EQ(block.object.length, given.length);
        }
    }
}

class UserAreas : public Test {
protected:
    // `sub` reads as channel number, task class and two digits of length.
    Status ask(u16 type, u16 sub)
    {
        machine.start();
        Status status{};
        void* out = nullptr;
        machine.controller().call([&] { status = ncalloc(0x8001, 1, type, sub, &out); });
        area = static_cast<u8*>(out);
        return status;
    }

    TestMachine machine{twoChannels()};
    u8* area = nullptr;
};

TEST_F(UserAreas, AReservedAreaIsCreatedWithTheNetworkAndReachesTheFrame)
{
    ASSERT_EQ(ask(alloc::reservedUserOutput, 0x2206), Status::ok);
    u8* output = area;
    EXPECT_EQ(ask(alloc::userInput, 0x1104), Status::networkNotInitialised);
    ASSERT_TRUE(machine.boot());
    // The direction that was not asked for comes with the drive's full length.
    EXPECT_THAT(objects(machine), IsSupersetOf({"%QBPL1.1.44:SINT[6]", "%IBPL1.1.108:SINT[20]"}));

    output[5] = 0x77;
    machine.runCycles(10);
    EXPECT_EQ(machine.drive().node().output()[44 + 5], 0x77);
    EXPECT_EQ(ask(alloc::reservedUserOutput, 0x2206), Status::busy);
    EXPECT_EQ(ask(alloc::reservedUserOutput, 0x2106), Status::reservedDifferently);
}

TEST_F(UserAreas, OnceTheNetworkIsUpAnAreaIsCreatedAtOnceOrRefused)
{
    ASSERT_TRUE(machine.boot());
    EXPECT_EQ(ask(alloc::userInput, 0x4104), Status::noSuchObject);
    EXPECT_EQ(ask(alloc::userInput, 0x1404), Status::taskClassNotAllowed);
    EXPECT_EQ(ask(alloc::userInput, 0x3104), Status::channelDisabled);
    EXPECT_EQ(ask(alloc::userInput, 0x1100), Status::invalidLength);
    EXPECT_EQ(ask(alloc::userInput, 0x1115), Status::invalidLength);
    EXPECT_NE(area, nullptr);

    EXPECT_EQ(ask(alloc::userInput, 0x0014), Status::ok);
    EXPECT_EQ(objects(machine).back(), "%IBPL1.1.32:SINT[20]");
    EXPECT_EQ(ask(alloc::userInput, 0x0014), Status::busy);
    EXPECT_EQ(ask(alloc::reservedUserOutput, 0x1302), Status::ok);
    EXPECT_EQ(objects(machine).back(), "%QBPL1.1.12:SINT[2]");

    moduleOf(machine.axis("Second")).cyc_data[1].cyc_owner_mc = 1;
    EXPECT_EQ(ask(alloc::userOutput, 0x2104), Status::cyclicDataOwnedByLibrary);
}

} // namespace
} // namespace vrd7::host
