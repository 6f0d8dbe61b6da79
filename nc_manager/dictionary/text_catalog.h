// The sets of error texts and parameter names that a message can be built from: the built-in English one and one for
// each error-text module. The catalog is filled at start-up and only read afterwards.
#pragma once

#include "shared/bytes.h"
#include "shared/errors.h"

#include <string_view>

namespace vrd7::man {

// Texts in the order of a descriptor table, in an error-text module's memory (shared/error_text_module.h).
struct text_table {
    Bytes entries;
    Bytes texts;
};

struct etx_ele {
    char name[12]{};
    Error init_error = Error::none; // why the module was refused
    u16 init_info = 0;
    etx_ele* next = nullptr;
    text_table errors{}; // both empty in the built-in element, whose texts stand in the descriptors
    text_table parameters{};
};

// In nc_list.
struct text_catalog {
    etx_ele* first = nullptr;
    etx_ele built_in{};
    bool built_in_present = false;
};

inline constexpr std::string_view built_in_texts_name = "$$XtvEtxEn";

void append_etx_ele(text_catalog& catalog, etx_ele& element);

// Once, after the error-text modules were read.
void append_built_in_texts(text_catalog& catalog);

// The first element of that name, or null.
const etx_ele* ptr_etx_ele(const text_catalog& catalog, std::string_view name);

} // namespace vrd7::man
