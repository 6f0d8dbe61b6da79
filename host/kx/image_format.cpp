/*
 * Reads module images, whose numbers are big-endian: a header, a table of section starts, the
 * sections, and checksum words at the end. Loaders can ask holdsImage() whether a block of bytes
 * is long enough for its image, since the other functions get a bare pointer and trust the length
 * in the header. sectionOf() checks the table before it gives out a section, and the MO_ calls
 * build on it. The conv_ calls turn module names into packed numbers and back.
 */
#include "host/kx/image_format.h"

#include "shared/text.h"

namespace vrd7::host::os {
namespace {

// A packed name is a big-endian number with one digit a character; the digit 0 ends the name.
constexpr std::string_view nameCharacters = "$_0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";
// The 64 characters and the end digit make base 65. Ten digits fit into 64 bits, since 65 to the
// power of 10 is about 1.35e18.
constexpr u64 nameBase = nameCharacters.size() + 1;

constexpr u32 wordSize = 4;

u32 bigWordAt(const u8* address)
{
    return byteSwapped(load<u32>({address, wordSize}));
}

kx::ImageHeader headerOf(const u8* image)
{
    return load<kx::ImageHeader>({image, sizeof(kx::ImageHeader)});
}

bool isMarked(const u8* image)
{
    return image != nullptr && image[0] == kx::imageMark[0] && image[1] == kx::imageMark[1];
}

// Where the word stands that holds the start of a section.
u32 startWordOf(u32 section)
{
    return sizeof(kx::ImageHeader) + wordSize * section;
}

// The length of the image without its checksum words.
u32 coveredLength(const u8* image)
{
    // One checksum word belongs to each run that has been started, hence the rounding up: a length
    // of runWithWord + 5 has two words, which leaves checksumRun + 1 bytes covered. The 64-bit
    // type keeps the sum below from overflowing.
    constexpr u64 runWithWord = kx::checksumRun + wordSize;
    const u32 length = lengthOfImage(image);
    return length - wordSize * static_cast<u32>((length + runWithWord - 1) / runWithWord);
}

bool hasSoundLength(const u8* image)
{
    const u32 length = lengthOfImage(image);
    // The first test must come first: for a length of 1 to 3, taking off a checksum word would
    // wrap below zero.
    return length > sizeof(kx::ImageHeader) && length == kx::imageLength(coveredLength(image));
}

// The word that brings the sum of the run's words to zero.
u32 checksumOf(Bytes run)
{
    // The subtraction wraps on purpose: the words 1 and 2 give 0xFFFFFFFD, and all three add up to
    // zero.
    u32 checksum = 0;
    for (ByteReader words{run}; words.remaining() != 0;)
        checksum -= words.readBig<u32>();
    return checksum;
}

} // namespace

u32 lengthOfImage(const u8* image)
{
    return bigWordAt(headerOf(image).length);
}

std::optional<Bytes> sectionOf(const u8* image, u32 section)
{
    if (!isMarked(image) || section >= headerOf(image).sectionCount)
        return std::nullopt;
    // The table has one word more than there are sections, as each section ends where the next
    // starts and the last needs an end too. Two sections have three words.
    const u32 headerEnd = startWordOf(headerOf(image).sectionCount + 1);
    if (headerEnd > lengthOfImage(image))
        return std::nullopt;
    const u32 start = bigWordAt(image + startWordOf(section));
    const u32 end = bigWordAt(image + startWordOf(section + 1));
    // Equal start and end are allowed and make an empty section.
    if (start < headerEnd || start > end || end > lengthOfImage(image))
        return std::nullopt;
    return Bytes{image + start, end - start};
}

kx::ImageInfo infoOf(const u8* image)
{
    return load<kx::ImageInfo>(sectionOf(image, kx::infoSection).value_or(Bytes{}));
}

bool holdsImage(Bytes bytes)
{
    const u8* image = bytes.data();
    // The size is tested first, because the mark and the length are read from these very bytes.
    return bytes.size() >= sizeof(kx::ImageHeader) && isMarked(image) && lengthOfImage(image) <= bytes.size() &&
           hasSoundLength(image);
}

extern "C" {

kx::Status conv_asc2qvstr(const char* text, kx::PackedName* name)
{
    // Asking for one character more than is allowed lets a name that is too long show itself.
    const std::string_view characters = textAt(text, kx::maxModuleNameLength + 1);
    if (characters.empty() || characters.size() > kx::maxModuleNameLength)
        return kx::invalidArgument;
    u64 number = 0;
    u64 weight = 1;
    for (const char character : characters) {
        const std::size_t position = nameCharacters.find(character);
        if (position == std::string_view::npos)
            return kx::invalidArgument;
        // The first character is the lowest digit. "$0" has the digits 1 and 3, so the number is 1
        // + 3 * 65 = 196.
        number += (position + 1) * weight;
        weight *= nameBase;
    }
    store(name->bytes, __builtin_bswap64(number));
    return kx::ok;
}

kx::Status conv_qvstr2asc(const kx::PackedName* name, char* text)
{
    TextBuilder characters{{text, kx::maxModuleNameLength + 1}};
    u64 number = __builtin_bswap64(load<u64>(name->bytes));
    // 196 gives digit 1, "$", then 3, "0", and ends at 0. A number such as 65 stops at once with a
    // rest, which the test below refuses, since no name packs to it.
    for (; number % nameBase != 0; number /= nameBase)
        characters.append(nameCharacters[number % nameBase - 1]);
    return number == 0 && characters.size() != 0 && !characters.wasCut() ? kx::ok : kx::invalidArgument;
}

kx::Status MO_read(const void* image, u32 section, u32 offset, const u8** address)
{
    const std::optional<Bytes> bytes = sectionOf(static_cast<const u8*>(image), section);
    if (!bytes)
        return kx::invalidImage;
    // Offset 0 is valid even in an empty section. Otherwise the offset must lie inside: of 16
    // bytes, 15 is the last.
    if (offset != 0 && offset >= bytes->size())
        return kx::invalidArgument;
    *address = bytes->data() + offset;
    return kx::ok;
}

kx::Status MO_section_lng(const void* image, u32 section, u32* length)
{
    const std::optional<Bytes> bytes = sectionOf(static_cast<const u8*>(image), section);
    *length = bytes ? static_cast<u32>(bytes->size()) : 0;
    // The status tells a missing section from an empty one, as both have length 0.
    return bytes ? kx::ok : kx::invalidImage;
}

kx::Status MO_chk_checksum(void* address, u32 mode)
{
    u8* image = static_cast<u8*>(address);
    if (!isMarked(image) || !hasSoundLength(image))
        return kx::invalidImage;
    ByteReader covered{Bytes{image, coveredLength(image)}};
    // The words stand together behind the covered bytes, one for each run in order; the last run
    // may be shorter. Writing needs the mark and the length in place beforehand, since they decide
    // where the words go.
    for (u8* word = image + coveredLength(image); covered.remaining() != 0; word += wordSize) {
        const u32 checksum = checksumOf(covered.take(std::min<std::size_t>(covered.remaining(), kx::checksumRun)));
        if (mode == kx::writeChecksum)
            store({word, wordSize}, byteSwapped(checksum));
        else if (bigWordAt(word) != checksum)
            return kx::wrongChecksum;
    }
    return kx::ok;
}

} // extern "C"
} // namespace vrd7::host::os
