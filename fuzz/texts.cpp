// The texts and text modules that the manager reads.
#include "fuzz/rig.h"
#include "host/project/error_text_module.h"
#include "shared/error_table.h"
#include "shared/error_text_module.h"
#include "shared/message_text.h"
#include "shared/par_table.h"
#include "shared/transfer_records.h"

namespace vrd7::fuzz {
namespace {

constexpr u8 traceConfigurationModule = 32;

// The first piece of an input is read straight into this struct, and errorTextModules() writes it
// out the same way, so the order and sizes of the fields are the format of the input.
struct TextRequest {
    err_rec record;
    u16 format;
    u16 columns;
    u16 bufferLength;
    u16 reserved;
};

// A request for the text of an error record, and the four sections of the error-text module that it names.
bool feedErrorTexts(Bytes input)
{
    // Piece 0 is the request and pieces 1 to 4 are the sections. Missing pieces come back empty,
    // so the indexing below holds for an input of any shape.
    const Inputs pieces = piecesOf(input, 5);
    Rig rig;
    rig.controller().install(buildModuleImage(
        {.name = "texts", .ncType = errorTextModule::ncType, .sections = {pieces.begin() + 1, pieces.end()}}));
    rig.start();
    const auto asked = load<TextRequest>(pieces[0]);
    // The buffer is made from the same field that announces its length, so the two agree for each
    // value from 0 to 65535.
    msg_text_req request{.shown = asked.record,
                         .format = asked.format,
                         .columns = asked.columns,
                         .text_module = "texts",
                         .buffer_length = asked.bufferLength,
                         .buffer = rig.place<char>(ByteVector(asked.bufferLength))};
    rig.controller().call([&request] {
        fromManager<MessageTextFunction>(alloc::messageText)(fromManager<nc_list_head>(alloc::ncList), &request,
                                                             messageText::atOnce);
    });
    // Only the status ok without a single line breaks the promise. A refusal without lines is a
    // proper answer to a damaged module.
    require(request.lines != 0 || request.status != messageText::ok, "a request gets a text or a status");
    return request.status == messageText::ok;
}

// Most texts are short, so that mutations also find the indexes.
Inputs errorTextModules()
{
    // Each row of both tables gets an entry, which fills the indexes while the texts stay at one
    // character.
    ErrorTextDescription description{.name = "texts"};
    for (const ErrorRow& row : errorTable)
        description.errors[row.number] = {"E", "I"};
    for (const ParRow& row : parTable)
        description.parameterNames[row.id] = "P";
    // This has to follow the loop, which would put the short text back. At 49 characters against
    // the 30 columns requested below, it needs more than one line.
    description.errors[Error::notHomed] = {"A text that is longer than one line of the buffer", "Its information"};

    Inputs inputs;
    for (const Error error : {Error::notHomed, Error::unknownParId, Error::initParVersionMismatch}) {
        const TextRequest request{{ParId::maxSpeedPos, error, 37}, messageText::wrapAtBlanks, 30, 200};
        Inputs pieces = errorTextModuleOf(description).sections;
        // The request goes in front of the sections, where feedErrorTexts() expects piece 0.
        pieces.insert(pieces.begin(), copyOf(bytesOf(request)));
        inputs.push_back(joined(pieces));
    }
    return inputs;
}

// Down from memory, which has no terminator, and then up into a module.
bool feedParameterTable(Bytes input)
{
    return Rig::lend([input](Rig& rig) {
        const auto transfer = [&rig](u16 action, datbl_user record) {
            // The service block points at this call's own copy of the record, so the action has to
            // be over before the lambda returns. Each transfer sets the address anew.
            rig.real.service.data_address = &record;
            return rig.perform(&rig.real, ncXML_PARAMETERS, action, record.done, record.error);
        };
        // The result is kept instead of returned at once, so that text refused on the way down is
        // still tried on the way up.
        const bool sent = transfer(ncDOWNLOAD, {.length = static_cast<u32>(input.size()), .data = rig.place(input)});
        rig.controller().install(buildParameterTableModuleFromText("table", asText(input)));
        // The upload stands left of `&&` because it would be skipped after a failed download if
        // the two were swapped.
        return transfer(ncUPLOAD, {.name = "table"}) && sent;
    });
}

// A parameter of each data type.
Inputs parameterTables()
{
    Inputs inputs = {copyOf(parameterTableText({{ParId::maxSpeedPos, "1.5", 0x0100},
                                                {ParId::maxAccelPos, "3", 0, true},
                                                {ParId::orderText, "A&amp;B &lt;1&gt;"}}))};
    std::map<ParType, ParId> byType;
    // emplace() keeps the first ParID it meets for a type and ignores later rows of that type,
    // which leaves one input per type.
    for (const ParRow& row : parTable)
        byType.emplace(row.type, row.id);
    for (const auto& [type, id] : byType)
        inputs.push_back(copyOf(parameterTableText({{id, "1"}, {id, "0x2,3"}})));
    return inputs;
}

// What loads can be saved and loaded again, and is started.
bool feedTraceConfiguration(Bytes input)
{
    return Rig::lend([input](Rig& rig) {
        auto& trace = *fromManager<ncMULTI_AX_TRACE>(alloc::multiAxisTrace);
        trace.data_object = {.name = "trace"};
        rig.controller().install(buildNcDataModule("trace", traceConfigurationModule, copyOf(input)));
        if (!rig.performOnTrace(ncTRACE_CONF, ncLOAD))
            return false;
        // A save may fail without breaking the promise; only a save that succeeded obliges the
        // next load to succeed.
        if (rig.performOnTrace(ncTRACE_CONF, ncSAVE))
            require(rig.performOnTrace(ncTRACE_CONF, ncLOAD), "what was saved can be loaded");
        // The result of the start is dropped, and that of the stop decides whether the input
        // counts as sound.
        rig.submit(&trace, ncPARAMETER_TRACE, ncSTART);
        return rig.submit(&trace, ncPARAMETER_TRACE, ncSTOP);
    });
}

Inputs traceConfigurations()
{
    return {savedTraceConfiguration()};
}

// The constructors run during static initialisation, so nothing has to refer to these objects. The
// last number follows the pace of a target: 3000 runs in five seconds are 600 a second, 30000 are
// 6000.
const Registration errorTexts{{"error_texts", feedErrorTexts, errorTextModules, 3000}};
const Registration parameterTable{{"parameter_table", feedParameterTable, parameterTables, 25000}};
const Registration traceConfiguration{{"trace_configuration", feedTraceConfiguration, traceConfigurations, 30000}};

} // namespace
} // namespace vrd7::fuzz
