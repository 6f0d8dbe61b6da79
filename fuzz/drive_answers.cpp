// A drive that answers anything, while it boots and while it works.
#include "fuzz/rig.h"
#include "host/project/cam_module.h"
#include "nc_manager/channels/frames.h"

namespace vrd7::fuzz {
namespace {

using man::acyc_frame;
using man::cyc_frame;

enum class Falsehood : u8 {
    value,   // the bytes in place of the value, over and over in a long answer
    refusal, // an error answer with the bytes
    header,  // the bytes XORed into ParID, code and counter
    length,  // an acyclic answer has as many bytes as the first two say
    inputs,  // for a while, the last four stand in the cyclic inputs where the first says
    count,
};

// An input is a row of these. They name a ParID, so that one means the same when the order of the requests changes.
struct Lie {
    ParId about;
    u8 after; // so many true answers
    u8 times;
    u8 falsehood;
    u8 reserved;
    std::array<u8, man::cyc_data_size> bytes;

    Falsehood kind() const { return Falsehood{static_cast<u8>(falsehood % raw(Falsehood::count))}; }
};
VRD7_SIZE_IS(Lie, 12);

// libFuzzer takes these for coverage. Without them it would drop the valid inputs, which all run the same code, and
// then have to guess the ParIDs.
[[gnu::section("__libfuzzer_extra_counters"), gnu::used]] u8 liesTold[1021][8];

// Stands between the bus and a sound drive.
class Liar final : public Station {
public:
    Liar(Drive& drive, Bytes input) : drive_{drive}
    {
        for (ByteReader reader{input}; reader.remaining() >= sizeof(Lie);)
            lies_.push_back(reader.read<Lie>());
        drive.node().attach(this);
    }
    ~Liar() override { drive_.node().attach(&drive_); }

    Condition condition() const override { return drive_.condition(); }

    void cycle(const BusCycle& cycle) override
    {
        const MutableBytes response = cycle.input.subspan(basicLayout(1).front().response.offset);
        const auto before = load<cyc_frame>(response);
        drive_.cycle(cycle);
        if (!cycle.exchanging)
            return;
        if (auto frame = load<cyc_frame>(response); frame.counter != before.counter) {
            falsify(frame);
            store(response, frame);
        }
        if (inputsFalseFor_ > 0) {
            --inputsFalseFor_;
            copyBytes(cycle.input.subspan(falseInputs_[0] % sizeof(man::cyc_input_areas)),
                      Bytes{falseInputs_}.last(sizeof(u32)));
        }
    }

    std::optional<AcyclicAnswer> receive(Bytes request, bool broadcast) override
    {
        std::optional<AcyclicAnswer> answer = drive_.receive(request, broadcast);
        if (answer) {
            auto frame = load<acyc_frame>(answer->frame);
            const std::optional<Lie> lie = falsify(frame);
            if (lie && lie->kind() == Falsehood::length)
                answer->frame.resize(load<u16>(lie->bytes) % Bus::frameBytes);
            store(answer->frame, frame);
        }
        return answer;
    }

    // The first true answer about each ParID, as a lie that changes nothing.
    std::map<ParId, Lie> truths;

private:
    std::optional<Lie> lieAbout(ParId id)
    {
        for (Lie& lie : lies_) {
            if (lie.about != id || lie.times == 0)
                continue;
            if (lie.after == 0) {
                --lie.times;
                liesTold[raw(id) % std::size(liesTold)][raw(lie.kind())] = 1;
                return lie;
            }
            --lie.after;
        }
        return std::nullopt;
    }

    template <typename Frame>
    std::optional<Lie> falsify(Frame& frame)
    {
        truths.emplace(frame.par_id, Lie{frame.par_id, 0, 1, 0, 0, load<decltype(Lie::bytes)>(frame.data)});
        const std::optional<Lie> lie = lieAbout(frame.par_id);
        if (!lie)
            return lie;
        switch (lie->kind()) {
        case Falsehood::refusal: frame.par_id = ParId::errorResponse; [[fallthrough]];
        case Falsehood::value:
            for (std::size_t i = 0; i < sizeof frame.data; ++i)
                frame.data[i] = lie->bytes[i % lie->bytes.size()];
            break;
        case Falsehood::header:
            frame.par_id = ParId{static_cast<u16>(raw(frame.par_id) ^ load<u16>(lie->bytes))};
            frame.code ^= lie->bytes[2];
            frame.counter ^= lie->bytes[3];
            break;
        case Falsehood::inputs:
            falseInputs_ = lie->bytes;
            inputsFalseFor_ = lie->bytes[1];
            break;
        default: break;
        }
        return lie;
    }

    Drive& drive_;
    std::vector<Lie> lies_;
    decltype(Lie::bytes) falseInputs_{};
    u8 inputsFalseFor_ = 0;
};

struct Session {
    bool sound;
    std::map<ParId, Lie> truths;
};

Session bootWith(Bytes lies)
{
    MachineDescription description = smallMachine();
    description.drives[0].model.cardSlots = {{}};
    description.drives[0].parameters = {{ParId::maxSpeedPos, copyOf(bytesOf(1e5F))}};
    Rig rig{description};
    const Liar liar{rig.drive(), lies};
    return {rig.comesUp() && rig.moves(), liar.truths};
}

// A block for which there is memory may take as long as it likes, so the drive runs out of data at some point.
bool uploadsWithinReason(Rig& rig, const std::function<bool()>& upload)
{
    constexpr u32 mostSegments = 100;
    rig.drive().refuse(Requests{ParId::readSegment}.after(mostSegments));
    const bool done = upload();
    rig.drive().behave();
    return done;
}

bool transferData(Rig& rig)
{
    rig.controller().install(buildCamModule("cam", {100, 50, {{100, {0, 0.5}}}}));
    bool sound = rig.attempt(MC_CamTableSelect, {.Slave = &rig.real, .CamTable = "cam"}, 10s).Done;
    datblock_axstruct& block = rig.real.data_block;
    block = {.name = "block", .par_id = ParId::camData, .index1_par_id = ParId::camDataIndex, .index1 = 1};
    sound &= uploadsWithinReason(
        rig, [&] { return rig.perform(&rig.real, ncDATA_BLOCK, ncUPLOAD, block.done, block.error); });
    rig.controller().install(buildParameterTableModule("table", {{ParId::maxSpeedNeg, ""}, {ParId::orderText, ""}}));
    block = {.name = "table"};
    sound &= rig.perform(&rig.real, ncXML_SETUP_PARAMETERS, ncUPLOAD, block.done, block.error);
    for (const ParId id : {ParId::orderText, ParId::maxSpeedPos})
        sound &= rig.attempt(MC_QV_ReadParIDText, {.Axis = &rig.real, .ParID = id}, 10s).Done;
    return sound;
}

bool recordTrace(Rig& rig)
{
    auto& trace = *fromManager<ncMULTI_AX_TRACE>(alloc::multiAxisTrace);
    trace.config = traceConfigurationFor(rig);
    trace.data_object = {.name = "trace"};
    rig.submit(&trace, ncPARAMETER_TRACE, ncSTART);
    if (!rig.runUntil([&trace] { return trace.status == traceStatus::finished; }, 1s))
        rig.submit(&trace, ncPARAMETER_TRACE, ncSTOP);
    return uploadsWithinReason(rig, [&rig] { return rig.performOnTrace(ncPARAMETER_TRACE, ncSAVE); });
}

bool runSetup(Rig& rig)
{
    const ControllerSetup& setup = rig.real.setup.controller;
    rig.submit(&rig.real, ncSETUP_CONTROLLER, ncSTART);
    return rig.runUntil([&setup] { return setup.done != 0 || setup.error != 0; }, 2s) && setup.done != 0;
}

Session workWith(Bytes lies)
{
    MachineDescription description = smallMachine();
    description.controller.microsecondIo = lies.size() % 2 != 0; // with which parameter lists are pipelined
    Rig rig{description};
    require(rig.boot(), "a sound machine boots");
    const std::size_t blocks = rig.controller().allocatedBlockCount();
    const Liar liar{rig.drive(), lies};
    constexpr u16 textLength = 80;
    char* const text = rig.place<char>(ByteVector(textLength));
    rig.block(MC_ReadAxisError, {.Axis = &rig.real, .DataAddress = text, .DataLength = textLength, .Enable = true});
    rig.block(MC_ReadActualPosition, {.Axis = &rig.real, .Enable = true});
    rig.block(MC_ReadActualTorque, {.Axis = &rig.real, .Enable = true});
    bool sound = runSetup(rig);
    sound &= rig.moves();
    sound &= transferData(rig);
    sound &= recordTrace(rig);
    rig.drive().axis().raiseFault(driveError::fault);
    rig.runCycles(10);
    sound &= rig.attempt(MC_Reset, {.Axis = &rig.real}, 1s).Done;
    require(rig.controller().allocatedBlockCount() == blocks, "no memory stays allocated");
    return {sound, liar.truths};
}

template <Session (*session)(Bytes)>
Inputs truthsOf()
{
    constexpr std::size_t truthsInAnInput = 6;
    Inputs inputs;
    for (const auto& [id, truth] : session({}).truths) {
        if (inputs.empty() || inputs.back().size() == truthsInAnInput * sizeof truth)
            inputs.emplace_back();
        inputs.back().insert(inputs.back().end(), bytesOf(truth).begin(), bytesOf(truth).end());
    }
    return inputs;
}

const Registration booting{
    {"drive_booting", [](Bytes lies) { return bootWith(lies).sound; }, truthsOf<bootWith>, 1000}};
const Registration working{{"drive_working", [](Bytes lies) { return workWith(lies).sound; }, truthsOf<workWith>, 500}};

} // namespace
} // namespace vrd7::fuzz
