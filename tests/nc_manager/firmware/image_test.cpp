// The image parser on its own.
#include "nc_manager/firmware/image.h"

#include "host/project/firmware.h"

#include <gmock/gmock.h>

namespace vrd7::host {
namespace {

using namespace testing;

// The lengths of the images that drives would be offered; nothing when any is refused.
std::optional<std::vector<std::size_t>> imageLengths(const ByteVector& bytes)
{
    // A refused module gives an empty walk here, so the single check below covers both a bad
    // header and a bad container.
    const std::optional<man::sysmod_desc> module = man::read_sysmod_mb(bytes);
    std::optional<man::sysmod_walk> walk = module ? man::sysmod_walk::through(*module) : std::nullopt;
    if (!walk)
        return std::nullopt;
    std::vector<std::size_t> lengths;
    while (!walk->done()) {
        const std::optional<man::sysmod_desc> image = walk->next();
        if (!image)
            return std::nullopt;
        // The image is a view into the caller's bytes and not a copy, so its start and end must
        // both lie within them.
        EXPECT_GE(image->image.data(), bytes.data());
        EXPECT_LE(image->image.data() + image->image.size(), bytes.data() + bytes.size());
        lengths.push_back(image->image.size());
    }
    return lengths;
}

TEST(FirmwareImage, HardwareCodesAreRangesOnlyInAnOperatingSystem)
{
    // Section 0 follows the header of 32 bytes and three section bounds.
    const auto described = [](u8 parIdLow, u8 classCode) {
        ByteVector image = buildFirmwareImage({.version = 0x5123, .length = 384, .date = {1, 2, 3, 4, 5}});
        // Section 0 begins at 32 + 3 * 4 = 44. From its byte 29 on come the class code, the
        // parameter id with its low byte first (0xEA, 0x03 is 0x03EA = 1002), the variant code and
        // the byte that replaces the class when its code is 255.
        ByteWriter{MutableBytes{image}.subspan(44 + 29)}.append(ByteVector{classCode, 0x03, parIdLow, 0x13, 40});
        const man::sysmod_desc module = man::read_sysmod_mb(image).value();
        EXPECT_THAT(module.identity, FieldsAre(384, 0x5123, ElementsAre(1, 2, 3, 4, 5)));
        return std::tuple{toNumber(module.par_id), module.classes, module.variants, module.is_container};
    };
    // With id 1002 each half of a code byte is one end of a range: 0x25 means classes 2 to 5, 0x13
    // variants 1 to 3.
    EXPECT_THAT(described(0xEA, 0x25), FieldsAre(1002, FieldsAre(2, 5), FieldsAre(1, 3), false));
    EXPECT_THAT(described(0xEA, 255), FieldsAre(1002, FieldsAre(40, 40), FieldsAre(1, 3), false));
    EXPECT_THAT(described(0xEA, 254), FieldsAre(1002, _, _, true));
    EXPECT_THAT(described(0xE9, 0x25), FieldsAre(1001, FieldsAre(0x25, 0x25), FieldsAre(0x13, 0x13), false));
}

// Under the sanitizers this also shows that nothing outside the bytes is read.
TEST(FirmwareImage, NoCutAndNoChangedByteLeadsOutsideTheImage)
{
    const ByteVector container =
        buildFirmwareContainer({buildFirmwareImage({.length = 384}), buildFirmwareImage({.length = 400})});
    ASSERT_THAT(imageLengths(container), Optional(ElementsAre(384, 400)));

    for (std::size_t at = 0; at < container.size(); ++at) {
        // The shortest cut is the empty input, which must be refused as well.
        EXPECT_FALSE(imageLengths({container.begin(), container.begin() + at})) << at;
        for (const u8 value : {0x00, 0x01, 0x7F, 0xFF}) {
            ByteVector changed = container;
            changed[at] = value;
            // The result is ignored because some changes still leave an acceptable image; the
            // bounds checks inside the helper are what counts.
            imageLengths(changed);
        }
    }
}

} // namespace
} // namespace vrd7::host
