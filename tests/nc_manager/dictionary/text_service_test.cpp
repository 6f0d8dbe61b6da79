// The message texts as another module gets them from the running manager.

#include "host/project/error_text_module.h"
#include "shared/message_text.h"
#include "shared/text.h"
#include "tests/support/manager_access.h"
#include "tests/support/test_machine.h"

namespace vrd7::host {
namespace {

// Calls the text function the way a foreign module does, by looking it up under its allocated
// name. Request and buffer are created through the controller, and the buffer holds two lines of
// 64 characters. The line count starts at 9, so that a call which fails to reset it is noticed.
class TextService : public testing::Test {
protected:
    static ModuleDescription translation(const std::string& name, u16 version = softwareVersion)
    {
        return errorTextModuleOf({.name = name, .version = version, .errors = {{Error::notHomed, {"In " + name, ""}}}});
    }

    void install(const ModuleDescription& module) { machine.controller().install(buildModuleImage(module)); }

    // Starts the machine first, and the start is when text modules are read, so a test must
    // install its modules before the first call. The result is meaningful only if the answer is
    // complete on return or a reason was written.
    std::string ask(u16 mode, std::string_view textModule = "")
    {
        machine.start();
        copyText(request.text_module, textModule);
        machine.controller().call(
            [&] { allocate(alloc::messageText).as<MessageTextFunction>()(&ncList(), &request, mode); });
        return buffer.data();
    }

    TestMachine machine;
    std::array<char, 128>& buffer = machine.controller().make<std::array<char, 128>>();
    msg_text_req& request = machine.controller().make(msg_text_req{.shown = {ParId::none, Error::notHomed, 37},
                                                                   .lines = 9,
                                                                   .format = messageText::terminatedLines,
                                                                   .columns = 64,
                                                                   .buffer_length = 128,
                                                                   .buffer = buffer.data()});
};

TEST_F(TextService, TheIdleTaskAnswersLater)
{
    machine.boot();
    machine.controller().callAs(1, [&] {
        allocate(alloc::messageText).as<MessageTextFunction>()(&ncList(), &request, 1);
        // Zero lines means that the answer is still pending. The caller has to wait for the count
        // to change before it reads the buffer.
        EXPECT_EQ(request.lines, 0);
    });
    machine.runCycles(2);
    EXPECT_EQ(request.lines, 2);
    EXPECT_EQ(request.status, 0);
    EXPECT_STREQ(buffer.data(), "The axis is not homed");
}

TEST_F(TextService, ARequestThatCannotBeServedEndsAtOnce)
{
    EXPECT_EQ(ask(2), "Invalid mode: 2");
    EXPECT_EQ(request.status, 3);
    // The idle task gets its requests through a FIFO. If that is full, the caller must learn it at
    // once, as no later answer would come.
    machine.controller().fail("RtkWriteFifo", {.status = kx::full});
    EXPECT_EQ(ask(messageText::inIdleTask), "NcIdleTask message error: 3007");
    EXPECT_EQ(request.status, 3);

    // One byte less than the 40 that a reason needs at least, so only the status can tell what is
    // wrong. The same holds for the missing buffer below.
    request.buffer_length = 39;
    ask(messageText::atOnce);
    EXPECT_EQ(request.status, 2);
    request.buffer = nullptr;
    ask(messageText::atOnce);
    EXPECT_EQ(request.status, 1);
    EXPECT_EQ(request.lines, 0);
}

TEST_F(TextService, EveryInstalledModuleIsKnownByItsNameEvenWhenRefused)
{
    // A module with another version is refused, yet stays listed under its name, so the request
    // gets the precise error and not just "does not exist".
    install(translation("Old", softwareVersion + 1));
    ModuleDescription marked = translation("Marked", 0x0100);
    // The last two bytes carry the software version, high byte first. They count here in place of
    // the module's own version 0x0100, which would not match.
    marked.ncDetails = {0, 0, 0, 0, 0, 0, softwareVersion >> 8, softwareVersion & 0xFF};
    install(marked);
    ModuleDescription partial = translation("Partial");
    // Only two of the four sections remain, so the info names section 3 as the first one missing.
    partial.sections.resize(2);
    install(partial);
    ModuleDescription foreign = translation("Foreign");
    // A module of another subtype is not taken for a text module at all and therefore is not known
    // by name either.
    foreign.ncSubtype = raw(HardwareId::cnc);
    install(foreign);
    install(translation("German"));

    EXPECT_EQ(ask(messageText::atOnce, "German"), "In German");
    EXPECT_EQ(ask(messageText::atOnce, "Marked"), "In Marked");
    EXPECT_EQ(ask(messageText::atOnce, "Old"), "Error Text init error: 32102 (Info: 0)");
    EXPECT_EQ(ask(messageText::atOnce, "Partial"), "Error Text init error: 32103 (Info: 3)");
    EXPECT_EQ(ask(messageText::atOnce, "Foreign"), "The Error Text table does not exist");
    EXPECT_EQ(ask(messageText::atOnce), "The axis is not homed");
}

TEST_F(TextService, NoMemoryForAModuleIsAStartUpError)
{
    // Start-up takes far fewer than ten blocks before it reads the modules.
    for (char letter = 'A'; letter <= 'J'; ++letter)
        install(translation({letter}));
    // Lets ten allocations pass and fails the next one. As start-up needs fewer than ten before
    // the modules and there are ten modules, the failure falls on one of them.
    machine.controller().fail("SM_malloc", {.after = 10, .times = 1, .status = kx::outOfMemory});
    machine.runCycles(2);
    EXPECT_EQ(machine.axis("Axis").message.shown, (err_rec{ParId::none, Error{32100}, kx::outOfMemory}));
    // After the failed start-up there is no idle task to hand the request to, and the answer says
    // so.
    EXPECT_EQ(ask(messageText::inIdleTask), "NcIdleTask ID zero: Text not possible");
}

} // namespace
} // namespace vrd7::host
