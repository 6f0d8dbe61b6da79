/*
 * Checks the XML reader and the text helpers on short literals. The outline functions walk a text
 * with the reader's open, attribute and close calls and write down what they find, so that a whole
 * parse is compared as one string.
 */
#include "nc_manager/config/text_helpers.h"
#include "nc_manager/config/xml_reader.h"

#include <gmock/gmock.h>

namespace vrd7::man {
namespace {

// The elements and attributes that the reader finds, as "name(a=1 child())".
std::string outline(nc_xml& xml)
{
    std::string text;
    while (const auto name = nc_xmlElOpenNext_GetName(xml)) {
        text += std::string{*name} + "(";
        while (const auto attribute = nc_xmlAttrNext_GetData(xml))
            text += std::string{attribute->name} + "=" + std::string{attribute->value} + " ";
        text += outline(xml);
        // Each level that cannot be closed adds its own dots, so a text cut inside b within a ends
        // with six.
        text += nc_xmlElClose(xml) == xml_status::ok ? ")" : "...";
    }
    return text;
}

std::string outline(std::string_view text)
{
    const std::vector<char> exact(text.begin(), text.end()); // lets the sanitizer see a read past the end
    nc_xml xml = nc_xmlMemOpen({exact.data(), exact.size()});
    return outline(xml);
}

TEST(XmlReader, FindsElementsAndAttributes)
{
    // Markup inside quotes or comments must not count as tags. An unquoted value is not taken: x=1
    // gives x and then 1, both as names with an empty value.
    const std::pair<const char*, const char*> cases[] = {
        {"<a x = '1'\n y=\"it's\"><b/><c></c></a>", "a(x=1 y=it's b()c())"},
        {"<?xml <no/> ?><a><!-- <b x='1'/> --><_c/></a>", "a(_c())"},
        {"<a x='<b/> </a>'>don't /> <b/></a>", "a(x=<b/> </a> b())"},
        {"<a x=1><b y/></a>", "a(x= 1= b(y= ))"},
        {"<a><b x='1", "a(b(x= ......"},
    };
    for (const auto& [text, expected] : cases)
        EXPECT_EQ(outline(text), expected) << text;
}

TEST(XmlReader, ClosingSkipsAllChildren)
{
    nc_xml xml = nc_xmlMemOpen("<a><b x='/>'><_c><d/></_c></b><e/></a>");
    EXPECT_EQ(nc_xmlElClose(xml), xml_status::none);
    nc_xmlElOpenNext(xml);
    nc_xmlElOpenNext(xml);
    // Closing b skips _c and d, and the /> inside the quoted value must not end b early.
    EXPECT_EQ(nc_xmlElClose(xml), xml_status::ok);
    EXPECT_EQ(nc_xmlElOpenNext(xml).text, "e");
    EXPECT_EQ(xml.depth, 2);
}

TEST(XmlReader, ATextCutAnywhereEndsWithAnOpenElement)
{
    const std::string_view whole = "<a x=\"1\"><!-- c --><b y='2'/><c>text</c></a>";
    // Starts at 3 so that the name a is complete, and stops before the last slash, so a is still
    // open in each cut.
    for (std::size_t length = 3; length < whole.rfind('/') + 1; ++length)
        EXPECT_THAT(outline(whole.substr(0, length)), testing::EndsWith("...")) << length;
}

TEST(TextHelpers, ReadNumbersListsAndVersions)
{
    // A leading zero does not mean octal.
    EXPECT_EQ(nc_text_to_ulong("010"), 10);
    EXPECT_EQ(nc_text_to_UINT("0X1FFFE"), 0xFFFE);
    // The view holds only "-1.5e2"; reading on to the final 1 would give a far larger number.
    EXPECT_EQ(nc_text_to_REAL(std::string_view{"-1.5e21", 6}), -150.0F);

    const list_item first = string_copy_until_separator("  a b , c");
    EXPECT_EQ(first.text, "a b");
    EXPECT_EQ(string_copy_until_separator(first.rest).text, "c");
    EXPECT_FALSE(string_copy_until_separator(first.rest).separated);

    char field[16];
    TextBuilder text{field};
    EXPECT_EQ(nc_version_to_string(0x501A, text).text(), "5.01.A");
    strcat_number_and_string(text, -12, "]");
    EXPECT_EQ(text.text(), "5.01.A-12]");
}

} // namespace
} // namespace vrd7::man
