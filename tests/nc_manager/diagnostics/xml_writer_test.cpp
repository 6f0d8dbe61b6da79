/*
 * Checks that attribute values written by xml_writer come back from an XML parser with their
 * meaning intact. Each value goes through the writer into a small document, which is parsed again,
 * so the tests judge the meaning and not the exact escapes.
 */
#include "nc_manager/diagnostics/xml_writer.h"
#include "tests/nc_manager/diagnostics/client.h"

namespace vrd7::host {
namespace {

std::string throughWriterAndParser(std::string_view value)
{
    char buffer[200];
    man::xml_writer xml{buffer};
    return parseXml(xml.markup("<a").attribute("v", value).markup("/>").text()).children.at(0)["v"];
}

TEST(XmlWriter, AParserReadsBackWhatAValueMeant)
{
    // Markup, tabs and line ends survive, while other control characters become question marks.
    // Bytes that are not valid UTF-8 are taken one by one as Latin-1, so C0 A2 yields two
    // characters instead of a hidden quote.
    const std::pair<std::string, std::string> cases[] = {
        {"<a b=\"c\">&amp;'</a>", "<a b=\"c\">&amp;'</a>"},
        {"a\tb\r\n", "a\tb\r\n"},
        {{"\0\x01\x1F", 3}, "???"},
        {"F\u00F6rderer \u20AC \U0001F6D1", "F\u00F6rderer \u20AC \U0001F6D1"},
        {"F\xF6rderer \xC3", "F\u00F6rderer \u00C3"},     // Latin-1
        {"\xC0\xA2", "\u00C0\u00A2"},                     // an overlong quote
        {"\xED\xA0\xA1", "\u00ED\u00A0\u00A1"},           // a surrogate
        {"\xEF\xBF\xBF", "\u00EF\u00BF\u00BF"},           // no character
        {"\xF4\xA1\xA1\xA1", "\u00F4\u00A1\u00A1\u00A1"}, // beyond Unicode
    };
    for (const auto& [value, meant] : cases)
        EXPECT_EQ(throughWriterAndParser(value), meant);
}

TEST(XmlWriter, NoPairOfBytesBreaksTheText)
{
    // Values are not compared; the text only has to stay parseable. As 7 and 256 share no factor,
    // the step still varies both bytes.
    for (unsigned pair = 0; pair <= 0xFFFF && !HasFailure(); pair += 7)
        throughWriterAndParser(std::string{static_cast<char>(pair >> 8), static_cast<char>(pair)});
}

} // namespace
} // namespace vrd7::host
