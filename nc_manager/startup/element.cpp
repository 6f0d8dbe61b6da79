#include "nc_manager/startup/element.h"

#include "nc_manager/objects/allocation.h"
#include "nc_manager/objects/records.h"
#include "nc_manager/startup/logbook.h"
#include "platform/memory.h"

#include <atomic>
#include <new>

namespace vrd7::man {
namespace {

template <typename T>
T* address_in(u32 word)
{
    return Addr32<T>::fromBits(word).get();
}

template <typename T>
u32 word_of(T* address)
{
    return Addr32<T>{address}.bits();
}

nc_list_ele* append_element(nc_list_ele* last)
{
    void* memory = nullptr;
    if (SM_malloc(kx::systemPool, sizeof(nc_list_ele), &memory) != kx::ok) {
        log_failure(Status::outOfMemory);
        return nullptr;
    }
    auto* const element =
        new (memory) nc_list_ele{.version = nc_list_ele::layoutVersion, .owner = nc_list_ele::managerOwner};
    if (last != nullptr)
        last->next = word_of(element);
    else
        anchor_record().firstNcElement = static_cast<u8*>(memory);
    return element;
}

} // namespace

kx::Anchor& anchor_record()
{
    return **GetRpsAnchorAddress(0);
}

element_search get_p_nc_list_ele()
{
    element_search search{.element = anchor_record().firstNcElement.as<nc_list_ele>()};
    if (search.element != nullptr && search.element->version != nc_list_ele::layoutVersion)
        return {Status::wrongElementVersion};
    while (search.element != nullptr && search.element->owner != nc_list_ele::managerOwner) {
        search.last = search.element;
        search.element = address_in<nc_list_ele>(search.element->next);
    }
    return search;
}

list_search get_p_nc_list()
{
    const element_search search = get_p_nc_list_ele();
    if (search.status != Status::ok)
        return {search.status};
    if (search.element == nullptr)
        return {search.last == nullptr ? Status::emptyChain : Status::noManagerElement};
    if (search.element->ncalloc == 0)
        return {Status::managerNotStarted};
    return {Status::ok, static_cast<nc_list*>(address_in<nc_list_head>(search.element->nc_list))};
}

nc_list_ele* find_or_append_element()
{
    const element_search search = get_p_nc_list_ele();
    if (search.status != Status::ok) {
        log_failure(search.status);
        return nullptr;
    }
    return search.element != nullptr ? search.element : append_element(search.last);
}

void publish_element(nc_list_ele& element, nc_list& list)
{
    element.nc_list = word_of<nc_list_head>(&list);
    element.nc_link_area = word_of(&list.nc_link);
    element.ncaccess = word_of(&ncaccess_hw);
    // Clients take this word for the sign that the manager has started.
    std::atomic_signal_fence(std::memory_order_release);
    element.ncalloc = word_of(&ncalloc_hw);
    list.nc_link.published = 1;
}

void reset_nc_list_ele()
{
    nc_list_ele* const element = get_p_nc_list_ele().element;
    if (element == nullptr)
        return;
    element->ncalloc = 0;
    element->ncaccess = 0;
    element->nc_list = 0;
    element->nc_link_area = 0;
    element->spare0 = 0;
    element->spare1 = 0;
}

} // namespace vrd7::man
