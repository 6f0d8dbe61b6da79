#include "host/kx/safety_logbook.h"
#include "shared/text.h"
#include "tests/support/manager_view.h"
#include "tests/support/test_machine.h"
#include "tests/support/traced_values.h"

namespace vrd7::host {
namespace {

using namespace testing;

constexpr u32 errorEvent = 0x1C400;
constexpr u8 safetyNode = 100; // its frames carry the safety data
constexpr u16 frameOffset = 200;

MachineDescription safeDrives(bool readLogbook = true)
{
    MachineDescription description{
        .drives = {{.node = 1, .axes = {{.name = "Single"}, {.name = "Virtual", .type = ncV_AXIS}}},
                   {.node = 12, .axes = {{.name = "A"}, {.name = "B", .channel = 1}, {.name = "C", .channel = 2}}}}};
    description.settings.readSafetyLogbook = readLogbook;
    description.controller.library = false;
    return description;
}

// Declares both directions of a safety channel, by the length of their payloads.
void addSafetyChannel(Machine& machine, u8 node, const std::string& channel, u16 outputBytes, u16 inputBytes)
{
    Bus& bus = machine.network().bus();
    if (bus.node(safetyNode) == nullptr)
        bus.addNode({.number = safetyNode});
    const auto add = [&](const char* name, u16 payload, pl::Direction direction) {
        bus.addDataPoint({.channel = "SL1.IF1.ST" + std::to_string(node) + "." + channel,
                          .name = name,
                          .node = safetyNode,
                          .bitOffset = frameOffset * 8,
                          .bitLength = static_cast<u16>((2 * payload + (payload > 8 ? 13 : 11)) * 8),
                          .direction = direction});
    };
    add("SekvoOUT", outputBytes, pl::Direction::output);
    add("SekvoIN", inputBytes, pl::Direction::input);
}

ByteVector errorData(u16 word, u32 info, u16 channel = 0)
{
    ByteVector data(21);
    ByteWriter writer{data};
    writer.skip(13);
    writer.write(word).write(channel).write(info);
    return data;
}

class SafetyLogbook : public Test {
protected:
    SafetyLogbook()
    {
        addSafetyChannel(machine, 1, "SS1", 3, 9);
        addSafetyChannel(machine, 12, "SEKVOMOT1", 8, 20); // nothing for "C"
        report("SL1.IF1.ST1.SS1:", 99);
        EXPECT_TRUE(machine.boot());
    }

    static void report(std::string_view source, u16 word, u32 info = 0, u16 channel = 0, u32 event = errorEvent)
    {
        appendToSafetyLogbook(event, source, errorData(word, info, channel));
    }

    // The names of the axes that have got an error since the last call.
    std::string receivers()
    {
        machine.runCycles(2);
        std::string names;
        for (const char* name : {"Single", "Virtual", "A", "B", "C"})
            for (std::size_t n = machine.takeErrors(machine.axis(name)).size(); n != 0; --n)
                names += name;
        return names;
    }

    std::vector<err_rec> records()
    {
        machine.runCycles(2);
        return machine.takeErrorRecords(machine.axis("Single"));
    }

    TestMachine machine{safeDrives()};
};

TEST_F(SafetyLogbook, AnEntryReachesTheAxisThatItNames)
{
    EXPECT_THAT(machine.controller().logbook(),
                Contains(LogEntry{10561, 1, kx::LogLevel::information, "Sekvo Logger StartIndex"}));
    EXPECT_EQ(receivers(), "") << "the entry from before the start";

    const struct {
        const char* source;
        const char* receivers;
        u16 channel = 0;
        u32 event = errorEvent;
    } cases[] = {
        {"SL1.IF1.ST1.SS1: text", "Single"},
        {"SL1.IF1.ST12.SS2:", "B", 1},
        {"SL1.IF1.ST012.SS003:", "C"},
        {"SL1.IF1.ST12.SEKVOMOT1:", "A", 1},
        {"SL1.IF1.ST12.SEKVOMOT1:", "AB", 0},
        {"SL1.IF1.ST12.SS0:", "AB"},
        {"SL1.IF1.ST12.SS1:", "A", 0, 0x1C4FF},
        {"SL1.IF1.ST12.SS1:", "A", 0, 0x1C801},
        {"SL1.IF1.ST12.SS1:", "", 0, 0x1C500},
        {"SL1.IF1.ST12.SS4:", ""},
        {"SL1.IF1.ST12.SEKVOMOT1:", "", 0x101},
        {"SL1.IF1.ST12.SS1", ""},
        {"SL1.IF1.ST12.SS:", ""},
        {"SL1.IF1.ST0012.SS1:", ""},
        {"SL1.IF1.ST257.SS1:", ""},
        {"SL1.IF10.ST1.SS1:", ""},
        {"", ""},
    };
    for (const auto& given : cases) {
        report(given.source, 7, 0, given.channel, given.event);
        EXPECT_EQ(receivers(), given.receivers) << given.source << " " << given.channel << " " << given.event;
    }
}

TEST_F(SafetyLogbook, TheNumberComesFromTheErrorWordOrTheTranslationTable)
{
    static const man::skv_error_translation table[] = {{0x050001, 200}, {0x050003, 201}, {0x060001, 202}};
    man::nc_list& list = objectOf(machine.axis("Single")).list();
    list.skv_log.translations = table;
    const std::tuple<u16, u32, u16> cases[] = {
        {0xC405, 0xABCD0001, 35200}, {0x0005, 2, 35005}, {0x0006, 1, 35202},
        {0xC4FF, 1, 35255},          {0xC505, 1, 35261}, {0xFFFF, 9, 35511},
    };
    for (const auto& [word, info, number] : cases) {
        report("SL1.IF1.ST1.SS1:", word, info);
        EXPECT_THAT(records(), ElementsAre(err_rec{ParId::none, Error{number}, info}));
    }
    EXPECT_THAT(tracedValues(TraceEvent::errorRecord), Contains(9u << 16 | 35511).Times(1));
}

TEST_F(SafetyLogbook, AnEntryThatCannotBeReadOrPointsOutsideIsSkipped)
{
    machine.controller().fail("_KxLogRead", {.times = 1});
    machine.controller().fail("RtkWriteFifo", {.times = 1});
    report("SL1.IF1.ST1.SS1:", 1);
    kx::LogbookInfo logbook{};
    ASSERT_EQ(_KxLogGetInfo("$safety", &logbook), kx::ok);
    const std::pair<u32, u32> places[] = {{21, 916}, {21, 0xFFFFFFF0}, {0xFFFFFFF0, 37}, {21, 915}};
    u16 word = 2;
    for (const auto& [offset, length] : places) {
        u8 entry[200]{};
        ByteWriter{entry}
            .write(kx::LogbookEntryHeader{.sourceOffset = offset, .sourceLength = length, .eventId = errorEvent})
            .append(errorData(word++, 0))
            .append(asBytes("SL1.IF1.ST1.SS1:"));
        ASSERT_EQ(_KxLogWrite(logbook.handle, entry, sizeof entry), kx::ok);
    }
    EXPECT_THAT(records(), ElementsAre(Field(&err_rec::number, Error{35005})));

    clearSafetyLogbook();
    report("SL1.IF1.ST1.SS1:", 6);
    EXPECT_THAT(records(), ElementsAre(Field(&err_rec::number, Error{35006})));
}

TEST(SafetyLogbookSetUp, NothingIsReadUnlessAllIsThere)
{
    const struct {
        bool asked = true;
        bool safeDrive = true;
        std::function<void(Controller&)> fault = [](Controller&) {};
        const char* logged = nullptr;
    } cases[] = {
        {.asked = false},
        {.safeDrive = false},
        {.fault = [](Controller& kx) { kx.hide("_KxLogWrite"); }, .logged = "KxLog function not available"},
        {.fault = [](Controller& kx) { kx.fail("_KxLogGetInfo", {.times = 1}); },
         .logged = "Error KxLogInfo(\"$safety\",...)"},
    };
    for (const auto& given : cases) {
        TestMachine machine{safeDrives(given.asked)};
        if (given.safeDrive)
            addSafetyChannel(machine, 1, "SS1", 3, 9);
        given.fault(machine.controller());
        ASSERT_TRUE(machine.boot());
        appendToSafetyLogbook(errorEvent, "SL1.IF1.ST1.SS1:", errorData(1, 0));
        machine.runCycles(5);
        EXPECT_THAT(machine.takeErrors(machine.axis("Single")), IsEmpty());
        if (given.logged != nullptr) {
            EXPECT_THAT(machine.logbookTexts(), Contains(given.logged));
        }
    }
}

class SafeMotionStatus : public Test {
protected:
    static constexpr u8 untouched = 0xEE;

    void boot(u16 ownOutput, u16 ownInput)
    {
        addSafetyChannel(machine, 1, "SS1", ownOutput, ownInput);
        addSafetyChannel(machine, 12, "SEKVOMOT1", 8, 20);
        ASSERT_TRUE(machine.boot());
        const u8 payload[] = {0x01, 0x80, 0x06, 0x10, 5, 6, 7, 8, 9, 0x81, 0x02, 0, 0, 0x40, 15, 16, 17, 18, 19, 20};
        const Bus& bus = machine.network().bus();
        copyBytes(bus.outputFrame(safetyNode).subspan(frameOffset + 4), payload);
        copyBytes(bus.inputFrame(safetyNode).subspan(frameOffset + 4), payload);
        machine.runCycles(2);
    }

    Status ask(void* handle, u16 request, void* into, u32 size)
    {
        return objectOf(machine.axis("Single")).p_action_rec->skv_action(handle, request, into, size);
    }

    Status read(const char* axis, u16 request, u32 size)
    {
        output.assign(size, untouched);
        return ask(&machine.axis(axis), request, output.data(), size);
    }

    // So many bytes with a 1 at the given places, and then the rest.
    static ByteVector bits(std::size_t count, std::vector<int> set, ByteVector rest = {})
    {
        ByteVector bytes(count);
        for (const int place : set)
            bytes[place] = 1;
        bytes.insert(bytes.end(), rest.begin(), rest.end());
        return bytes;
    }

    TestMachine machine{safeDrives()};
    ByteVector output;
};

TEST_F(SafeMotionStatus, BitFieldsComeAsBytes)
{
    boot(3, 10);
    const u8 no = untouched;
    const std::tuple<const char*, u16, ByteVector> cases[] = {
        {"Single", 2, bits(24, {0, 15, 17, 18})},
        {"Single", 3, bits(32, {0, 15, 17, 18, 24, 31}, {0x10, 5, no, no, 6, 7, 8, 9})},
        {"A", 4, bits(32, {0, 15, 17, 18, 28})},
        {"B", 5, bits(32, {1, 30}, {15, 16, 17, 18, 19, 20, no, no, no, no, no, no})},
    };
    for (const auto& [axis, request, expected] : cases) {
        EXPECT_EQ(read(axis, request, expected.size()), ncOK) << request;
        EXPECT_EQ(output, expected) << request;
    }
    ASSERT_EQ(read("B", 1, 4), ncOK);
    EXPECT_STREQ(load<Addr32<char>>(output).get(), "B");
}

TEST_F(SafeMotionStatus, TheShorterInputLacksTheLastBitField)
{
    boot(3, 9);
    const u8 no = untouched;
    ASSERT_EQ(read("Single", 3, 40), ncOK);
    EXPECT_EQ(output, bits(24, {0, 15, 17, 18}, {no, no, no, no, no, no, no, no, 0x10, 5, no, no, 6, 7, 8, 9}));
}

TEST_F(SafeMotionStatus, ARefusalSaysWhyAndWritesNothing)
{
    boot(4, 8);
    const std::tuple<const char*, u16, u32, u16> cases[] = {
        {"Single", 2, 24, 10735}, {"Single", 3, 40, 10735}, {"Single", 4, 32, 10736},
        {"A", 3, 40, 10736},      {"C", 5, 44, 20923},      {"Virtual", 2, 24, 10724},
        {"A", 6, 4, 10723},       {"A", 4, 33, 10732},      {"A", 1, 8, 10732},
    };
    for (const auto& [axis, request, size, status] : cases) {
        EXPECT_EQ(read(axis, request, size), Status{status}) << axis << " " << request;
        EXPECT_THAT(output, Each(untouched));
    }

    VRD7AXIS_typ unbound{.header = {.obj_type = ncAXIS}};
    EXPECT_EQ(ask(nullptr, 1, output.data(), 4), Status{10721});
    EXPECT_EQ(ask(&unbound, 1, nullptr, 4), Status{10729});
    EXPECT_EQ(ask(&unbound, 1, output.data(), 4), Status{10734});
    unbound.header.if_kind = InterfaceKind::powerlink;
    EXPECT_EQ(ask(&unbound, 1, output.data(), 4), Status{10731});

    machine.drive(12).unplug();
    machine.runCycles(500);
    EXPECT_EQ(read("A", 4, 32), Status{10733});
}

} // namespace
} // namespace vrd7::host
