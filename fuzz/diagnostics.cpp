// Requests of the web diagnostics server.
#include "fuzz/rig.h"
#include "shared/diagnostics_action.h"

namespace vrd7::fuzz {
namespace {

constexpr std::size_t requestsInAnInput = 6;

// A request is this and its text.
struct RequestHead {
    u32 action;
    u32 ident; // XORed with that of the first axis, unless it is 0
};

// The only address that a valid request can name lies within itself.
constexpr std::string_view addressMark = "@ADDRESS@@";
constexpr u32 placeOfData = 128;

class Server {
public:
    explicit Server(Rig& rig) : rig_{rig} {}

    void send(Bytes request)
    {
        ByteReader reader{request};
        const auto head = reader.read<RequestHead>();
        const std::string_view answer =
            ask(head.action, head.ident != 0 ? head.ident ^ firstAxis_ : 0, placed(asText(reader.rest())));
        constexpr std::string_view identStart = "Ident=\"";
        if (const std::size_t at = answer.find(identStart); at != std::string_view::npos)
            firstAxis_ = 1 ^ static_cast<u32>(std::strtoul(answer.data() + at + identStart.size(), nullptr, 16));
    }

    // Gives the answer, or the text of the error.
    std::string_view ask(u32 action, u32 ident = 0, XtvText text = {})
    {
        xtv_action_rec record{.request = text};
        rig_.controller().call([&] {
            require(fromManager<XtvActionFunction>(alloc::diagnosticsAction)(ident, action, &record) == ncOK,
                    "a request is taken");
        });
        require(rig_.runUntil([&] { return record.status != XtvStatus::inWork; }, patience), "a request ends");
        const bool failed = record.status == XtvStatus::failed;
        const XtvText shown = failed ? record.error : record.answer;
        const std::string_view answer = shown.address ? shown.address.get() : "";
        require(answer.size() == shown.length, "an answer has the length that it claims");
        require(!failed || answer.find("Number=") != std::string_view::npos, "a failure has its error number");
        failures += failed ? 1 : 0;
        return answer;
    }

    u32 failures = 0;

private:
    XtvText placed(std::string_view text)
    {
        char* const copy = rig_.place<char>(asBytes(text));
        if (const std::size_t at = text.find(addressMark); at != std::string_view::npos)
            std::to_string(Addr32<char>{copy}.bits() + placeOfData).copy(copy + at, addressMark.size());
        return {copy, static_cast<u32>(text.size())};
    }

    Rig& rig_;
    u32 firstAxis_ = 0;
};

// The service keeps its answers until they are released, and leaves modules behind, so each input gets a rig.
bool feedRequests(Bytes input)
{
    MachineDescription description = smallMachine();
    description.controller.library = false;
    Rig rig{description};
    require(rig.boot(), "a sound machine boots");
    const std::size_t blocks = rig.controller().allocatedBlockCount();
    Server server{rig};
    for (const ByteVector& request : piecesOf(input, requestsInAnInput))
        server.send(request);
    const bool sound = server.failures == 0;

    // A new list of the axes replaces the old one with all its answers, and is the one block that stays.
    server.ask(raw(XtvAction::createObjectList));
    server.ask(raw(XtvAction::stopParTrace));
    rig.runCycles(50);
    for (u32 action = raw(XtvAction::basicInfo); action >= raw(XtvAction::createObjectList); --action)
        server.ask(action | xtvRelease);
    require(rig.controller().allocatedBlockCount() == blocks + 1, "no memory stays allocated");
    return sound;
}

ByteVector request(XtvAction action, std::string_view text = {}, u32 ident = 0)
{
    return copyOf(std::string{asText(bytesOf(RequestHead{raw(action), ident}))}.append(text));
}

Inputs conversations()
{
    using enum XtvAction;
    const std::string configuration{asText(savedTraceConfiguration())};
    std::string create = "<XTV_Motion_CreateParTraceConfig FileName='a.mtc' QvModName='cfg' DataLen='" +
                         std::to_string(configuration.size()) + "' DataAddress='" + std::string{addressMark} + "'/>";
    create.resize(placeOfData, ' ');
    return {
        joined({request(createParTraceConfig, create + configuration),
                request(loadParTraceConfig, "<XTV_Motion_LoadParTraceConfig QvModName='cfg'/>"), request(startParTrace),
                request(parTraceInfo), request(createObjectList), request(axisInfo, {}, 1)}),
        joined({request(createObjectList), request(errorList, {}, 1), request(axisInfo), request(errorList),
                request(objectList), request(basicInfo)}),
        joined({request(saveNetTrace), request(stopParTrace),
                request(defineExitFunction, "<XTV_Motion_DefineExitFunction PtrFunction='1' PtrFunctionPar='2'/>")})};
}

const Registration diagnostics{{"diagnostics", feedRequests, conversations, 2000}};

} // namespace
} // namespace vrd7::fuzz
