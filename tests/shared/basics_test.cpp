/*
 * Checks the shared helpers at the edges of their ranges: 32-bit addresses, truncating conversion,
 * bounded byte access and bounded text. Each test builds its own small input, and the failure
 * cases go one step past the last value that fits.
 */
#include "shared/addr32.h"
#include "shared/convert.h"
#include "shared/text.h"

#include <gmock/gmock.h>

#include <cmath>

namespace vrd7 {
namespace {

TEST(Addr32, HoldsStaticDataAndFunctions)
{
    // Static, because the address of a local on an ordinary stack may not fit into 32 bits.
    static int value = 7;
    const Addr32<int> address = &value;
    EXPECT_EQ(*address, 7);
    EXPECT_EQ(Addr32<void>{address}.as<int>(), &value);

    // The unary plus turns the captureless lambda into a plain function pointer.
    const Addr32<int(int)> twice = +[](int x) { return 2 * x; };
    EXPECT_EQ(twice(4), 8);
    EXPECT_FALSE(Addr32<int>{});
}

TEST(Addr32, AHighPointerStopsTheProgramAndSaysWhatToDo)
{
    // 4 GiB is the first address that needs a 33rd bit; the pointer is never dereferenced.
    int* const high = reinterpret_cast<int*>(u64{1} << 32);
    EXPECT_DEATH(Addr32<int>{high}, "below 4 GiB: make them static");
}

TEST(Convert, TruncatesOnlyWhatFits)
{
    EXPECT_EQ(truncated<i32>(-2.9), -2);
    // The fraction is dropped before the range counts: -2147483648.5 becomes -2147483648, which
    // still fits, whereas -2147483649.0 below does not.
    EXPECT_EQ(truncated<i32>(-2147483648.5), INT32_MIN);
    EXPECT_EQ(truncated<u16>(-0.5), 0);
    for (const f64 value : {2147483648.0, -2147483649.0, f64{NAN}, f64{INFINITY}})
        EXPECT_FALSE(truncated<i32>(value)) << value;
}

TEST(Bytes, AReadPastTheEndFailsForGood)
{
    const u8 data[] = {1, 2, 3, 4, 5};
    ByteReader reader{data};
    EXPECT_EQ(reader.read<u16>(), 0x0201);
    EXPECT_EQ(reader.readBig<u16>(), 0x0304);
    EXPECT_TRUE(reader.ok());
    // One byte is left, too few for a u16. The u8 after it would fit, but still gives 0 because
    // the failure sticks.
    EXPECT_EQ(reader.read<u16>(), 0);
    EXPECT_EQ(reader.read<u8>(), 0);
    EXPECT_FALSE(reader.ok());
}

TEST(Bytes, AWriteThatDoesNotFitWritesNothing)
{
    u8 data[3] = {};
    ByteWriter writer{data};
    writer.writeBig(u16{0x0102}).write(u16{0xFFFF});
    EXPECT_FALSE(writer.ok());
    EXPECT_THAT(data, testing::ElementsAre(1, 2, 0));
}

TEST(Text, StaysWithinItsField)
{
    char field[8];
    TextBuilder text{field};
    EXPECT_FALSE(text.append("ab").format("%d", -12).wasCut());
    // "ab-12" leaves two characters and the terminator free, so 3456 is cut to "34".
    EXPECT_TRUE(text.format("%u", 3456U).append('x').wasCut());
    EXPECT_STREQ(field, "ab-1234");

    EXPECT_FALSE(copyText({}, "x"));
    // No terminator here: the length must come from the array's size.
    const char full[] = {'a', 'b'};
    EXPECT_EQ(textOf(full), "ab");
}

TEST(Text, NumbersHave32Bits)
{
    // 4294967297 is 2^32 + 1; merely keeping the low 32 bits would give 1 instead of the limit.
    EXPECT_EQ(strtol32("4294967297", nullptr, 10), INT32_MAX);
    EXPECT_EQ(strtol32("-4294967297", nullptr, 10), INT32_MIN);
    EXPECT_EQ(strtoul32("4294967297", nullptr, 10), UINT32_MAX);
    EXPECT_EQ(strtoul32("-2", nullptr, 10), 0xFFFFFFFE);
}

} // namespace
} // namespace vrd7
