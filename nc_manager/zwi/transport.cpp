/*
 * Passes acyclic frames through one-place mailboxes, whose full flag decides which side may touch
 * the contents.
 */
#include "nc_manager/zwi/transport.h"

#include "nc_manager/objects/records.h"
#include "shared/hand_over.h"

namespace vrd7::man {

pl::Result ZWI_AcycWrite(nc_mod& mod, u8 channel, acyc_frame& frame, u32 length)
{
    zwi_channel* const areas = mod.channels[channel].zwi;
    if (areas == nullptr)
        return pl::result::invalidArgument;
    zwi_mailbox& mailbox = areas->request;
    if (observe(mailbox.full) != 0)
        return pl::result::requestPending;

    // The mailbox keeps the bytes of the last request after it is emptied. If that carried counter
    // 7 and the frame also has 7, it goes out as 8.
    if (frame.counter == mailbox.frame[offsetof(acyc_frame, counter)]) {
        ++frame.counter;
        ++mod.acyc.counter;
    }
    copyBytes(mailbox.frame, bytesOf(frame).first(length));
    mailbox.length = length;
    // Raised last, so that the reader finds frame and length complete.
    publish(mailbox.full, 1);
    return pl::result::ok;
}

pl::Result ZWI_AcycRead(nc_mod& mod, u8 channel, acyc_frame& frame, u32 length)
{
    zwi_channel* const areas = mod.channels[channel].zwi;
    if (areas == nullptr || observe(areas->response.full) == 0)
        return pl::result::nothingReceived;
    copyBytes(mutableBytesOf(frame).first(length), areas->response.frame);
    // Cleared only after copying, as this frees the mailbox for the next response.
    publish(areas->response.full, 0);
    return pl::result::ok;
}

} // namespace vrd7::man
