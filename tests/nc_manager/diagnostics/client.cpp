/*
 * Plays the caller of the diagnostics entry: it posts a request record, runs the machine until the
 * record is no longer in work, and turns the XML it finds there into a tree of elements. The
 * client keeps one buffer for request texts, which the next text overwrites. Replies own copies of
 * their texts and stay valid after later requests.
 */
#include "tests/nc_manager/diagnostics/client.h"

#include <expat.h>

namespace vrd7::host {
namespace {

constexpr std::size_t bufferSize = 0x10000;

using OpenElements = std::vector<Element*>;

// The stack holds the path from the top to the innermost open element. Children are added to the
// innermost one only, so a growing vector moves elements that are already closed and no pointer on
// the stack goes stale.
void openElement(void* context, const char* name, const char** attributes)
{
    OpenElements& open = *static_cast<OpenElements*>(context);
    Element& element = open.back()->children.emplace_back(Element{.name = name});
    for (; *attributes != nullptr; attributes += 2)
        element.attributes[attributes[0]] = attributes[1];
    open.push_back(&element);
}

void closeElement(void* context, const char*)
{
    static_cast<OpenElements*>(context)->pop_back();
}

Reply replyIn(const xtv_action_rec& record)
{
    const bool failed = record.status == XtvStatus::failed;
    // Only one of the two texts may be set. As send fills both with stale ones, the service has to
    // clear the other itself.
    EXPECT_FALSE((failed ? record.answer : record.error).address);
    const XtvText text = failed ? record.error : record.answer;
    Reply reply;
    if (text.address) {
        reply.text = text.address.get();
        EXPECT_EQ(reply.text.size(), text.length);
        reply.xml = parseXml(reply.text);
    }
    // The error number is read from the first record of the error list, so a failure without a
    // text throws here.
    if (failed)
        reply.error = static_cast<Error>(std::stoi(reply.first().children.at(0)["Number"]));
    return reply;
}

} // namespace

std::vector<std::string> Element::column(const std::string& attribute) const
{
    std::vector<std::string> values;
    for (const Element& child : children)
        values.push_back(child[attribute]);
    return values;
}

Element parseXml(std::string_view text)
{
    // XML allows a single root, hence the wrapper. A text with an XML declaration would be
    // refused, as that must come first in a document.
    const std::string document = "<all>" + std::string{text} + "</all>";
    Element top;
    OpenElements open{&top};
    XML_Parser parser = XML_ParserCreate("UTF-8");
    XML_SetUserData(parser, &open);
    XML_SetElementHandler(parser, openElement, closeElement);
    if (XML_Parse(parser, document.data(), static_cast<int>(document.size()), XML_TRUE) != XML_STATUS_OK)
        ADD_FAILURE() << XML_ErrorString(XML_GetErrorCode(parser)) << " in " << text;
    XML_ParserFree(parser);
    return top.children.at(0);
}

DiagnosticsClient::DiagnosticsClient(TestMachine& machine)
    : machine_{machine}, buffer_{static_cast<char*>(machine.controller().allocate(bufferSize)), bufferSize}
{
    machine.start();
    entry_ = allocate(alloc::diagnosticsAction).as<XtvActionFunction>();
}

Status DiagnosticsClient::post(u32 actionId, xtv_action_rec& record, u32 ident)
{
    Status result{};
    machine_.controller().call([&] { result = entry_(ident, actionId, &record); });
    return result;
}

Reply DiagnosticsClient::ask(XtvAction action, u32 ident)
{
    return send(action, XtvText{}, ident);
}

Reply DiagnosticsClient::send(XtvAction action, std::string_view text)
{
    // No terminator is written, so the length alone ends the text. An empty text gives length 0
    // with a valid address.
    return send(action, XtvText{buffer_.data(), static_cast<u32>(text.copy(buffer_.data(), buffer_.size()))});
}

Reply DiagnosticsClient::send(XtvAction action, XtvText text, u32 ident)
{
    const XtvText stale{"left from an earlier request", 1};
    xtv_action_rec record{.request = text, .answer = stale, .error = stale};
    EXPECT_EQ(post(raw(action), record, ident), ncOK);
    // The service writes into the local record, so this must not return before the request is
    // finished.
    EXPECT_TRUE(machine_.runUntil([&] { return record.status != XtvStatus::inWork; })) << "no answer";
    return replyIn(record);
}

Reply DiagnosticsClient::release(XtvAction action, u32 ident)
{
    return ask(XtvAction{raw(action) | xtvRelease}, ident);
}

std::vector<u32> DiagnosticsClient::listAxes()
{
    std::vector<u32> idents;
    // column returns a vector of its own, which the loop keeps alive although the reply it came
    // from is already destroyed.
    for (const std::string& ident : ask(XtvAction::createObjectList).first().column("Ident"))
        idents.push_back(std::stoul(ident, nullptr, 16));
    return idents;
}

} // namespace vrd7::host
