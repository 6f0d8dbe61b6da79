/*
 * Checks how an error record is turned into lines of text in a caller's buffer: parameter, error
 * and additional info, as far as each applies. A request carries the record, the line format and
 * the buffer in, and the number of lines and a status out. The texts come from a catalog holding
 * the built-in tables, to which the second fixture adds a translated module given as four binary
 * sections. When a request fails, the buffer holds the reason instead of lines.
 */
#include "host/project/error_text_module.h"
#include "nc_manager/dictionary/error_dictionary.h"
#include "nc_manager/dictionary/message_text.h"
#include "shared/message_text.h"

#include <gmock/gmock.h>

namespace vrd7::man {
namespace {

using testing::ElementsAre;
using Lines = std::vector<std::string>;

constexpr char untouched = '#';
// Larger than every buffer_length used here, so the byte just behind the announced length can be
// inspected.
char buffer[600];

class MessageText : public testing::Test {
protected:
    MessageText()
    {
        append_built_in_texts(catalog);
        request.format = messageText::terminatedLines;
        request.columns = 128;
        request.buffer = buffer;
        // Room for exactly three lines of 128 columns: parameter, error and info.
        request.buffer_length = 384;
    }

    // Fills the buffer with a marker first, so that a write past buffer_length is noticed. The
    // lines are then cut out at multiples of the column width, as a caller would do it.
    Lines explain(const err_rec& record)
    {
        std::fill(std::begin(buffer), std::end(buffer), untouched);
        request.shown = record;
        message_text(catalog, request);
        EXPECT_EQ(buffer[request.buffer_length], untouched);

        Lines lines;
        const std::span<const char> all{buffer, request.buffer_length};
        // The last line may have less than a full width left in the buffer.
        for (std::size_t start = 0; lines.size() < request.lines; start += request.columns)
            lines.emplace_back(textOf(all.subspan(start, std::min<std::size_t>(request.columns, all.size() - start))));
        return lines;
    }

    // A failure shows as no lines, status 3 and a terminated reason at the start of the buffer.
    std::string reason_for_failing(const err_rec& record = {ParId::none, Error::notHomed, 0})
    {
        EXPECT_EQ(explain(record), Lines{});
        EXPECT_EQ(request.status, 3);
        return buffer;
    }

    text_catalog catalog;
    msg_text_req request{};
};

TEST_F(MessageText, ARecordGivesParameterErrorAndInfo)
{
    const std::string refused = "The drive refuses the value of the parameter";
    const std::string invalid = "ID or type of an VORDAN parameter invalid for text conversion";
    // A record without a parameter gets no parameter line. The info is read according to the
    // error: 0x120 shows as boot state 32, and 0x100B2 names parameter 0xB2, which is 178. For a
    // refused value the type of the parameter decides: 0xFFFB is -5 as a 16-bit integer and
    // 0xC0200000 is -2.5 as a float. If the value cannot be shown, the status is 3 but the lines
    // are still delivered.
    const struct {
        err_rec record;
        Lines lines;
        u16 status = 0;
    } rows[] = {
        {{ParId::none, Error{29205}, 37}, {"The axis is not homed", "PLCopen_FB: FB_MC_Power"}},
        {{ParId::none, Error{29205}, 148}, {"The axis is not homed", "PLCopen_FB: FB_MC_QV_ReadParList"}},
        {{ParId::none, Error{29205}, 200}, {"The axis is not homed", "PLCopen_FB: 200"}},
        {{ParId::none, Error{32072}, 0x120}, {"Wrong boot state after SW Reset", "Boot state: 32"}},
        {{ParId::statusBits, Error{1}, 5}, {"Status: General bits", "Invalid parameter ID"}},
        {{ParId{0x7FF0}, Error{1}, 0}, {"Request-Parameter: 32752 (parameter id not found)", "Invalid parameter ID"}},
        {{ParId{0xF805}, Error{65535}, 0}, {"Request-Parameter: 63493", "Response error"}},
        {{ParId::none, Error{32156}, 0x100B2}, {invalid, "Parameter-ID: 178 (Status: General bits)"}},
        {{ParId::none, Error{32156}, 0x7FF0}, {invalid, "Parameter-ID: 32752 (parameter id not found)"}},
        {{ParId::var0I16, Error{3}, 0xFFFB}, {"FB VAR: Variable0 I2", refused, "Value: -5"}},
        {{ParId::brakeTestTorque, Error{3}, 0xC0200000}, {"Motor holding brake: Test torque", refused, "Value: -2.5"}},
        {{ParId::camData, Error{3}, 70000}, {"Cam automat: Cam polynomial data", refused, "Value: 70000"}},
        {{ParId::errorRecord, Error{3}, 1}, {"Messages: Error record", refused, "Value: ??? (invalid data type)"}, 3},
        {{ParId{0xF805}, Error{3}, 1},
         {"Request-Parameter: 63493", refused, "Value: ??? (parameter type not found)"},
         3},
    };
    for (const auto& row : rows) {
        EXPECT_EQ(explain(row.record), row.lines);
        EXPECT_EQ(request.status, row.status) << row.lines.back();
    }
}

TEST_F(MessageText, EveryNumberOfTheTableAndOfTheSafeMotionControllerIsFound)
{
    // The error is the second line, because a parameter is given and takes the first.
    for (const ErrorRow& row : errorTable)
        EXPECT_EQ(explain({ParId::statusBits, row.number, 0}).at(1), row.text);
    EXPECT_THAT(explain({ParId::none, Error{35511}, 0}).at(0), testing::StartsWith("SKV"));
    EXPECT_EQ(reason_for_failing({ParId::none, Error{35512}, 0}), "Message number 35512 not found");
}

TEST_F(MessageText, AGivenRecordIsExplainedInPlaceOfTheShownOne)
{
    static err_rec other{ParId::none, Error::responseError, 0};
    // Takes precedence over request.shown, which explain fills with a different error.
    request.record = &other;
    EXPECT_THAT(explain({ParId::none, Error::notHomed, 0}), ElementsAre("Response error"));
}

TEST_F(MessageText, LinesFollowTheFormat)
{
    const err_rec record{ParId::none, Error::notHomed, 37};
    request.columns = 10;
    // Seven full lines and half of an eighth.
    request.buffer_length = 75;

    request.format = 0;
    // Without flags a line uses all ten columns, is cut within words and padded with blanks, so
    // the 21 characters of the error take 10 + 10 + 1.
    EXPECT_THAT(explain(record),
                ElementsAre("The axis i", "s not home", "d         ", "PLCopen_FB", ": FB_MC_Po", "wer       "));
    request.format = messageText::terminatedLines;
    // The terminator takes one of the ten columns and leaves nine for text: 9 + 9 + 3.
    EXPECT_THAT(explain(record), ElementsAre("The axis ", "is not ho", "med", "PLCopen_F", "B: FB_MC_", "Power"));
    request.format = messageText::wrapAtBlanks;
    // Words move whole to the next line, but one longer than a line, such as the eleven characters
    // of FB_MC_Power, is still cut.
    EXPECT_THAT(explain(record), ElementsAre("The axis  ", "is not    ", "homed     ", "PLCopen_FB", ":         ",
                                             "FB_MC_Powe", "r         "));
}

TEST_F(MessageText, TheLastLineMayBeShort)
{
    request.columns = 10;
    // Five full lines take 50 bytes, then "Power" and its terminator take 6. With 55 the
    // terminator no longer fits and the whole request is refused.
    request.buffer_length = 56;
    EXPECT_EQ(explain({ParId::none, Error::notHomed, 37}).back(), "Power");
    request.buffer_length = 55;
    EXPECT_EQ(reason_for_failing({ParId::none, Error::notHomed, 37}), "Data buffer too small");
}

// Each fault is added to the earlier ones, so the changing reason also shows the order of the
// checks: column width first, then format, then text module.
TEST_F(MessageText, AFaultyRequestGetsItsReason)
{
    copyText(request.text_module, "French");
    EXPECT_EQ(reason_for_failing(), "The Error Text table does not exist");
    request.format = 4;
    EXPECT_EQ(reason_for_failing(), "format is invalid");
    request.columns = 3;
    EXPECT_EQ(reason_for_failing(), "columns < 4");
    request.columns = 385;
    EXPECT_EQ(reason_for_failing(), "data_len < columns");
}

TEST_F(MessageText, WithoutBuiltInTextsOnlyTheInfoIsShown)
{
    // Without any table the error line vanishes, and the info is shown as a plain number where its
    // meaning would have come from a text.
    catalog = {};
    EXPECT_THAT(explain({ParId::none, Error::notHomed, 37}), ElementsAre("Info: 37"));
    EXPECT_THAT(explain({ParId::none, Error::responseError, 1}), ElementsAre("Info: Not existing for this number"));
    EXPECT_EQ(request.status, 0);
    EXPECT_THAT(explain({ParId::none, Error::parValueRefused, 1}), ElementsAre("Info: ??? (parameter type not found)"));
    EXPECT_EQ(request.status, 3);
}

class ErrorTextModule : public MessageText {
protected:
    using Sections = std::vector<host::ByteVector>;

    ErrorTextModule()
    {
        copyText(element.name, "German");
        copyText(request.text_module, "German");
        // Registered before its tables are adopted. The tests fill element afterwards and the
        // catalog sees the result, so it refers to this object and holds no copy.
        append_etx_ele(catalog, element);
    }

    // Sections 0 and 1 are the index and the texts of the errors, 2 and 3 those of the parameters.
    // An index has a head of 6 bytes that begins with the count, then 6 bytes per entry that begin
    // with its number. Besides the one given here, each index has a closing entry numbered 65535.
    static Sections german()
    {
        return host::errorTextModuleOf({.name = "German",
                                        .errors = {{Error::notHomed, {"Achse nicht referenziert", "Baustein"}}},
                                        .parameterNames = {{ParId::statusBits, "Statusbits"}}})
            .sections;
    }

    // Reads four sections, so a damaged module must keep all four, even if one of them is empty.
    void adopt(const Sections& module)
    {
        const Bytes sections[] = {module[0], module[1], module[2], module[3]};
        adopt_text_tables(element, sections);
    }

    static void put(host::ByteVector& section, std::size_t offset, u16 value)
    {
        store(std::span{section}.subspan(offset), value);
    }

    static void repeat_last_entry(host::ByteVector& index)
    {
        // Copied out first, because a vector may not insert a range of its own elements.
        const host::ByteVector last{index.end() - 6, index.end()};
        index.insert(index.end(), last.begin(), last.end());
        // The count is raised as well, so that only the duplicate number is wrong and not the size
        // of the index.
        put(index, 0, load<u16>(index) + 1);
    }

    etx_ele element;
};

TEST_F(ErrorTextModule, ItsTextsAreUsedWhenTheRequestNamesIt)
{
    const Sections module = german();
    adopt(module);
    const err_rec record{ParId::statusBits, Error::notHomed, 37};
    EXPECT_THAT(explain(record), ElementsAre("Statusbits", "Achse nicht referenziert", "Baustein: FB_MC_Power"));
    // An empty name selects the built-in texts again, although the module remains registered.
    request.text_module[0] = '\0';
    EXPECT_EQ(explain(record).at(1), "The axis is not homed");
}

TEST_F(ErrorTextModule, AShortOneAnswersWithItsLastEntries)
{
    // Each index holds nothing but the closing entry 0xFFFF, which answers for all numbers that
    // are not listed. Its offsets lead to "e" and "i" in the error texts and, with offset 1, to
    // "p" in the parameter texts.
    const Sections module = {
        {1, 0, 4, 0, 0, 0, 0xFF, 0xFF, 0, 0, 0, 2},
        {'e', 0, 'i', 0},
        {1, 0, 3, 0, 0, 0, 0xFF, 0xFF, 1, 0, 0, 0},
        {0, 'p', 0},
    };
    adopt(module);
    EXPECT_THAT(explain({ParId::statusBits, Error::notHomed, 200}), ElementsAre("p", "e", "i: 200"));
}

TEST_F(ErrorTextModule, ADamagedOneIsRefused)
{
    // For 32104 and 32105 the info is the section counted from one, and an index entry pointing
    // outside the texts is charged to the text section. For 32106 and 32107 it is the number found
    // out of order, repeated or in place of the closing 65535. The last three rows give a count
    // that does not match the entries.
    const struct {
        void (*damage)(Sections&);
        u16 error;
        u16 info;
    } rows[] = {
        {[](Sections& s) { s[3].clear(); }, 32104, 4},
        {[](Sections& s) { s[0].resize(5); }, 32105, 1},
        {[](Sections& s) { s[2].pop_back(); }, 32105, 3},
        {[](Sections& s) { s[1].pop_back(); }, 32105, 2},
        {[](Sections& s) { s[1].back() = 'x'; }, 32105, 2},
        {[](Sections& s) { s[0][10] = 0x7F; }, 32105, 2},
        {[](Sections& s) { s[0].back() = 200; }, 32105, 2},
        {[](Sections& s) { put(s[2], 10, 0x7FFF); }, 32105, 4},
        {[](Sections& s) { put(s[0], 12, 77); }, 32106, 77},
        {[](Sections& s) { repeat_last_entry(s[0]); }, 32106, 65535},
        {[](Sections& s) { put(s[2], 6, 60000); }, 32107, 60000},
        {[](Sections& s) { repeat_last_entry(s[2]); }, 32107, 65535},
        {[](Sections& s) { put(s[0], 0, 0); }, 32108, 0},
        {[](Sections& s) { put(s[0], 0, 3); }, 32108, 0},
        {[](Sections& s) { put(s[2], 0, 0); }, 32109, 0},
    };
    for (const auto& row : rows) {
        // Every row damages a fresh module, but element is reused, so adopting must replace the
        // error left by the row before.
        Sections module = german();
        row.damage(module);
        adopt(module);
        EXPECT_EQ(reason_for_failing(),
                  "Error Text init error: " + std::to_string(row.error) + " (Info: " + std::to_string(row.info) + ")");
    }
}

TEST_F(ErrorTextModule, TheReasonIsCutToTheSmallestBuffer)
{
    element.init_error = Error{32106};
    element.init_info = 65535;
    // Of the 42 characters of the full reason, 39 fit beside the terminator, which cuts 65535 to
    // 655.
    request.columns = request.buffer_length = 40;
    EXPECT_EQ(reason_for_failing(), "Error Text init error: 32106 (Info: 655");
}

} // namespace
} // namespace vrd7::man
