// Random programs keep the promises that every single block keeps. A failure is reported with its seed.
//
// VRD7_SEEDS=1000+500 runs 500 seeds from 1000 on in place of the fixed set. VRD7_SEEDS=4711 replays that seed, and
// prints the few of its events that bring the failure about, and how things stood then.
#include "tests/mc_library/faults/promises.h"
#include "tests/mc_library/faults/random_program.h"

#include <vrd7/move.h>

#include <algorithm>
#include <set>

namespace vrd7::host {
namespace {

using namespace std::chrono_literals;
using mc::isAnyOf;
using testing::PrintToString;

// The scenarios that can tell that their work is done wherever the axis stood and whatever other blocks do.
bool canBeJudgedInCompany(const Role& role)
{
    static const std::set<std::string_view> onAnyAxis = {
        "Power",         "Stop",        "StopVirtual",          "Halt",        "MoveVelocity",
        "JogVelocity",   "HomeDirect",  "HomeOnSwitch",         "HomeVirtual", "WriteParID",
        "TorqueControl", "InitParList", "ConfigPowerStageCheck"};
    static const std::set<std::string_view> onLinearAxes = {"MoveAbsolute", "MoveAbsoluteInPlaceOfAnother",
                                                            "JogLimitPosition"};
    return onAnyAxis.contains(role.scenario->name) ||
           (role.axis->kind == AxisKind::linear && onLinearAxes.contains(role.scenario->name));
}

bool isStop(const Role& role)
{
    return std::string_view{role.scenario->name}.starts_with("Stop");
}

// Blocks after whose end alone the recovery's MC_Stop can take the axis.
bool keepsStopOff(const Role& role)
{
    return isStop(role) || role.scenario->traits.refusesStop != nullptr;
}

struct Actor {
    Actor(McMachine& machine, const Role& played, std::string calledBy)
        : role{played},
          name{std::move(calledBy)},
          stage{machine, role.axis->name, role.master->name, role.taskClass},
          command{role.scenario->setUp(stage)},
          isJudged{canBeJudgedInCompany(role)},
          shown{command.outcome()}
    {
    }

    void expect(bool kept, const char* otherwise) const
    {
        if (!kept)
            throw BrokenPromise{name + " " + otherwise};
    }

    // The promises of every cycle.
    void watch()
    {
        const Outcome before = std::exchange(shown, command.outcome());
        if (shown == idle && !*command.trigger)
            wasWorkDone = false;
        else if (isJudged)
            wasWorkDone = wasWorkDone || command.isWorkDone();
        expect(shown != Outcome::contradictory, "has outputs that contradict each other");
        expect(shown != done || before == done || !isJudged || wasWorkDone, "reports work that was not done");
        if (isStop(role) && shown == done && wasJustCalled())
            expect(!stage.model.isMoving(), "is done, and the axis moves");
    }

    bool wasJustCalled() const
    {
        const Controller& controller = stage.machine.controller();
        return controller.now() % controller.cycleTime(role.taskClass) == 0us;
    }

    const Role& role;
    std::string name;
    Stage stage;
    Command command;
    bool isJudged;
    bool wasWorkDone = false;
    Outcome shown;
};

class Performance {
public:
    explicit Performance(const Program& program) : program_{program}, machine_{plantFor(program)}
    {
        for (const PlantAxis& axis : plantAxes)
            machine_.readyAxis(axis.name);
        // Only those that have something to do, which makes a shortened program quick.
        for (const Event& event : program.events)
            actor(event.role);
        actor(program.encore);
    }

    void run()
    {
        for (const Event& event : program_.events) {
            while (cycle_ < event.cycle)
                step();
            bringAbout(event);
        }
        calmDown();
        windUp();
        playEncore();
    }

    std::string situation()
    {
        std::ostringstream text;
        text << "In cycle " << cycle_ << ":\n";
        for (const auto& [role, actor] : actors_)
            text << "  " << actor.name << " shows " << PrintToString(actor.command.outcome()) << "\n";
        std::set<u8> nodes;
        for (const auto& [role, actor] : actors_)
            nodes.insert(actor.role.axis->node);
        for (const PlantAxis& axis : plantAxes) {
            const DriveAxis& model = machine_.driveAxis(axis.name);
            text << "  " << axis.name << " is in state " << PrintToString(stateOf(machine_.axis(axis.name))) << " at "
                 << model.position() << " with speed " << model.speed() << " and the record "
                 << PrintToString(machine_.axis(axis.name).message.shown) << "\n";
        }
        for (const u8 node : nodes)
            text << "Drive " << +node << ":\n" << machine_.drive(node).logText(12);
        return text.str();
    }

private:
    static constexpr u32 patience = 5000; // cycles; enough to come back from wherever an axis has run

    // The cycles in which the slow task and a drive learn of each other.
    u32 latency()
    {
        const Controller& controller = machine_.controller();
        return 15 + static_cast<u32>(2 * controller.cycleTime(program_.slowClass) / controller.cycleTime(1));
    }

    Actor& actor(u32 role)
    {
        return actors_.try_emplace(role, machine_, program_.roles[role], nameOf(program_, role)).first->second;
    }

    void step()
    {
        // For the probes and the moves that stop behind a trigger.
        if (cycle_ % 4 == 0) {
            for (const DriveDescription& drive : machine_.description().drives)
                machine_.drive(drive.node).setInput(StatusBit::trigger1, cycle_ % 8 == 0);
        }
        machine_.runCycles(1);
        ++cycle_;
        for (auto& [role, actor] : actors_)
            actor.watch();
    }

    void steps(u32 count)
    {
        for (u32 cycle = 0; cycle < count; ++cycle)
            step();
    }

    bool stepUntil(const std::function<bool()>& reached)
    {
        for (u32 cycle = 0; cycle < patience && !reached(); ++cycle)
            step();
        return reached();
    }

    void bringAbout(const Event& event)
    {
        Actor& subject = actors_.at(event.role);
        Drive& drive = subject.stage.drive;
        switch (event.kind) {
        case Event::rise:
        case Event::fall: *subject.command.trigger = event.kind == Event::rise; break;
        case Event::driveFault: subject.stage.model.raiseFault(); break;
        case Event::refusal: drive.refuse(Requests::nth(event.request)); break;
        case Event::slowAnswer: drive.delay(Requests::nth(event.request), 14ms); break;
        case Event::unplug: drive.unplug(); break;
        case Event::plugIn: drive.plugIn(); break;
        case Event::restart: drive.powerCycle(); break;
        }
    }

    // The drives behave and the triggers stay as they are: every block gets to its end, or to a state that lasts.
    void calmDown()
    {
        steps(latency());
        for (const DriveDescription& drive : machine_.description().drives) {
            machine_.drive(drive.node).behave();
            machine_.drive(drive.node).plugIn();
        }
        steps(latency());
        for (const PlantAxis& axis : plantAxes)
            promise(stepUntil([&] { return machine_.axis(axis.name).network.init != 0; }), "a drive does not return");
        for (const auto& [role, actor] : actors_) {
            // A drive that has come back is initialised only when its errors have been acknowledged, and blocks wait
            // for that.
            if (isInitialised(actor.stage) && !mayWait(actor.role))
                expectEnd(actor);
        }
        checkStates();
    }

    static bool isInitialised(const Stage& stage)
    {
        return recordOf(stage.axis)->init_done && recordOf(stage.master)->init_done;
    }

    bool mayWait(const Role& role) const
    {
        return role.scenario->traits.waitsAfterRefusal != nullptr && has(Event::refusal, *role.axis);
    }

    bool has(Event::Kind kind, const PlantAxis& axis) const
    {
        return std::ranges::any_of(program_.events, [&](const Event& event) {
            return event.kind == kind && program_.roles[event.role].axis->node == axis.node;
        });
    }

    void expectEnd(const Actor& actor)
    {
        if (!actor.role.scenario->traits.lasts) {
            actor.expect(stepUntil([&actor] { return actor.shown != busy; }), "stays busy");
        } else if (actor.isJudged && *actor.command.trigger && !casts("SetOverride")) {
            const auto isSettled = [&actor] { return !isAnyOf(actor.shown, busy, done) || actor.command.isWorkDone(); };
            actor.expect(stepUntil(isSettled), "stays busy, and its work is not in force");
        }
    }

    bool casts(std::string_view scenario) const
    {
        return std::ranges::any_of(actors_,
                                   [&](const auto& entry) { return entry.second.role.scenario->name == scenario; });
    }

    void checkStates()
    {
        steps(latency());
        for (const PlantAxis& described : plantAxes) {
            // The model of a drive without its cable moves on, which a real one does not.
            if (has(Event::unplug, described))
                continue;
            VRD7AXIS_typ& axis = machine_.axis(described.name);
            const DriveAxis& model = machine_.driveAxis(described.name);
            const auto isTrue = [&] {
                return isStateTrue(axis, model) || isHeldByStop(described) ||
                       (waitsForEvents(described) && awaitsEvent(model));
            };
            promise(stepUntil(isTrue), std::string{described.name} + " is in a state that is not what its drive does");
        }
    }

    // A block that waits for events holds the axis in the state of the movement that the drive starts at the next.
    bool waitsForEvents(const PlantAxis& axis) const
    {
        return std::ranges::any_of(actors_, [&axis](const auto& entry) {
            const Role& role = entry.second.role;
            return role.axis == &axis && role.scenario->traits.waitsForEvents != nullptr &&
                   showsWaitForEvents(entry.second.shown);
        });
    }

    bool isHeldByStop(const PlantAxis& axis) const
    {
        return std::ranges::any_of(actors_, [&axis](const auto& entry) {
            const Actor& actor = entry.second;
            return actor.role.axis == &axis && isStop(actor.role) && actor.shown == done;
        });
    }

    // Without triggers, and with the axes stopped, nothing is left of the program.
    void windUp()
    {
        for (auto& [role, actor] : actors_) {
            if (actor.command.trigger != &machine_.power(actor.stage.axis).Enable)
                *actor.command.trigger = false;
        }
        steps(latency());
        checkStates();
        // Blocks that have waited for an initialisation begin their work only now.
        for (const PlantAxis& described : plantAxes) {
            VRD7AXIS_typ& axis = machine_.axis(described.name);
            if (!recordOf(axis)->init_done) {
                machine_.reset(axis);
                promise(stepUntil([&axis] { return recordOf(axis)->init_done; }), "an axis is not initialised again");
                steps(latency());
            }
        }
        // A stop whose Execute has fallen while it waited for the drive takes the axis only now, and holds it until
        // the axis stands and its next call: the stop of the recovery would be refused meanwhile, as a second stop is.
        // So it is while a block that keeps MC_Stop off its axis gives the drive back, which may take it a list or two.
        stepUntil([&] {
            return std::ranges::none_of(actors_, [](const auto& entry) {
                return keepsStopOff(entry.second.role) && entry.second.shown != idle;
            });
        });
        for (const PlantAxis& axis : plantAxes)
            recover(machine_, axis.name);
        for (auto& [role, actor] : actors_)
            actor.isJudged = false; // they have not been watched meanwhile
        // A block whose Execute has fallen still finishes its work, which may take a slow task a few calls.
        const auto isPower = [this](const Actor& actor) {
            return actor.command.trigger == &machine_.power(actor.stage.axis).Enable;
        };
        stepUntil([&] {
            return std::ranges::all_of(
                actors_, [&](const auto& entry) { return isPower(entry.second) || entry.second.shown == idle; });
        });
        for (const auto& [role, actor] : actors_) {
            if (!isPower(actor))
                actor.expect(actor.shown == idle, "is not idle after the axis has been stopped");
        }
        for (const PlantAxis& axis : plantAxes)
            checkNoLockIsHeld(machine_, axis.name);
    }

    // Shows what the program has left wrong in the library's picture of the drives.
    void playEncore()
    {
        Actor& star = actors_.at(program_.encore);
        for (const PlantAxis& described : plantAxes) {
            VRD7AXIS_typ& axis = machine_.axis(described.name);
            expectDone(machine_, "MC_SetOverride", MC_SetOverride, {&axis, 1, 1});
            expectDone(machine_, "a move", MC_MoveAdditive, {&axis, 1, 100, 1e4, 1e4});
            promise(machine_.driveAxis(described.name).position() == 10, "a move ends at the wrong place");
            expectDone(machine_, "MC_Home", MC_Home, {.Axis = &axis, .HomingMode = HomingMode::direct});
        }
        if (!isAsInItsScenario(star.role))
            return;
        star.stage.drive.setInput(StatusBit::trigger1, false);
        machine_.runCycles(latency());
        star.command.prepare();
        star.stage.drive.clearLog();
        *star.command.trigger = star.isJudged = true;
        star.wasWorkDone = false;
        for (u32 cycle = 0; cycle < patience && isAnyOf(star.shown, idle, busy); ++cycle) {
            star.command.stimulate();
            machine_.runCycles(1);
            star.watch();
        }
        star.expect(star.shown == done, "does not do its work when all is over");
    }

    bool isAsInItsScenario(const Role& role) const
    {
        const bool hasItsMaster = !role.scenario->traits.hasMaster ||
                                  (role.master->kind == AxisKind::linear && role.master->node != role.axis->node);
        // The master is soon past the positions at which these start.
        const bool needsHaste = isAnyOf(std::string_view{role.scenario->name}, "CamIn", "GearInPos");
        const bool isQuick = role.taskClass <= 2 && program_.road != ListRoad::ncTask;
        // A move that an event starts and that ends between two calls of the block goes unseen, since the drive's start
        // is armed again at its end: in the slowest task class the block has no move to show Done for.
        const bool seesItsMoves =
            std::string_view{role.scenario->name} != "QvEventMoveAbsoluteAgain" || role.taskClass <= 3;
        const bool hasItsDrive = role.axis->hasVirtualEncoder == role.scenario->traits.hasVirtualEncoder &&
                                 (role.axis->metersPower || !role.scenario->traits.metersPower);
        return role.axis->kind == role.scenario->traits.axis && hasItsMaster && hasItsDrive && !casts("InitModPos") &&
               (isQuick || !needsHaste) && seesItsMoves;
    }

    const Program& program_;
    McMachine machine_;
    std::map<u32, Actor> actors_; // by their roles
    u32 cycle_ = 0;
};

struct Finding {
    std::string what;
    std::string situation;
};

std::optional<Finding> perform(const Program& program)
{
    Performance performance{program};
    try {
        performance.run();
        return std::nullopt;
    } catch (const std::runtime_error& broken) {
        return Finding{broken.what(), performance.situation()};
    }
}

// Leaves out ever smaller runs of events, for as long as the same promise is broken.
void shorten(Program& program, Finding& finding)
{
    for (std::size_t run = program.events.size() / 2; run > 0; run /= 2) {
        for (std::size_t end = program.events.size(); end >= run;) {
            Program shorter = program;
            shorter.events.erase(shorter.events.begin() + (end - run), shorter.events.begin() + end);
            if (const std::optional<Finding> again = perform(shorter); again && again->what == finding.what) {
                program = shorter;
                finding = *again;
            }
            end -= run;
        }
    }
}

struct Seeds {
    u32 first = 0;
    u32 count = 1;
};

// A sanitizer makes a program some five times slower: it takes the first third of each part.
#ifdef __SANITIZE_ADDRESS__
constexpr u32 shareOfEachPart = 3;
#else
constexpr u32 shareOfEachPart = 1;
#endif

std::vector<Seeds> chosenSeeds()
{
    if (const char* text = getenv("VRD7_SEEDS")) {
        Seeds seeds;
        sscanf(text, "%u+%u", &seeds.first, &seeds.count);
        return {seeds};
    }
    // The first seeds, cut into parts of a few seconds, which ctest can take side by side. Others run on demand.
    constexpr Seeds runs[] = {{0, 5540}};
    constexpr u32 partSize = 450;
    std::vector<Seeds> parts;
    for (const auto& [first, count] : runs) {
        for (u32 begun = 0; begun < count; begun += partSize)
            parts.push_back({first + begun, std::min(partSize, count - begun) / shareOfEachPart});
    }
    return parts;
}

using RandomPrograms = testing::TestWithParam<Seeds>;

TEST_P(RandomPrograms, KeepThePromises)
{
    const auto [first, count] = GetParam();
    std::ostringstream report;
    for (u32 seed = first; seed < first + count; ++seed) {
        // For a sanitizer or a signal, which leave no time for a report.
        std::cout << "seed " << seed << '\r' << std::flush;
        Program program = randomProgram(seed);
        std::optional<Finding> finding = perform(program);
        if (!finding)
            continue;
        report << "VRD7_SEEDS=" << seed << ": " << finding->what << "\n";
        if (count == 1) {
            shorten(program, *finding);
            report << toString(program) << finding->situation;
        }
    }
    EXPECT_TRUE(report.str().empty()) << report.str();
}

INSTANTIATE_TEST_SUITE_P(, RandomPrograms, testing::ValuesIn(chosenSeeds()),
                         [](const auto& seeds) { return "From" + std::to_string(seeds.param.first); });

// What random programs have found, kept apart from the seeds, whose meaning changes with the table of scenarios.
TEST(TwoBlocks, KeepThePromisesHoweverCloselyOneFollowsTheOther)
{
    struct Pair {
        const char* first;
        const char* second;
        u32 secondClass = 1;
        u32 start = 0;
    };
    constexpr Pair pairs[] = {{"MoveVelocity", "HomeDirect"},
                              {"GearIn", "HomeDirect"},
                              {"MoveAbsolute", "MoveAdditive", 4, 20},
                              {"GearInPos", "MoveAbsolute", 1, 55}}; // too late for the master, so it stops the slave
    const PlantAxis* const axis = &plantAxes[0];
    const PlantAxis* const master = &plantAxes[3];
    for (const auto& [first, second, secondClass, start] : pairs) {
        for (u32 delay = 0; delay < 60; ++delay) {
            const u32 firstAt = secondClass == 1 ? start : start + delay;
            const Program program{
                .road = ListRoad::roundTrips,
                .slowClass = secondClass,
                .roles = {{&scenarioNamed("MoveVelocity"), master, master, 1},
                          {&scenarioNamed(first), axis, master, 1},
                          {&scenarioNamed(second), axis, axis, secondClass}},
                .events = {{0, Event::rise, 0}, {firstAt, Event::rise, 1}, {start + delay, Event::rise, 2}},
                .encore = 2};
            if (const std::optional<Finding> finding = perform(program)) {
                ADD_FAILURE() << finding->what << "\n" << toString(program) << finding->situation;
                break;
            }
        }
    }
}

// Work done where an earlier block has left the axis or its drive otherwise than the block's scenario begins.
TEST(RandomProgram, KnowsWorkDoneWhereAnotherBlockHasLeftItsTraces)
{
    const PlantAxis* const linear = &plantAxes[0];
    const PlantAxis* const feeder = &plantAxes[3];
    const Program programs[] = {
        // The coupling keeps the first receive channel, and the data point arrives on the second.
        {.road = ListRoad::microsecondTask,
         .slowClass = 2,
         .roles = {{&scenarioNamed("GearIn"), linear, feeder, 1},
                   {&scenarioNamed("InitReceiveNetworkData"), linear, linear, 1}},
         .events = {{0, Event::rise, 0}},
         .encore = 1},
        // A data point takes the first receive channel, and the encoder's position arrives on the second.
        {.road = ListRoad::microsecondTask,
         .slowClass = 2,
         .roles = {{&scenarioNamed("InitReceiveNetworkData"), feeder, feeder, 1},
                   {&scenarioNamed("InitReceiveNetworkEnc"), feeder, feeder, 2}},
         .events = {{0, Event::rise, 0}},
         .encore = 1},
        // A period given to a linear axis that has run beyond it: the move ends in the axis' second period.
        {.road = ListRoad::microsecondTask,
         .slowClass = 2,
         .roles = {{&scenarioNamed("InitModPos"), feeder, feeder, 1},
                   {&scenarioNamed("MoveVelocity"), feeder, feeder, 2},
                   {&scenarioNamed("MoveAbsolute"), feeder, feeder, 1}},
         .events = {{4, Event::rise, 0}, {34, Event::rise, 1}, {201, Event::rise, 2}},
         .encore = 2},
        // A period given to a linear axis binds the jog's limits to the period in which the block is enabled again,
        // which begins a period behind the limit where the first jog has left the axis.
        {.road = ListRoad::ncTask,
         .slowClass = 4,
         .roles = {{&scenarioNamed("InitModPos"), linear, linear, 1},
                   {&scenarioNamed("JogLimitPosition"), linear, linear, 1}},
         .events = {{0, Event::rise, 0}, {15, Event::rise, 1}, {63, Event::fall, 1}, {71, Event::rise, 1}},
         .encore = 1},
        // The first entry of the cam table has a cam from memory, and the selected cam goes into the second.
        {.road = ListRoad::microsecondTask,
         .slowClass = 2,
         .roles = {{&scenarioNamed("DownloadCamProfileData"), feeder, feeder, 2},
                   {&scenarioNamed("CamTableSelect"), feeder, feeder, 1}},
         .events = {{28, Event::rise, 0}},
         .encore = 1},
        // A phase shift stays on the slave's automat, and a later coupling of the same kind, which keeps the automat's
        // data, follows the master shifted by it.
        {.road = ListRoad::microsecondTask,
         .slowClass = 2,
         .roles = {{&scenarioNamed("GearInPos"), linear, feeder, 2},
                   {&scenarioNamed("PLCopenPhasing"), linear, feeder, 2},
                   {&scenarioNamed("GearInPos"), linear, feeder, 2}},
         .events = {{19, Event::rise, 0}, {120, Event::rise, 1}},
         .encore = 2},
    };
    for (const Program& program : programs) {
        if (const std::optional<Finding> finding = perform(program))
            ADD_FAILURE() << finding->what << "\n" << toString(program) << finding->situation;
    }
}

// An edge of Execute during a run starts another run when the first has ended, and that one goes on after Execute has
// fallen: the axis is to be switched on only when it is over.
TEST(RandomProgram, PowersAnAxisOnlyWhenItsSetupRunIsOver)
{
    const PlantAxis* const linear = &plantAxes[0];
    const Program program{.road = ListRoad::ncTask,
                          .slowClass = 2,
                          .roles = {{&scenarioNamed("Power"), linear, linear, 1},
                                    {&scenarioNamed("SetupMotorPhasing"), linear, linear, 1}},
                          .events = {{11, Event::fall, 0},
                                     {23, Event::rise, 1},
                                     {116, Event::unplug, 0},
                                     {120, Event::plugIn, 0},
                                     {146, Event::fall, 1},
                                     {149, Event::rise, 1}},
                          .encore = 1};
    if (const std::optional<Finding> finding = perform(program))
        ADD_FAILURE() << finding->what << "\n" << toString(program) << finding->situation;
}

// The drive carries out the start of a virtual axis late, after its own stop after a fault, which has ended by then:
// the axis must not go on moving after the reset.
TEST(RandomProgram, StopsAStartThatTheDriveCarriesOutAfterItsStopAfterAFault)
{
    const PlantAxis* const virtualAxis = &plantAxes[1];
    constexpr u32 startRequest = 6; // behind the speed and the four ramps
    for (u32 faultAt = 0; faultAt < 20; ++faultAt) {
        const Program program{.road = ListRoad::roundTrips,
                              .slowClass = 2,
                              .roles = {{&scenarioNamed("MoveVelocity"), virtualAxis, virtualAxis, 1},
                                        {&scenarioNamed("Reset"), virtualAxis, virtualAxis, 1}},
                              .events = {{0, Event::slowAnswer, 0, startRequest},
                                         {0, Event::rise, 0},
                                         {faultAt, Event::driveFault, 0},
                                         {faultAt + 8, Event::rise, 1}},
                              .encore = 0};
        if (const std::optional<Finding> finding = perform(program)) {
            ADD_FAILURE() << finding->what << "\n" << toString(program) << finding->situation;
            break;
        }
    }
}

// A drive initialised anew drops the parameter write of a slow block, and the axis' own initialisation then writes and
// is answered through the same fields before the block looks again.
TEST(RandomProgram, KnowsThatAParameterWriteWasDroppedByANetworkInitialisation)
{
    const PlantAxis* const linear = &plantAxes[0];
    const PlantAxis* const virtualAxis = &plantAxes[1];
    const Program program{.road = ListRoad::ncTask,
                          .slowClass = 4,
                          .roles = {{&scenarioNamed("WriteParID"), virtualAxis, virtualAxis, 4},
                                    {&scenarioNamed("NetworkInit"), linear, linear, 4}},
                          .events = {{4, Event::rise, 0}, {13, Event::rise, 1}},
                          .encore = 0};
    if (const std::optional<Finding> finding = perform(program))
        ADD_FAILURE() << finding->what << "\n" << toString(program) << finding->situation;
}

// The drive restarts as the network comes back after a network initialisation, and before the axis learns of it, the
// block without Enable switches off the controller that the axis still reports; Enable may rise meanwhile.
TEST(RandomProgram, ShowsNoPowerFromASwitchOffOfADriveThatHasRestarted)
{
    const PlantAxis* const linear = &plantAxes[0];
    const PlantAxis* const rotary = &plantAxes[2];
    const PlantAxis* const feeder = &plantAxes[3];
    for (const u32 rise : {0U, 25U}) {
        Program program{.road = ListRoad::microsecondTask,
                        .slowClass = 2,
                        .roles = {{&scenarioNamed("HomeDirect"), linear, linear, 2},
                                  {&scenarioNamed("Power"), rotary, rotary, 1},
                                  {&scenarioNamed("Reset"), rotary, rotary, 2},
                                  {&scenarioNamed("HomeDirect"), rotary, rotary, 1},
                                  {&scenarioNamed("Stop"), rotary, rotary, 2},
                                  {&scenarioNamed("NetworkInit"), rotary, rotary, 2},
                                  {&scenarioNamed("Stop"), feeder, feeder, 2},
                                  {&scenarioNamed("MoveAbsoluteTriggStop"), rotary, rotary, 1}},
                        .events = {{0, Event::fall, 0},
                                   {5, Event::rise, 5},
                                   {15, Event::fall, 1},
                                   {17, Event::rise, 6},
                                   {20, Event::restart, 1},
                                   {30, Event::rise, 3},
                                   {33, Event::rise, 4},
                                   {46, Event::rise, 2}},
                        .encore = 7};
        if (rise != 0)
            program.events.insert(program.events.begin() + 5, {rise, Event::rise, 1});
        if (const std::optional<Finding> finding = perform(program))
            ADD_FAILURE() << finding->what << "\n" << toString(program) << finding->situation;
    }
}

// A second block that commands the automat is switched off before it has taken its start, and halts the automat that
// the first one started: the first has done its work, and stays valid without a run.
TEST(RandomProgram, KnowsTheAutomatStartDoneThatAnotherCommandingBlockHasHalted)
{
    const PlantAxis* const feeder = &plantAxes[3];
    for (u32 fall = 1; fall < 40; ++fall) {
        const Program program{.road = ListRoad::roundTrips,
                              .slowClass = 2,
                              .roles = {{&scenarioNamed("AutCommand"), feeder, feeder, 1},
                                        {&scenarioNamed("AutCommand"), feeder, feeder, 2}},
                              .events = {{1, Event::rise, 0}, {146, Event::rise, 1}, {146 + fall, Event::fall, 1}},
                              .encore = 0};
        if (const std::optional<Finding> finding = perform(program)) {
            ADD_FAILURE() << finding->what << "\n" << toString(program) << finding->situation;
            break;
        }
    }
}

// A second coupling of the same kind first ends the automat's run, and the drive then refuses a later entry of its
// list: the first coupling is over, and neither block may go on showing it.
TEST(RandomProgram, EndsTheCouplingThatASecondOneHasEndedBeforeItsListFailed)
{
    struct Case {
        const char* coupling;
        const PlantAxis* firstMaster;
        ListRoad road;
        u32 taskClass;
    };
    const PlantAxis* const slave = &plantAxes[0];
    const PlantAxis* const secondMaster = &plantAxes[2];
    const Case cases[] = {{"GearInPos", &plantAxes[3], ListRoad::microsecondTask, 1},
                          {"GearIn", &plantAxes[1], ListRoad::ncTask, 2},
                          {"CamIn", &plantAxes[3], ListRoad::microsecondTask, 1}};
    const auto performs = [&](const Case& is, u32 second, u32 request) {
        const Program program{.road = is.road,
                              .slowClass = 2,
                              .roles = {{&scenarioNamed(is.coupling), slave, is.firstMaster, is.taskClass},
                                        {&scenarioNamed(is.coupling), slave, secondMaster, is.taskClass},
                                        {&scenarioNamed("MoveVelocity"), is.firstMaster, is.firstMaster, 1}},
                              .events = {{0, Event::rise, 2},
                                         {4, Event::rise, 0},
                                         {second, Event::rise, 1},
                                         {second + 1, Event::refusal, 1, request}},
                              .encore = 1};
        const std::optional<Finding> finding = perform(program);
        if (finding)
            ADD_FAILURE() << is.coupling << ": " << finding->what << "\n" << toString(program) << finding->situation;
        return !finding;
    };
    for (const Case& is : cases) {
        bool kept = true;
        for (u32 second = 47; kept && second < 150; second += 47) {
            for (u32 request = 1; kept && request < 16; ++request)
                kept = performs(is, second, request);
        }
    }
}

// The master's drive restarts or is lost while a coupling takes over a slave that runs at a velocity: the slave is the
// coupling's, and stops, whichever list the coupling has under way.
TEST(RandomProgram, StopsTheSlaveOfACouplingWhoseMasterIsLostWhileItStarts)
{
    const PlantAxis* const slave = &plantAxes[0];
    const PlantAxis* const master = &plantAxes[3];
    const auto performs = [&](const char* coupling, Event::Kind loss, u32 lostAt) {
        const Program program{.road = ListRoad::microsecondTask,
                              .slowClass = 3,
                              .roles = {{&scenarioNamed("MoveVelocity"), slave, slave, 3},
                                        {&scenarioNamed(coupling), slave, master, 3},
                                        {&scenarioNamed("Reset"), master, master, 1}},
                              .events = {{9, Event::rise, 0},
                                         {45, Event::rise, 1},
                                         {lostAt, loss, 2},
                                         {lostAt + 10, Event::plugIn, 2},
                                         {lostAt + 35, Event::rise, 2}},
                              .encore = 0};
        const std::optional<Finding> finding = perform(program);
        if (finding)
            ADD_FAILURE() << coupling << ": " << finding->what << "\n" << toString(program) << finding->situation;
        return !finding;
    };
    for (const char* coupling : {"CamIn", "GearIn", "GearInPos", "QvGearIn"}) {
        for (const Event::Kind loss : {Event::restart, Event::unplug}) {
            for (u32 lostAt = 46; lostAt < 130 && performs(coupling, loss, lostAt);)
                lostAt += 4;
        }
    }
}

// Another coupling claims the slave while the drive takes MC_QV_GearIn's program, and fails: the gear that the program
// starts is MC_QV_GearIn's all the same, and it ends it when Execute falls.
TEST(RandomProgram, EndsAGearThatAFailedClaimHasComeBetween)
{
    const PlantAxis* const virtualAxis = &plantAxes[1];
    const PlantAxis* const rotary = &plantAxes[2];
    const PlantAxis* const feeder = &plantAxes[3];
    const auto performs = [&](const char* other, u32 claimAt) {
        const Program program{.road = ListRoad::microsecondTask,
                              .slowClass = 2,
                              .roles = {{&scenarioNamed("QvGearIn"), rotary, virtualAxis, 1},
                                        {&scenarioNamed(other), rotary, feeder, 1},
                                        {&scenarioNamed("MoveVelocity"), virtualAxis, virtualAxis, 1}},
                              .events = {{88, Event::rise, 0},
                                         {claimAt, Event::rise, 1},
                                         {160, Event::rise, 2},
                                         {claimAt + 10, Event::fall, 1},
                                         {claimAt + 12, Event::rise, 1}},
                              .encore = 0};
        const std::optional<Finding> finding = perform(program);
        if (finding)
            ADD_FAILURE() << other << ": " << finding->what << "\n" << toString(program) << finding->situation;
        return !finding;
    };
    for (const char* other : {"CamIn", "GearInPos"}) {
        for (u32 claimAt = 90; claimAt < 180 && performs(other, claimAt);)
            claimAt += 5;
    }
}

// The axis is switched on and homed while the NC manager takes up a setup run that has only just been started: the run
// is cut short, and the setup block must not take the axis from the homing.
TEST(RandomProgram, LeavesAnAxisThatIsSwitchedOnToItsHomingWhileASetupRunIsTakenUp)
{
    const PlantAxis* const rotary = &plantAxes[2];
    const PlantAxis* const feeder = &plantAxes[3];
    const Program program{.road = ListRoad::microsecondTask,
                          .slowClass = 3,
                          .roles = {{&scenarioNamed("Power"), rotary, rotary, 1},
                                    {&scenarioNamed("Reset"), rotary, rotary, 1},
                                    {&scenarioNamed("Stop"), rotary, rotary, 1},
                                    {&scenarioNamed("ParTrace"), rotary, rotary, 3},
                                    {&scenarioNamed("SetupInductionMotor"), rotary, rotary, 3},
                                    {&scenarioNamed("GearIn"), rotary, feeder, 3},
                                    {&scenarioNamed("CamIn"), rotary, feeder, 1}},
                          .events = {{0, Event::rise, 3},
                                     {16, Event::rise, 5},
                                     {102, Event::fall, 0},
                                     {102, Event::unplug, 0},
                                     {106, Event::plugIn, 0},
                                     {110, Event::fall, 0},
                                     {110, Event::rise, 4},
                                     {117, Event::fall, 2},
                                     {130, Event::rise, 1},
                                     {142, Event::rise, 0},
                                     {157, Event::fall, 4},
                                     {163, Event::rise, 4}},
                          .encore = 6};
    if (const std::optional<Finding> finding = perform(program))
        ADD_FAILURE() << finding->what << "\n" << toString(program) << finding->situation;
}

// The same while the slave follows a running master: the slave ramps down after the end of the run, and the first
// gear must see that its automat has ended.
TEST(RandomProgram, EndsAGearWhoseRunASecondOneHasEndedWhileTheSlaveMoves)
{
    const PlantAxis* const linear = &plantAxes[0];
    const PlantAxis* const virtualAxis = &plantAxes[1];
    const PlantAxis* const rotary = &plantAxes[2];
    const Program program{.road = ListRoad::roundTrips,
                          .slowClass = 3,
                          .roles = {{&scenarioNamed("MoveVelocity"), virtualAxis, virtualAxis, 3},
                                    {&scenarioNamed("GearIn"), rotary, virtualAxis, 3},
                                    {&scenarioNamed("GearIn"), rotary, linear, 1},
                                    {&scenarioNamed("GearInOnTheFly"), rotary, virtualAxis, 1},
                                    {&scenarioNamed("Stop"), rotary, rotary, 1},
                                    {&scenarioNamed("GearOut"), rotary, virtualAxis, 3}},
                          .events = {{2, Event::rise, 3},
                                     {4, Event::rise, 0},
                                     {126, Event::rise, 4},
                                     {132, Event::refusal, 2, 9},
                                     {134, Event::fall, 4},
                                     {139, Event::rise, 1},
                                     {159, Event::rise, 2}},
                          .encore = 5};
    if (const std::optional<Finding> finding = perform(program))
        ADD_FAILURE() << finding->what << "\n" << toString(program) << finding->situation;
}

// The program ends while MC_QV_VelocityControl sets the drive up: its Enable falls, the block finishes the list under
// way and restores the drive's settings, and MC_Stop is refused for as long as it has the axis. The recovery begins
// when it has ended, wherever in the set-up the end of the program has found it.
TEST(RandomProgram, RecoversAnAxisOnlyOnceItsVelocityControlHasGivenTheDriveBack)
{
    const PlantAxis* const linear = &plantAxes[0];
    const PlantAxis* const rotary = &plantAxes[2];
    for (u32 programEnd = 0; programEnd < 80; ++programEnd) {
        const Program program{.road = ListRoad::ncTask,
                              .slowClass = 2,
                              .roles = {{&scenarioNamed("QvVelocityControl"), linear, linear, 2},
                                        {&scenarioNamed("Stop"), rotary, rotary, 1}},
                              .events = {{0, Event::rise, 0}, {programEnd, Event::rise, 1}},
                              .encore = 0};
        if (const std::optional<Finding> finding = perform(program)) {
            ADD_FAILURE() << finding->what << "\n" << toString(program) << finding->situation;
            break;
        }
    }
}

// An event move armed again after each move shows Done with Busy once a move that an event has started has ended; the
// axis stands in the state of the next, for which the drive's start waits, on a linear axis and on one with a period.
// Called every 100 ms, the block may miss a move that lasts half of that, and is not asked to show it.
TEST(RandomProgram, KnowsThatAnEventMoveWaitsForEventsWhileItShowsItsLastMove)
{
    for (const PlantAxis* axis : {&plantAxes[0], &plantAxes[2]}) {
        for (const u32 taskClass : {1U, 2U, 4U}) {
            const Program program{.road = ListRoad::roundTrips,
                                  .slowClass = std::max(taskClass, 2U),
                                  .roles = {{&scenarioNamed("QvEventMoveAbsoluteAgain"), axis, axis, taskClass}},
                                  .events = {{52, Event::rise, 0}},
                                  .encore = 0};
            if (const std::optional<Finding> finding = perform(program))
                ADD_FAILURE() << finding->what << "\n" << toString(program) << finding->situation;
        }
    }
}

// Two axes follow each other and speed up until the drive of one falls behind its set position, a lag error, which may
// come after the reset that begins the recovery of that axis, for as long as its coupling lasts: the recovery begins
// again after the stop. A reset of another axis puts the end of the program off, so that it meets the runaway anywhere.
TEST(RandomProgram, RecoversAnAxisThatAnotherOneDrivesIntoAFaultAfterItsReset)
{
    const PlantAxis* const linear = &plantAxes[0];
    const PlantAxis* const virtualAxis = &plantAxes[1];
    const PlantAxis* const rotary = &plantAxes[2];
    for (u32 programEnd = 100; programEnd < 180; programEnd += 4) {
        const Program program{
            .road = ListRoad::ncTask,
            .slowClass = 2,
            .roles = {{&scenarioNamed("MoveVelocity"), linear, linear, 1},
                      {&scenarioNamed("GearInPos"), virtualAxis, linear, 1},
                      {&scenarioNamed("GearInOnTheFly"), linear, virtualAxis, 2},
                      {&scenarioNamed("Reset"), rotary, rotary, 1}},
            .events = {{0, Event::rise, 0}, {44, Event::rise, 1}, {95, Event::rise, 2}, {programEnd, Event::rise, 3}},
            .encore = 0};
        if (const std::optional<Finding> finding = perform(program)) {
            ADD_FAILURE() << finding->what << "\n" << toString(program) << finding->situation;
            break;
        }
    }
}

TEST(TwoBlocks, ASlowOneDoesNotTakeTheMoveAfterAStopForItsOwn)
{
    McMachine machine;
    VRD7AXIS_typ& axis = machine.readyAxis();
    auto& slow = machine.block(MC_MoveAbsolute, {&axis, 5000, 1000, 1e6, 1e6}, 4);
    auto& stop = machine.block(MC_Stop, {&axis});
    slow.Execute = true;
    machine.controller().runCycles(3, 4);

    ASSERT_EQ(machine.execute(stop), done);
    machine.release(stop);
    machine.trigger(machine.block(MC_MoveAbsolute, {&axis, 0, 1000, 1e6, 1e6}));
    machine.runFor(1s);
    EXPECT_EQ(outcomeOf(slow), aborted);
}

} // namespace
} // namespace vrd7::host
