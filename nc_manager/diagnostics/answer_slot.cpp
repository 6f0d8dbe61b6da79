/*
 * Keeps a slot's answer in pool memory; the new block is allocated before the old one is freed, so
 * a failed allocation costs no answer.
 */
#include "nc_manager/diagnostics/answer_slot.h"

#include "nc_manager/storage/memory.h"
#include "shared/text.h"

namespace vrd7::man {

bool XtvMotionAction_alloc_nc_xml_txt_mem(err_rec& err, nc_xml_txt_mem& slot, std::string_view text)
{
    constexpr u64 word = sizeof(u32);
    pool_memory memory;
    // Rounds up to whole words with room for the terminator: 7 characters take 8 bytes, 8 take 12.
    if (!memory.allocate(err, (text.size() + word) / word * word))
        return fail(err, Error::xtvAllocFailed);
    if (!XtvMotionAction_free_nc_xml_txt_mem(err, slot))
        return false;
    slot.block = memory.release<char>();
    copyText(slot.block, text);
    return true;
}

bool XtvMotionAction_free_nc_xml_txt_mem(err_rec& err, nc_xml_txt_mem& slot)
{
    if (!free_pool_block(slot.block))
        return fail(err, Error::xtvFreeFailed);
    slot = {};
    return true;
}

} // namespace vrd7::man
