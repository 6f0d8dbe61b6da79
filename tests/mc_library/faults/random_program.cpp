/*
 * Turns a seed into a program of block instances and timed events, and builds the machine
 * description and the readable text for it. Author first casts the roles, a fixed crew for each
 * axis and then drawn guests, and only then draws events, which refer to roles by their index. The
 * events are put in order of their cycles at the end, since a pulse is written with both of its
 * edges at once. plantFor makes the drives from the same table of axes that the roles point into.
 */
#include "tests/mc_library/faults/random_program.h"

#include <random>

namespace vrd7::host {
namespace {

// Every axis has one of each. They are the first roles, axis by axis.
enum Crew : u32 { power, reset, home, stop, crewSize };
// In the order of Crew, since cast() adds the roles in this order and crewOf() finds them by it.
constexpr std::string_view crewNames[] = {"Power", "Reset", "HomeDirect", "Stop"};
constexpr u32 axisCount = std::size(plantAxes);

// These meet each other most often in real programs, so they do here.
constexpr std::string_view favourites[] = {"MoveAbsolute", "MoveAdditive", "MoveVelocity", "Halt",    "Stop",
                                           "GearIn",       "GearInPos",    "CamIn",        "GearOut", "JogVelocity"};

// The scenarios that random programs draw.
std::span<const Scenario* const> drawable()
{
    static const std::vector<const Scenario*> drawn = [] {
        std::vector<const Scenario*> scenarios;
        for (const Scenario& scenario : allScenarios())
            if (scenario.traits.notDrawn == nullptr)
                scenarios.push_back(&scenario);
        return scenarios;
    }();
    return drawn;
}

// Every draw takes the next number of one generator, so a draw added, left out or moved changes
// all that follows it for the same seed.
class Author {
public:
    explicit Author(u32 seed) : random_{seed} {}

    // To be called once per instance: a second call would add its roles and events to those of the
    // first.
    Program write()
    {
        program_.road = static_cast<ListRoad>(below(3));
        program_.slowClass = oneIn(2) ? 2 : 3 + below(2);
        cast();
        // Some programs have no faults at all: their axes stay able to move, and the blocks meet each other more.
        const u32 faultPercent = 6 * below(3);
        for (u32 count = 5 + below(30), cycle = 0; count > 0; --count, cycle += pause()) {
            if (below(100) < faultPercent)
                addFault(cycle);
            else
                addCommand(cycle);
        }
        // A performer goes through the events once, front to back, and a pulse's second edge may
        // lie behind events drawn after it. Events of the same cycle stay in the order in which
        // they were drawn.
        std::ranges::stable_sort(program_.events, {}, &Event::cycle);
        program_.encore = guest();
        return program_;
    }

private:
    // The standard's distributions differ between libraries.
    u32 below(std::size_t limit) { return static_cast<u32>(random_() % limit); }
    bool oneIn(u32 count) { return below(count) == 0; }
    // Mostly so short that the next event meets a list under way.
    u32 pause() { return oneIn(3) ? below(50) : below(8); }
    // The focus gets 13 of 16 draws: three quarters directly, and a quarter of the rest by chance.
    u32 someAxis() { return oneIn(4) ? below(axisCount) : focus_; }
    // Guests begin behind the crew, at role 16 with four axes and four jobs. cast() must have run:
    // it adds at least two guests, without which the limit would be 0.
    u32 guest() { return axisCount * crewSize + below(program_.roles.size() - axisCount * crewSize); }
    static u32 crewOf(u32 axis, Crew job) { return axis * crewSize + job; }

    void addRole(const Scenario& scenario, u32 axis)
    {
        // Never the axis itself: for axis 2 of 4 the sum is 3, 4 or 5, which gives 3, 0 or 1.
        // Without a master both are the same, by which nameOf() knows to leave it out.
        const u32 master = scenario.traits.hasMaster ? (axis + 1 + below(axisCount - 1)) % axisCount : axis;
        program_.roles.push_back({&scenario, &plantAxes[axis], &plantAxes[master], oneIn(2) ? 1 : program_.slowClass});
    }

    void cast()
    {
        for (u32 axis = 0; axis < axisCount; ++axis) {
            for (const std::string_view name : crewNames)
                addRole(scenarioNamed(name), axis);
            program_.roles[crewOf(axis, power)].taskClass = 1; // it is the machine's own instance
        }
        focus_ = below(axisCount);
        for (u32 count = 2 + below(8); count > 0;) {
            const Scenario& scenario = oneIn(2) ? scenarioNamed(favourites[below(std::size(favourites))])
                                                : *drawable()[below(drawable().size())];
            // Drawn again without being counted, so each axis keeps the one Power role of its
            // crew.
            if (scenario.name == crewNames[power])
                continue;
            addRole(scenario, someAxis());
            --count;
            // Gives the master a move of its own to be followed. This role comes on top of the
            // count.
            if (scenario.traits.hasMaster)
                addRole(scenarioNamed("MoveVelocity"), static_cast<u32>(program_.roles.back().master - plantAxes));
        }
    }

    // Returns the cycle of the second edge.
    u32 addPulse(u32 cycle, u32 role, Event::Kind first, Event::Kind second, u32 length)
    {
        program_.events.push_back({cycle, first, role});
        program_.events.push_back({cycle + length, second, role});
        return cycle + length;
    }

    void addCommand(u32 cycle)
    {
        const u32 role = oneIn(5) ? crewOf(someAxis(), Crew{below(crewSize)}) : guest();
        // Enable is normally held, so the pulse switches the axis off and on again. Of the other
        // triggers, a quarter also end with a rise, which leaves them set until a later event.
        if (program_.roles[role].scenario->name == crewNames[power])
            addPulse(cycle, role, Event::fall, Event::rise, 1 + pause());
        else if (oneIn(4))
            addPulse(cycle, role, Event::fall, Event::rise, 1 + below(6));
        else
            addPulse(cycle, role, Event::rise, Event::fall, 1 + pause() + pause());
    }

    void addFault(u32 cycle)
    {
        const u32 axis = someAxis();
        const u32 role = crewOf(axis, power);
        constexpr Event::Kind faults[] = {Event::driveFault, Event::driveFault, Event::refusal, Event::refusal,
                                          Event::slowAnswer, Event::slowAnswer, Event::unplug,  Event::restart};
        const Event::Kind fault = faults[below(std::size(faults))];
        // From here on cycle is that of the plug-in, so that a recovery begins after the cable is
        // back.
        if (fault == Event::unplug)
            cycle = addPulse(cycle, role, Event::unplug, Event::plugIn, 1 + pause());
        else
            program_.events.push_back({cycle, fault, role, 1 + below(12)});
        // A refusal or a slow answer gets no recovery; of the other faults, one in four is left
        // without.
        if (fault != Event::refusal && fault != Event::slowAnswer && !oneIn(4))
            addRecovery(cycle + pause(), axis);
    }

    // By the clock, as a careless operator would: each step may come before the last has ended.
    void addRecovery(u32 cycle, u32 axis)
    {
        program_.events.push_back({cycle, Event::fall, crewOf(axis, power)});
        cycle = addPulse(cycle + pause(), crewOf(axis, reset), Event::rise, Event::fall, 5 + pause());
        program_.events.push_back({cycle += pause(), Event::rise, crewOf(axis, power)});
        if (oneIn(2))
            addPulse(cycle + 5 + pause(), crewOf(axis, home), Event::rise, Event::fall, 5 + pause());
    }

    std::mt19937 random_;
    Program program_{};
    u32 focus_ = 0; // the axis on which most happens
};

} // namespace

const Scenario& scenarioNamed(std::string_view name)
{
    const std::span all = allScenarios();
    // The name must be in the table, as the crew's and the favourites' are.
    return *std::ranges::find(all, name, &Scenario::name);
}

Program randomProgram(u32 seed)
{
    return Author{seed}.write();
}

MachineDescription plantFor(const Program& program)
{
    MachineDescription plant;
    for (const PlantAxis& axis : plantAxes) {
        DriveDescription drive = machineFor({.traits = {.axis = axis.kind,
                                                        .hasVirtualEncoder = axis.hasVirtualEncoder,
                                                        .metersPower = axis.metersPower}})
                                     .drives.front();
        drive.node = axis.node;
        drive.axes.front().name = axis.name;
        // Needs plantAxes sorted by node, from 1 without gaps. Linear finds 0 drives and adds node
        // 1; Virtual finds 1, which is not below its node 1, and only its axis joins that drive;
        // Rotary and Feeder add nodes 2 and 3.
        if (plant.drives.size() < axis.node)
            plant.drives.push_back(drive);
        else
            plant.drives.back().axes.push_back(drive.axes.front());
    }
    return onRoad(program.road, plant);
}

std::string nameOf(const Program& program, u32 role)
{
    const auto& [scenario, axis, master, taskClass] = program.roles[role];
    return scenario->name + ("#" + std::to_string(role)) + "(" + axis->name +
           (master != axis ? std::string{" from "} + master->name : "") + ", class " + std::to_string(taskClass) + ")";
}

std::string toString(const Program& program)
{
    // Indexed by Event::Kind, so the order must be that of the enum.
    constexpr const char* kinds[] = {"rise",           "fall",   "fault of", "refusal by",
                                     "slow answer by", "unplug", "plug in",  "restart"};
    std::ostringstream text;
    text << "On the road " << testing::PrintToString(program.road) << ":\n";
    for (const auto& [cycle, kind, role, request] : program.events) {
        text << "  " << cycle << ": " << kinds[kind] << " "
             << (kind <= Event::fall ? nameOf(program, role) : program.roles[role].axis->name);
        // Other faults may carry a drawn request too, which has no meaning for them.
        if (kind == Event::refusal || kind == Event::slowAnswer)
            text << ", request " << request;
        text << "\n";
    }
    return text.str();
}

} // namespace vrd7::host
