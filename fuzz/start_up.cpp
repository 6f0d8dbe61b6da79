// The modules that the manager reads when it starts.
#include "fuzz/rig.h"
#include "host/project/firmware.h"

namespace vrd7::fuzz {
namespace {

// A configuration may ask for no basis initialisation, for drives that are not there, or for other axes than the rig's.
bool runWhateverIsConfigured(Rig& rig)
{
    rig.start();
    const auto* global = fromManager<ncNET_GLOBAL>(alloc::netGlobal);
    if (global == nullptr)
        return rig.comesUp();
    rig.runUntil([global] { return global->network.init != 0; }, 3s);
    return rig.real.network.init != 0 && rig.moves();
}

// Both sections of "vrd7cfg".
bool feedConfiguration(Bytes input)
{
    Rig rig;
    rig.controller().install(
        buildModuleImage({.name = "vrd7cfg", .ncType = configurationModule, .sections = piecesOf(input, 2)}));
    return runWhateverIsConfigured(rig);
}

Inputs configurations()
{
    const InterfaceConfiguration bus{.name = BusOptions{}.device};
    const InterfaceConfiguration busWithNodes{.name = bus.name, .nodes = {2, 3}, .taskClass = 2};
    const InterfaceConfiguration zwi{.name = "ZWI.1", .kind = InterfaceKind::zwi, .nodes = {1}, .taskClass = 1};
    const ByteVector parameters =
        configuredParameterData({{.parameters = {{ParId::maxSpeedPos, copyOf(bytesOf(1e5F))},
                                                 {ParId::maxSpeedNeg, ByteVector(4), 0, 0xFFFF}}}});
    const ManagerSettings plain = smallMachine().settings;
    const ManagerSettings unusual{.taskClass = 2, .basisInit = 2, .liveSignMonitoring = true, .traceDataBlocks = true};
    return {joined({parameters, configurationData(plain, {bus})}), joined({{}, configurationData(unusual, {bus})}),
            joined({{}, configurationData(plain, {busWithNodes, zwi})})};
}

bool feedDeployment(Bytes input)
{
    Rig rig;
    rig.controller().install(buildDeploymentModule(asText(input)));
    rig.controller().install(buildParameterTableModule("table", {{ParId::maxSpeedPos, "1e5"}}));
    return runWhateverIsConfigured(rig);
}

ByteVector deploymentOf(const MachineDescription& description)
{
    Rig rig{description};
    return copyOf(rig.controller().moduleData("VRD7MAP"));
}

Inputs deployments()
{
    MachineDescription rich = smallMachine();
    rich.drives[0].axes[0].period = 3600;
    rich.drives[0].axes[0].attributes = {{"VordanParameterModule", "table,table"},
                                         {"VordanSimulation", "Standard"},
                                         {"PLCopen_CyclicData_TaskClass", "2"},
                                         {"NetworkInit", "BasisInitOn,AutomaticInitOff"}};
    rich.drives[0].axes[1].attributes = {{"PLCopen_Disabled", "TRUE"}, {"Disabled", "FALSE"}};
    rich.drives[0].axes.push_back({.name = "Channel", .type = ncMODULE});
    MachineDescription managed = smallMachine();
    managed.managerAttributes = {{"NcManCtrl", "0x10"},
                                 {"NetworkInit", "SwNodeSelectDigInTrigger1_0"},
                                 {"NetBasisInitNr", "1"},
                                 {"PrioNcIdleTask", "12"},
                                 {"VordanCycleTimeMode", "SL1.IF1,1"},
                                 {"VordanPar_Vrd7cfg_Disabled", "TRUE"}};
    return {deploymentOf(smallMachine()), deploymentOf(rich), deploymentOf(managed)};
}

// An init-parameter module and a parameter table, at the start. The module is then loaded and saved at run time.
bool feedInitParameters(Bytes input)
{
    const Inputs pieces = piecesOf(input, 2);
    MachineDescription description = smallMachine();
    description.drives[0].axes[0].attributes = {{"VordanParameterModule", "table"}};
    Rig rig{description};
    rig.controller().install(buildNcDataModule("initpar1", initParameterModule, pieces[0]));
    rig.controller().install(buildParameterTableModuleFromText("table", asText(pieces[1])));
    bool sound = rig.comesUp() && rig.moves();
    for (const u16 action : {ncLOAD, ncSAVE}) {
        copyText(rig.real.init_par.name, "initpar1");
        sound &= rig.perform(&rig.real, ncGLOBAL, action, rig.real.init_par.done, rig.real.init_par.error);
    }
    return sound;
}

Inputs initParameters()
{
    const std::vector<InitParameterChunk> chunks = parameterChunks(defaultAxisParameters(ncAXIS));
    const ByteVector table =
        copyOf(parameterTableText({{ParId::maxSpeedPos, "1e5", 0x0100}, {ParId::orderText, "A&amp;B"}}));
    return {joined({initParameterData({.chunks = chunks}), table}),
            joined({initParameterData({.chunks = {chunks.front()}, .node = 1}), copyOf(parameterTableText({}))})};
}

// The images in "vrd7sys" and "vrd7bsl".
bool feedFirmware(Bytes input)
{
    const Inputs images = piecesOf(input, 2);
    MachineDescription description = smallMachine();
    description.settings.downloadOption = input.size() % 2; // to each drive, or as a broadcast
    Rig rig{description};
    rig.controller().install(buildFirmwareModule("vrd7sys", images[0]));
    if (!images[1].empty())
        rig.controller().install(buildFirmwareModule("vrd7bsl", images[1]));
    return rig.comesUp() && rig.drive().options().operatingSystem->image == images[0];
}

Inputs firmwareImages()
{
    constexpr u32 length = 400;
    const ByteVector system = buildFirmwareImage({.version = softwareVersion + 2, .length = length});
    const ByteVector other = buildFirmwareImage({.length = length, .hardwareTypes = {20}});
    const ByteVector loader =
        buildFirmwareImage({.module = ParId::bootLoaderModule, .version = 0x2400, .length = length});
    return {system, joined({system, {}, {0}}), joined({system, loader}), buildFirmwareContainer({other, system})};
}

const Registration configuration{{"configuration", feedConfiguration, configurations, 2000}};
const Registration deployment{{"deployment", feedDeployment, deployments, 3000}};
const Registration parameters{{"init_parameters", feedInitParameters, initParameters, 1200}};
const Registration firmware{{"firmware", feedFirmware, firmwareImages, 2500}};

} // namespace
} // namespace vrd7::fuzz
