// Holds the records of <vrd7/mc.h> to the table in <vrd7/layouts.def>. Nothing here runs: the checks are all made by
// the compiler, once for every row and once for every record.
#include <vrd7/mc.h>

#include <cstddef>
#include <iterator>
#include <type_traits>

namespace vrd7::layouts {
namespace {

// Each member where its row says, and of the type that the row gives, which fixes its size too.
#define VRD7_RECORD(record, size)                                                                                      \
    namespace record##_rows                                                                                            \
    {                                                                                                                  \
        using Record = record;                                                                                         \
        static_assert(sizeof(Record) == (size), #record " has changed its size");
#define VRD7_MEMBER(offset, type, member)                                                                              \
    static_assert(std::is_same_v<decltype(Record::member), type>, #member " has changed its type");                    \
    static_assert(offsetof(Record, member) == (offset), #member " has moved");
#define VRD7_END() }
#include <vrd7/layouts.def>
#undef VRD7_RECORD
#undef VRD7_MEMBER
#undef VRD7_END

struct Row {
    std::size_t offset;
    std::size_t size;
    std::size_t
        initializers; // that the member takes in an aggregate initialisation: one, or one for each element of an array
};

template <typename Member>
constexpr Row rowOf(std::size_t offset)
{
    return {offset, sizeof(Member), std::is_array_v<Member> ? std::extent_v<Member> : 1};
}

// The rows follow one another in the record without overlapping, and the last ends within it.
template <std::size_t count>
constexpr bool inOrder(const Row (&rows)[count], std::size_t recordSize)
{
    std::size_t end = 0;
    for (const Row& row : rows) {
        if (row.offset < end)
            return false;
        end = row.offset + row.size;
    }
    return end <= recordSize;
}

template <std::size_t count>
constexpr std::size_t initializersOf(const Row (&rows)[count])
{
    std::size_t total = 0;
    for (const Row& row : rows)
        total += row.initializers;
    return total;
}

// Converts to the type of any member, so that a record can be initialised with as many of these as it has members.
struct AnyMember {
    template <typename T>
    operator T() const; // NOLINT(google-explicit-constructor): only ever named in an unevaluated initialisation
};

template <typename Record, std::size_t... index>
constexpr bool takesInitializers(std::index_sequence<index...> /*count*/)
{
    return requires
    {
        Record{(static_cast<void>(index), AnyMember{})...};
    };
}

// The rows of a record in order, and no member without a row: a record with one more member than the rows give would
// take one more initialiser.
#define VRD7_RECORD(record, size)                                                                                      \
    namespace record##_rows                                                                                            \
    {                                                                                                                  \
        constexpr Row rows[] = {
#define VRD7_MEMBER(offset, type, member) rowOf<type>(offset),
#define VRD7_END()                                                                                                     \
    }                                                                                                                  \
    ;                                                                                                                  \
    static_assert(inOrder(rows, sizeof(Record)), "the rows are out of the order of the members");                      \
    static_assert(takesInitializers<Record>(std::make_index_sequence<initializersOf(rows)>{}),                         \
                  "the members cannot be counted");                                                                    \
    static_assert(!takesInitializers<Record>(std::make_index_sequence<initializersOf(rows) + 1>{}),                    \
                  "a member has no row");                                                                              \
    }
#include <vrd7/layouts.def>
#undef VRD7_RECORD
#undef VRD7_MEMBER
#undef VRD7_END

} // namespace
} // namespace vrd7::layouts
