// Each fault in each cycle of each block's command. Whatever happens, a block ends, shows no Done for work that was not
// done and leaves no lock behind; a stop stops; and after a reset the same instance does its work.
#include "tests/mc_library/faults/promises.h"
#include "tests/mc_library/faults/scenario.h"
#include "tests/support/list_roads.h"

#include <vrd7/move.h>

#include <numeric>

namespace vrd7::host {
namespace {

using namespace std::chrono_literals;
using mc::isAnyOf;
using testing::PrintToString;

enum class Fault : u8 {
    unplug,
    dropout, // unplugged for a few cycles only
    restart,
    refusal,
    driveFault,
    stop,
    drop,
    masterUnplug,
    masterRestart,
    masterRefusal,
    reset,      // an MC_Reset of the axis while the block works
    faultReset, // a fault of the drive, and at once an MC_Reset while the block still waits for it
    lostAnswer  // the drive carries a request out, and its answer is lost
};

constexpr const char* faultNames[] = {"Unplug", "Dropout",    "Restart",      "Refusal",       "DriveFault",
                                      "Stop",   "Drop",       "MasterUnplug", "MasterRestart", "MasterRefusal",
                                      "Reset",  "FaultReset", "LostAnswer"};

bool hitsMaster(Fault fault)
{
    return isAnyOf(fault, Fault::masterUnplug, Fault::masterRestart, Fault::masterRefusal);
}

bool isRefusal(Fault fault)
{
    return isAnyOf(fault, Fault::refusal, Fault::masterRefusal);
}

// The fault meets the request of a number, rather than a cycle.
bool meetsRequest(Fault fault)
{
    return isRefusal(fault) || fault == Fault::lostAnswer;
}

bool losesDrive(Fault fault)
{
    return isAnyOf(fault, Fault::unplug, Fault::restart, Fault::masterUnplug, Fault::masterRestart);
}

struct Setting {
    ListRoad road = ListRoad::roundTrips;
    u32 taskClass = 1;
};

// What a command does when nothing disturbs it. Cycles are those of the NC task class, from the trigger on.
struct Course {
    u32 cycles = 0;
    std::optional<u32> releaseAt;
    u32 requests = 0;
    u32 masterRequests = 0;
};

// One command on a machine of its own.
class Trial {
public:
    Trial(const Scenario& scenario, Setting setting)
        : traits_{scenario.traits},
          machine_{onRoad(setting.road, machineFor(scenario))},
          stage_{machine_, "Axis", axisNames().back(), setting.taskClass},
          command_{scenario.setUp(stage_)},
          stop_{stage_.block(MC_Stop)},
          reset_{stage_.block(MC_Reset)},
          cyclesPerCall_{static_cast<u32>(machine_.controller().cycleTime(setting.taskClass) /
                                          machine_.controller().cycleTime(machine_.ncTaskClass()))}
    {
    }

    Course runUndisturbed()
    {
        begin();
        Course course;
        runCourseUntil(course, done);
        if (command_.isWorkUndone) {
            course.releaseAt = course.cycles;
            *command_.trigger = false;
            runCourseUntil(course, idle);
            promise(command_.isWorkUndone(), "the block is idle, and its work still in force");
        }
        course.requests = static_cast<u32>(stage_.drive.log().size());
        course.masterRequests = static_cast<u32>(stage_.masterDrive.log().size());
        return course;
    }

    // A refusal or a lost answer meets the request of that number; the other faults come after that many cycles.
    void runWith(Fault fault, u32 moment, const Course& course)
    {
        begin();
        fault_ = fault;
        lostRequest_ = moment;
        Drive& victim = hitsMaster(fault) ? stage_.masterDrive : stage_.drive;
        if (isRefusal(fault))
            victim.refuse(Requests::nth(moment));
        if (fault == Fault::lostAnswer)
            victim.dropAnswer(Requests::nth(moment));
        for (u32 cycle = 0; cycle < (meetsRequest(fault) ? course.cycles : moment); ++cycle) {
            if (cycle == course.releaseAt && command_.outcome() == done)
                *command_.trigger = false;
            step();
        }
        inject(fault, victim);
        settle(fault);
        checkAftermath(fault);
        victim.behave();
        fault_.reset();
        if (isAnyOf(fault, Fault::unplug, Fault::masterUnplug))
            reconnect(victim);
        phase_ = "after the reset, ";
        recover();
        runUndisturbed();
        checkAxisMoves();
    }

    std::string situation()
    {
        return "the block shows " + PrintToString(command_.outcome()) + ", the axis is in state " +
               PrintToString(stateOf(stage_.axis)) + " at " + PrintToString(stage_.model.position()) + " with speed " +
               PrintToString(stage_.model.speed()) + " and has the record " + PrintToString(stage_.axis.message.shown) +
               "\n" + stage_.drive.logText(12);
    }

    const std::string& phase() const { return phase_; }

private:
    static constexpr u32 patience = 500; // cycles; no command takes a fifth of it
    static constexpr u32 latency = 12;   // cycles in which the controller and the drive learn of each other
    static constexpr u32 dropoutCycles = 2;

    std::vector<const char*> axisNames() const
    {
        return traits_.hasMaster ? std::vector{"Axis", "Master"} : std::vector{"Axis"};
    }

    void begin()
    {
        for (const char* name : axisNames())
            machine_.readyAxis(name);
        command_.prepare();
        stage_.drive.clearLog();
        stage_.masterDrive.clearLog();
        wasWorkDone_ = false;
        *command_.trigger = true;
    }

    // One cycle, and the promises that hold in every cycle.
    void step()
    {
        command_.stimulate();
        machine_.runCycles(1);
        wasWorkDone_ = wasWorkDone_ || command_.isWorkDone();
        const Outcome outcome = command_.outcome();
        hasFailed_ = hasFailed_ || outcome.kind == Outcome::failed;
        promise(outcome != Outcome::contradictory, "the outputs contradict each other");
        promise(outcome != done || wasWorkDone_, "the block reports work that was not done");
        promise(!stop_.Done || !stage_.model.isMoving(), "MC_Stop is done, and the axis moves");
        // The drive may have started a movement whose answer was lost: a block that fails stops it first.
        promise(!hasLostAnAnswer() || outcome.kind != Outcome::failed || !stage_.model.isMoving() ||
                    traits_.movesUnderAnother != nullptr,
                "the block shows an error, and the axis moves");
    }

    bool hasLostAnAnswer() const { return fault_ == Fault::lostAnswer && lostRequest_ <= stage_.drive.log().size(); }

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

    void runCourseUntil(Course& course, Outcome end)
    {
        for (u32 cyclesAtEnd = 0; cyclesAtEnd < 3; ++course.cycles) {
            step();
            cyclesAtEnd += command_.outcome() == end;
            promise(course.cycles < patience, "the command does not get to " + PrintToString(end));
        }
    }

    void inject(Fault fault, Drive& victim)
    {
        switch (fault) {
        case Fault::unplug:
        case Fault::masterUnplug: victim.unplug(); break;
        case Fault::dropout:
            victim.unplug();
            steps(dropoutCycles);
            victim.plugIn();
            break;
        case Fault::restart:
        case Fault::masterRestart: victim.powerCycle(); break;
        case Fault::driveFault: stage_.model.raiseFault(); break;
        case Fault::stop: stop_.Execute = true; break;
        case Fault::drop: *command_.trigger = !*command_.trigger; break; // or sets it again while the block winds up
        case Fault::reset: reset_.Execute = true; break;
        case Fault::faultReset:
            stage_.model.raiseFault();
            reset_.Execute = true;
            break;
        case Fault::refusal:
        case Fault::masterRefusal:
        case Fault::lostAnswer: break;
        }
    }

    bool hasSettled() const
    {
        const Outcome outcome = command_.outcome();
        if (outcome != busy && outcome != done)
            return true;
        // A block that takes its work back is not done with that, and any other no longer shows that it is done.
        if (traits_.lasts)
            return (*command_.trigger ? outcome == done : !command_.isWorkUndone) && command_.isWorkDone();
        return outcome == done;
    }

    bool mayWait(Fault fault) const
    {
        return isAnyOf(fault, Fault::refusal, Fault::lostAnswer) && traits_.waitsAfterRefusal != nullptr;
    }

    void settle(Fault fault)
    {
        if (losesDrive(fault)) {
            const VRD7AXIS_typ& lost = hitsMaster(fault) ? stage_.master : stage_.axis;
            promise(stepUntil([&lost] { return lost.network.init == 0; }), "the loss of the drive goes unnoticed");
        }
        steps(latency + cyclesPerCall_);
        const bool mayWaitForLoss = losesDrive(fault) && traits_.waitsAfterLoss != nullptr;
        const auto mayWaitForCoupling = [this] {
            const AxisState state = stateOf(stage_.axis);
            return traits_.waitsForCoupling != nullptr && (state < AxisState::geared || state > AxisState::camAutomat);
        };
        promise(stepUntil([this] { return hasSettled(); }) || mayWait(fault) || mayWaitForLoss || mayWaitForCoupling(),
                command_.outcome() == done ? "the block goes on reporting work that has ceased"
                                           : "the block stays busy");
        if (fault == Fault::stop) {
            promise(stepUntil([this] { return outcomeOf(stop_) != busy; }), "MC_Stop stays busy");
            promise(!stage_.model.isMoving(), "MC_Stop has ended, and the axis moves");
        }
        steps(latency + cyclesPerCall_);
    }

    void checkAftermath(Fault fault)
    {
        if (command_.outcome() != busy && !(command_.outcome() == done && traits_.holdsWhileWorking != nullptr))
            checkNoLockIsHeld();
        *command_.trigger = stop_.Execute = reset_.Execute = false;
        steps(2 * cyclesPerCall_);
        promise(stepUntil([this] { return hasSettled(); }) || mayWait(fault),
                "without its trigger the block does not end");
        steps(latency + cyclesPerCall_);
        checkNoLockIsHeld();
        promise(fault != Fault::stop || !stage_.model.isMoving(), "the axis moves again when MC_Stop lets go");
        if (stage_.axis.network.init == 0)
            return;
        if (command_.isWorkUndone && !(hasFailed_ && isAnyOf(fault, Fault::refusal, Fault::dropout, Fault::lostAnswer)))
            promise(command_.isWorkUndone(), "the block has ended, and its work is still in force");
        // The state of a block that waits for events stands for the movement that the drive starts at the next.
        const auto waitsForEvent = [this] {
            return traits_.waitsForEvents != nullptr && showsWaitForEvents(command_.outcome()) &&
                   awaitsEvent(stage_.model);
        };
        promise(stepUntil([&] { return isStateTrue(stage_.axis, stage_.model) || waitsForEvent(); }),
                "the axis' state is not what the drive does");
    }

    // The block has ended, so its command must not take effect when the drive is back.
    void reconnect(Drive& drive)
    {
        const bool hadEffect = wasWorkDone_ || stage_.model.isMoving();
        drive.plugIn();
        steps(latency);
        promise(hadEffect || traits_.writesFrame || !(wasWorkDone_ || stage_.model.isMoving()),
                "the command takes effect after its end");
    }

    void checkNoLockIsHeld()
    {
        for (const char* name : axisNames())
            host::checkNoLockIsHeld(machine_, name);
    }

    void recover()
    {
        for (const char* name : axisNames())
            host::recover(machine_, name);
        machine_.runCycles(2 * cyclesPerCall_);
        promise(command_.trigger == &machine_.power(stage_.axis).Enable || command_.outcome() == idle,
                "the block is not idle");
    }

    void checkAxisMoves()
    {
        *command_.trigger = false;
        machine_.runCycles(cyclesPerCall_);
        recover();
        expectDone(machine_, "a move", MC_MoveAdditive, {&stage_.axis, 1, 100, 1e4, 1e4});
        promise(stage_.model.position() == 10, "a move ends at the wrong place");
        checkNoLockIsHeld();
    }

    const ScenarioTraits& traits_;
    McMachine machine_;
    Stage stage_;
    Command command_;
    MC_Stop_typ& stop_;
    MC_Reset_typ& reset_;
    u32 cyclesPerCall_; // of the block
    bool wasWorkDone_ = false;
    bool hasFailed_ = false;
    std::optional<Fault> fault_;
    u32 lostRequest_ = 0;
    std::string phase_;
};

// Every cycle of the command, or every request that it makes of the drive.
std::vector<u32> momentsOf(Fault fault, const Course& course)
{
    const u32 last = isAnyOf(fault, Fault::refusal, Fault::lostAnswer) ? course.requests
                     : fault == Fault::masterRefusal                   ? course.masterRequests
                                                                       : course.cycles;
    std::vector<u32> moments(last);
    std::iota(moments.begin(), moments.end(), 1);
    return moments;
}

std::vector<Setting> settingsOf(const Scenario& scenario, Fault fault)
{
    std::vector<Setting> settings(1);
    // To a list, a drive that restarts is one that is unplugged; and the lists that matter go to the axis' own drive.
    if (scenario.traits.sendsLists && fault != Fault::restart && !hitsMaster(fault))
        settings.push_back({.road = ListRoad::microsecondTask});
    if (fault == Fault::stop && scenario.traits.needsDataPoint == nullptr)
        settings.push_back({.taskClass = 2});
    return settings;
}

struct Case {
    const Scenario* scenario;
    Fault fault;
};

void PrintTo(const Case& each, std::ostream* out)
{
    *out << each.scenario->name << "_" << faultNames[raw(each.fault)];
}

std::vector<Case> allCases()
{
    std::vector<Case> cases;
    for (const Scenario& scenario : allScenarios()) {
        for (u8 fault = 0; fault < std::size(faultNames); ++fault) {
            if ((scenario.traits.hasMaster || !hitsMaster(Fault{fault})) &&
                (Fault{fault} != Fault::stop || scenario.traits.refusesStop == nullptr))
                cases.push_back({&scenario, Fault{fault}});
        }
    }
    return cases;
}

// The moments at which a promise was broken, and how things stood at the first.
struct Finding {
    std::vector<u32> moments;
    std::string situation;
};

void tryEveryMoment(const Scenario& scenario, Fault fault, Setting setting, std::ostream& report)
{
    std::map<std::string, Finding> findings;
    const auto attempt = [&](u32 moment, const std::function<void(Trial&)>& run) {
        Trial trial{scenario, setting};
        try {
            run(trial);
        } catch (const std::runtime_error& broken) {
            Finding& finding = findings[trial.phase() + broken.what()];
            if (finding.moments.empty())
                finding.situation = trial.situation();
            finding.moments.push_back(moment);
        }
    };
    Course course;
    attempt(0, [&course](Trial& trial) { course = trial.runUndisturbed(); });
    for (const u32 moment : momentsOf(fault, course))
        attempt(moment, [&](Trial& trial) { trial.runWith(fault, moment, course); });
    for (const auto& [what, finding] : findings) {
        report << "On the road " << PrintToString(setting.road) << " in task class " << setting.taskClass << ", at "
               << (meetsRequest(fault) ? "the requests " : "the cycles ") << PrintToString(finding.moments) << ": "
               << what << "\nAt the first of them " << finding.situation;
    }
}

using AtEveryCycle = testing::TestWithParam<Case>;

TEST_P(AtEveryCycle, ThePromisesHold)
{
    std::ostringstream report;
    for (const Setting setting : settingsOf(*GetParam().scenario, GetParam().fault))
        tryEveryMoment(*GetParam().scenario, GetParam().fault, setting, report);
    EXPECT_TRUE(report.view().empty()) << report.view();
}

INSTANTIATE_TEST_SUITE_P(Faults, AtEveryCycle, testing::ValuesIn(allCases()), testing::PrintToStringParamName{});

} // namespace
} // namespace vrd7::host
