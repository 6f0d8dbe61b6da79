// Type, length and English name of every known ParID. The table is large: only the manager's dictionary and the drive
// model include it, everything else needs just par_ids.h.
#pragma once

#include <array>
#include <cstddef>
#include <span>

#include "shared/par_ids.h"

namespace vrd7 {

struct ParRow {
    ParId id;
    ParType type;
    u8 length;
    const char* name;
    std::array<ParType, 4> members; // of a structure, in order; ParType::none behind the last
};

// The length in bytes that a type fixes; 0 for the types whose length only the row tells.
constexpr u8 fixedLength(ParType type)
{
    switch (type) {
    case ParType::boolean:
    case ParType::int8:
    case ParType::uint8: return 1;
    case ParType::int16:
    case ParType::uint16: return 2;
    case ParType::int32:
    case ParType::uint32:
    case ParType::float32:
    case ParType::dataBlock:
    case ParType::binaryBlock: return 4;
    case ParType::dateTime: return 5;
    default: return 0;
    }
}

namespace par_table_detail {

using enum ParType;

inline constexpr ParRow rows[] = {
#define VRD7_PAR(number, constant, type, length, name, ...) {ParId::constant, type, length, name, {__VA_ARGS__}},
#include "shared/par_ids.def"
#undef VRD7_PAR
};

} // namespace par_table_detail

inline constexpr std::span<const ParRow> parTable{par_table_detail::rows};

// The ParID under which the table describes `id`: the eight units or instances of a parameter share one row.
constexpr ParId describingParId(ParId id)
{
    constexpr u16 firstShared = firstInstanceParId - instanceParIdShift;
    constexpr u16 sharers = 8;
    const u16 number = toNumber(id);
    if (number < firstShared || number > lastInstanceParId) {
        return id;
    }
    const int first = number - number % sharers;
    return static_cast<ParId>(isReserved(id) ? first - instanceParIdShift : first);
}

// The row that describes `id`, or nullptr for an unknown ParID.
constexpr const ParRow* findParRow(ParId id)
{
    const ParId key = describingParId(id);
    std::size_t low = 0;
    std::size_t high = parTable.size();
    while (low < high) {
        const std::size_t middle = (low + high) / 2;
        if (parTable[middle].id < key) {
            low = middle + 1;
        } else {
            high = middle;
        }
    }
    return low < parTable.size() && parTable[low].id == key ? &parTable[low] : nullptr;
}

namespace par_table_detail {

constexpr bool lengthFitsType(const ParRow& row)
{
    int memberLength = 0;
    for (const ParType member : row.members) {
        memberLength += fixedLength(member);
    }
    if (row.type == structure) {
        return row.length == memberLength;
    }
    return memberLength == 0 && (row.type == text || row.type == bytes || row.length == fixedLength(row.type));
}

template <typename Predicate>
constexpr bool everyRow(Predicate holds)
{
    bool all = true;
    for (const ParRow& row : rows) {
        all = all && holds(row);
    }
    return all;
}

static_assert(everyRow([previous = ParId::none](const ParRow& row) mutable {
                  const bool ascending = previous < row.id;
                  previous = row.id;
                  return ascending;
              }),
              "par_ids.def must be sorted by number, with each number once");
static_assert(everyRow([](const ParRow& row) { return describingParId(row.id) == row.id; }),
              "a row from 0x0800 on must carry the first of its eight numbers, without the instance shift");
static_assert(everyRow(lengthFitsType), "a length in par_ids.def contradicts its type");
static_assert(findParRow(instanceParId(ParId::evwrEventLevel, 3))->id == ParId::evwrEventLevel);

} // namespace par_table_detail

} // namespace vrd7
