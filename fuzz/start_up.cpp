// The modules that the manager reads when it starts.
#include "fuzz/rig.h"
#include "host/project/firmware.h"

namespace vrd7::fuzz {
namespace {

// Besides the drive on POWERLINK, a simulated one and one on a ZWI interface.
MachineDescription mixedMachine()
{
    MachineDescription machine = smallMachine();
    const DriveOptions model = machine.drives.front().model;
    machine.zwiInterfaces = {{}};
    machine.drives.push_back({.node = 2, .simulated = true, .axes = {{.name = "Simulated"}}, .model = model});
    machine.drives.push_back({.bus = ZwiInterfaceOptions{}.number, .axes = {{.name = "Shared"}}, .model = model});
    return machine;
}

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
    Rig rig{mixedMachine()};
    rig.controller().install(
        buildModuleImage({.name = "vrd7cfg", .ncType = configurationModule, .sections = piecesOf(input, 2)}));
    return runWhateverIsConfigured(rig);
}

Inputs configurations()
{
    const InterfaceConfiguration bus{.name = BusOptions{}.device};
    const InterfaceConfiguration busWithNodes{.name = bus.name, .nodes = {3, 4}, .taskClass = 2};
    const InterfaceConfiguration zwi{.name = "ZWI2", .kind = InterfaceKind::zwi, .zwiSize = 96};
    const ByteVector parameters =
        configuredParameterData({{.parameters = {{ParId::maxSpeedPos, copyOf(bytesOf(1e5F))},
                                                 {ParId::maxSpeedNeg, ByteVector(4), 0, 0xFFFF}}}});
    const ManagerSettings plain = smallMachine().settings;
    const ManagerSettings unusual{.taskClass = 2, .basisInit = 2, .liveSignMonitoring = true, .traceDataBlocks = true};
    return {joined({parameters, configurationData(plain, {bus, zwi})}),
            joined({{}, configurationData(unusual, {bus, zwi})}),
            joined({{}, configurationData(plain, {busWithNodes, zwi})})};
}

bool feedDeployment(Bytes input)
{
    Rig rig{mixedMachine()};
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
    MachineDescription rich = mixedMachine();
    rich.drives[0].axes[0].period = 3600;
    rich.drives[0].axes[0].attributes = {{"VordanParameterModule", "table,table"},
                                         {"VordanSimulation", "Off"},
                                         {"PLCopen_CyclicData_TaskClass", "2"},
                                         {"NetworkInit", "BasisInitOn,AutomaticInitOff"}};
    rich.drives[0].axes[1].attributes = {{"PLCopen_Disabled", "TRUE"}, {"Disabled", "FALSE"}};
    rich.drives[0].axes.push_back({.name = "Channel", .type = ncMODULE});
    MachineDescription managed = mixedMachine();
    managed.managerAttributes = {{"NcManCtrl", "0x10"},
                                 {"NetworkInit", "SwNodeSelectDigInTrigger1_0"},
                                 {"NetBasisInitNr", "1"},
                                 {"PrioNcIdleTask", "12"},
                                 {"ZWI_IF_TaskClass", "ZWI2,1"},
                                 {"VordanCycleTimeMode", "SL1.IF1,1"},
                                 {"VordanPar_Vrd7cfg_Disabled", "TRUE"}};
    return {deploymentOf(mixedMachine()), deploymentOf(rich), deploymentOf(managed)};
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

// Writes the checksum of every image within the bytes, those in a container first, so that mutations get past it.
ByteVector sealed(ByteVector bytes)
{
    for (std::size_t start = bytes.size(); start-- > 0;) {
        const MutableBytes rest = MutableBytes{bytes}.subspan(start);
        const u32 length = byteSwapped(load<u32>(load<kx::ImageHeader>(rest).length));
        if (length >= sizeof(kx::ImageHeader) && length <= rest.size())
            MO_chk_checksum(rest.data(), kx::writeChecksum);
    }
    return bytes;
}

// The images in "vrd7sys" and "vrd7bsl".
bool feedFirmware(Bytes input)
{
    const Inputs images = piecesOf(input, 2);
    MachineDescription description = smallMachine();
    description.settings.downloadOption = input.size() % 2; // to each drive, or as a broadcast
    Rig rig{description};
    rig.controller().install(buildFirmwareModule("vrd7sys", sealed(images[0])));
    if (!images[1].empty())
        rig.controller().install(buildFirmwareModule("vrd7bsl", sealed(images[1])));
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
