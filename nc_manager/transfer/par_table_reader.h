// Reads a drive parameter table. Everything here is pure; the text must stay while its parameters are in use.
//
//     <VordanParameters>
//       <AnyGroup> <Parameter ID="111" Value="0.5" VersionFrom="0x0200" Disabled="FALSE"/> </AnyGroup>
//     </VordanParameters>
#pragma once

#include "nc_manager/config/xml_reader.h"
#include "shared/bytes.h"
#include "shared/err_rec.h"

namespace vrd7::man {

// A value as the drive takes it: in the length of its ParID's descriptor.
struct table_value {
    u8 length = 0;
    u8 data[255]{};

    Bytes bytes() const { return {data, length}; }
};

struct table_parameter {
    i32 id = 0;            // as the table has it, so possibly no ParID at all
    std::string_view text; // of the value, within the table: its entities are not decoded
    u16 version_from = 0;

    // ParId::none, which has no descriptor, for a number beyond 16 bits.
    ParId par_id() const { return id >= 0 && id <= UINT16_MAX ? ParId{static_cast<u16>(id)} : ParId::none; }
    bool applies_to(u16 firmware_version) const { return version_from <= firmware_version; }

    // These two answer with the error record to report, whose number is Error::none when all is well.
    err_rec check_access(bool reserved_allowed) const;
    err_rec convert(table_value& value, bool reserved_allowed) const;

    err_rec not_convertible() const { return {ParId::none, Error::parTableTextParInvalid, static_cast<u32>(id)}; }
};

class par_table_reader {
public:
    par_table_reader() = default;
    explicit par_table_reader(std::string_view text) : xml_{nc_xmlMemOpen(text)} {}

    // The next parameter that is not disabled. Nothing at the end of the table, and from a fault in it on.
    std::optional<table_parameter> rd_next_xml_vrd_par();

    bool failed() const { return error_.number != Error::none; }
    const err_rec& error() const { return error_; }

private:
    enum class stage : u8 { unopened, reading, ended };

    void init_xml_vrd_par();
    void enter_group();
    void leave_group();
    std::optional<table_parameter> read_parameter();
    std::nullopt_t fail(Error number, u32 info = 0);

    nc_xml xml_;
    stage stage_ = stage::unopened;
    u32 count_ = 0; // parameters returned
    err_rec error_{};
};

// The text of a table in a module or a file, without the zeros that may pad it.
std::string_view table_text(Bytes data);

// A character takes at most this many in an attribute.
inline constexpr std::size_t longest_entity = 6;

// Writes a text so that it can stand in an attribute, and the reader gives it back unchanged.
void append_escaped(ByteWriter& out, std::string_view text);

} // namespace vrd7::man
