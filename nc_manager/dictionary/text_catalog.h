// The sets of error texts and parameter names that a message can be built from: the built-in English one and one for
// each error-text module. The catalog is filled at start-up and only read afterwards.
#pragma once

#include "shared/bytes.h"
#include "shared/errors.h"

#include <string_view>

namespace vrd7 {
struct ErrorRow;
struct ParRow;
} // namespace vrd7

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

// Gives the element the tables of an error-text module, from its sections 1 to 4, or else the reason why they do not
// fit this manager. Tables that pass can be read without further checks.
void adopt_text_tables(etx_ele& element, std::span<const Bytes, 4> sections);

struct error_texts {
    std::string_view text;
    std::string_view info_text; // empty when messages do not show the info
};

// Of an element without init error. A module that ends before the descriptor answers with its last entry.
error_texts texts_of(const etx_ele& element, const ErrorRow& desc);
std::string_view name_of(const etx_ele& element, const ParRow& desc);

} // namespace vrd7::man
