// Reading the image of a drive's boot loader or operating system, or of a container with several operating systems.
// Pure: any bytes may be given, and nothing outside them is read.
#pragma once

#include "nc_manager/firmware/state.h"
#include "shared/bytes.h"

namespace vrd7::man {

// Every image has at least so many bytes, and what describes it lies within them.
inline constexpr std::size_t sysmod_header_size = 384;

struct value_range {
    u8 lowest = 0;
    u8 highest = 0;

    bool holds(u8 value) const { return value >= lowest && value <= highest; }
};

struct sysmod_desc {
    Bytes image; // as it goes to the drive, with its header
    ParId par_id{};
    sysmod_identity identity;
    value_range classes;
    value_range variants; // of the second identification byte
    bool is_container = false;

    // As the image codes them, for the network trace.
    Bytes date_field;
    u8 class_code = 0;
    u8 variant_code = 0;

    bool fits(u8 hardware_class, u8 variant) const { return classes.holds(hardware_class) && variants.holds(variant); }
};

bool is_system_module(Bytes bytes);

// The length that an image's header gives; nothing when the bytes end before it.
std::optional<u32> declared_length(Bytes bytes);

// Describes the image that the bytes begin with; nothing when it is damaged or longer than they are.
std::optional<sysmod_desc> read_sysmod_mb(Bytes bytes);

// Walks through the images that are meant for drives: those in a container, or else the module itself.
class sysmod_walk {
public:
    // Nothing for a container that has no sub-module, or does not say where they begin.
    static std::optional<sysmod_walk> through(const sysmod_desc& module);

    bool done() const { return remaining_ == 0; }
    // Nothing for a damaged one, which ends the walk.
    std::optional<sysmod_desc> next();

private:
    sysmod_walk(Bytes images, unsigned count) : rest_{images}, remaining_{count} {}

    Bytes rest_;
    unsigned remaining_;
};

} // namespace vrd7::man
