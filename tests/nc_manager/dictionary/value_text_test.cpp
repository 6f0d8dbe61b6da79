/*
 * Checks the conversion between the bytes of a parameter value and its text, with the type taken
 * from the parameter dictionary by the parameter's ID. Writing turns text into a value with a
 * length and a small fixed store; reading turns bytes into text and reports how many bytes the
 * value has. Rows that convert cleanly are run in both directions, lenient spellings only from
 * text to bytes. The remaining tests cover unknown IDs and the limits of values and fields.
 */
#include "nc_manager/dictionary/par_dictionary.h"
#include "nc_manager/dictionary/value_text.h"

#include <gmock/gmock.h>

#include <vector>

namespace vrd7::man {
namespace {

using testing::Each;
using testing::ElementsAre;

constexpr auto unknown_id = ParId{0x7FF0};

struct conversion {
    ParId id;
    std::string text;
    std::vector<u8> bytes;
};

// Only the first length bytes belong to the value. Length must not exceed the store, which is not
// so for long types such as the order text.
std::vector<u8> bytes_of(const par_value& value)
{
    return {value.bytes.begin(), value.bytes.begin() + value.length};
}

void expect_text_to_data(const conversion& row)
{
    const value_from_text result = convert_text_to_wr_dat(row.id, row.text);
    EXPECT_EQ(result.error, Error::none) << row.text;
    EXPECT_EQ(bytes_of(result.value), row.bytes) << row.text;
}

TEST(ParDictionary, InstancesShareTheDescriptorOfTheirType)
{
    ASSERT_NE(ptr_par_desc(ParId{0x1210}), nullptr);
    EXPECT_EQ(ptr_par_desc(ParId{0x8A13}), ptr_par_desc(ParId{0x1210}));
    EXPECT_EQ(len_par_dat(ParId::startAbsolute), 5);
    EXPECT_EQ(info_par_dat(ParId::startAbsolute).type, 12);
    // 0xFFFF stands for "unknown" in both length and type, so callers must test for it before
    // using either as a size.
    EXPECT_EQ(len_par_dat(unknown_id), 0xFFFF);
    EXPECT_EQ(info_par_dat(unknown_id).type, 0xFFFF);
}

TEST(ValueText, EveryTypeConvertsBothWays)
{
    // The texts are in the exact form that reading produces, or the way back would not match.
    // Numbers are stored low byte first, so 258 becomes 2, 1, 0, 0. Structured values list their
    // members separated by blanks: "-2 3 4" is a 32-bit number followed by two single bytes.
    const conversion rows[] = {
        {ParId::quickstop, "", {}},
        {ParId::motorPolePairs, "200", {200}},
        {ParId::var0I16, "-5", {0xFB, 0xFF}},
        {ParId::brakeCommand, "65535", {0xFF, 0xFF}},
        {ParId::evwrEventLevel, "-2147483648", {0, 0, 0, 0x80}},
        {ParId::statusBits, "4294967295", {0xFF, 0xFF, 0xFF, 0xFF}},
        {ParId::camData, "258", {2, 1, 0, 0}},
        {ParId::brakeTestTorque, "1.0000001", {0x01, 0x00, 0x80, 0x3F}},
        {ParId::startHoming, "-2 3 4", {0xFE, 0xFF, 0xFF, 0xFF, 3, 4}},
        {ParId::startPositive, "-2.5 1", {0, 0, 0x20, 0xC0, 1}},
        {ParId::writeSegment, "abcdef", {'a', 'b', 'c', 'd', 'e', 'f'}},
    };
    for (const conversion& row : rows) {
        expect_text_to_data(row);

        char text[max_par_text_size];
        const text_from_value result = convert_rd_dat_to_text(row.id, row.bytes, text);
        EXPECT_EQ(result.error, Error::none);
        EXPECT_EQ(text, row.text);
        EXPECT_EQ(result.length, row.bytes.size()) << row.text;
    }
}

TEST(ValueText, TextIsReadAsLenientlyAsStoredTablesExpect)
{
    // Not reversible, hence checked in one direction only. A leading zero does not mean octal, so
    // "010" is 10. Too large a 32-bit number stops at the largest signed value, while 300 in one
    // byte keeps only its low part, 300 - 256 = 44. Text without a number gives 0, and short
    // character data is filled with zeros.
    const conversion rows[] = {
        {ParId::var0I16, "0x10", {16, 0}},
        {ParId::evwrEventLevel, "0XFFFFFFFE", {0xFE, 0xFF, 0xFF, 0xFF}},
        {ParId::evwrEventLevel, "9999999999", {0xFF, 0xFF, 0xFF, 0x7F}},
        {ParId::brakeCommand, "010", {10, 0}},
        {ParId::brakeCommand, "-1", {0xFF, 0xFF}},
        {ParId::motorPolePairs, "300", {44}},
        {ParId::motorPolePairs, "many", {0}},
        {ParId::overrides, "1,0x102", {1, 0, 2, 1}},
        {ParId::writeSegment, "ab", {'a', 'b', 0, 0, 0, 0}},
    };
    for (const conversion& row : rows)
        expect_text_to_data(row);
}

TEST(ValueText, MissingMembersAreZeroWhateverFollowsTheTerminator)
{
    // The explicit length of 5 keeps the characters behind the terminator in the view. Reading on
    // past it would give 7, 8, 9 instead of 7 and zeros.
    const std::string_view field{"7\0"
                                 "8 9",
                                 5};
    EXPECT_THAT(convert_text_to_wr_dat(ParId::startHoming, field).value.bytes, ElementsAre(7, 0, 0, 0, 0, 0));
}

TEST(ValueText, DateAndTimeCanOnlyBeRead)
{
    const auto text_of = [](u64 year_code) {
        // Packs 40 bits: year from bit 33, month from 29, day from 24, hour from 19, minute from
        // 13, second from 7 and hundredths below. The month needs u64, since 12 << 29 does not fit
        // in an int.
        const u64 bits = year_code << 33 | u64{12} << 29 | 31 << 24 | 3 << 19 | 59 << 13 | 7 << 7 | 99;
        const u8 packed[] = {u8(bits >> 32), u8(bits >> 24), u8(bits >> 16), u8(bits >> 8), u8(bits)};
        char text[max_par_text_size];
        EXPECT_EQ(convert_rd_dat_to_text(ParId::moduleDate, packed, text).length, 6);
        return std::string{text};
    };
    // Codes from 70 on count from 1900, so 124 is 2024 and 70 is 1970, while 69 belongs to the
    // next century as 2069.
    EXPECT_EQ(text_of(124), "2024/12/31,03:59:07.99");
    EXPECT_EQ(text_of(69), "2069/12/31,03:59:07.99");
    EXPECT_EQ(text_of(70), "1970/12/31,03:59:07.99");
    EXPECT_EQ(convert_text_to_wr_dat(ParId::moduleDate, "2024/12/31").error, Error{32064});
}

TEST(ValueText, AnUnknownParIdIsCopiedButNotConverted)
{
    const u8 source[] = {1, 2, 3, 4, 5, 6};
    char text[8] = "old";
    // Without a descriptor the length is unknown, so the full six bytes of the store are copied.
    EXPECT_THAT(bytes_of(copy_service_par_dat(unknown_id, source)), ElementsAre(1, 2, 3, 4, 5, 6));
    EXPECT_EQ(convert_text_to_wr_dat(unknown_id, "1").error, Error{32067});
    EXPECT_EQ(convert_rd_dat_to_text(unknown_id, source, text).error, Error{32067});
    // A failed conversion must clear the field, or the caller would show the old text as the
    // value.
    EXPECT_STREQ(text, "");
}

TEST(ValueText, NothingIsTouchedBeyondAValueOrAField)
{
    const u16 source = 0x0102;
    EXPECT_THAT(copy_service_par_dat(ParId::brakeCommand, &source).bytes, ElementsAre(2, 1, 0, 0, 0, 0));

    // The order text has 18 bytes but a value stores only six. The length is still reported while
    // the bytes stay zero; copying 18 bytes would read far beyond the two-byte source.
    for (const par_value& value : {copy_service_par_dat(ParId::orderText, &source),
                                   convert_text_to_wr_dat(ParId::orderText, "a long order text").value}) {
        EXPECT_EQ(value.length, 18);
        EXPECT_THAT(value.bytes, Each(0));
    }

    // Room for three digits and the terminator, so 123456 is cut to 123.
    char text[4];
    convert_rd_dat_to_text(ParId::statusBits, bytesOf(u32{123456}), text);
    EXPECT_STREQ(text, "123");
}

} // namespace
} // namespace vrd7::man
