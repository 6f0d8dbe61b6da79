/*
 * Maps an `Encoder` input to an index by the drive's hardware type, and reads an encoder's
 * position data through the one data block request that the axis has. A read begins with
 * requestEncoderBlock, which takes the list lock under the caller's ticket. The caller then
 * repeats pollEncoderBlock until the answer is no longer pending, and that last poll gives the
 * lock back.
 */
#include "mc_library/core/homing/encoders.h"

#include "mc_library/core/runtime/list_transaction.h"
#include "shared/bytes.h"
#include "shared/hand_over.h"
#include "shared/hardware_type.h"

namespace vrd7::mc {

EncoderLayout encoderLayoutOf(AxisView axis)
{
    switch (axis.user().hardware.type) {
    case 0: // the drive has not said yet
    case hardware_type::first_generation: return EncoderLayout::cards;
    case hardware_type::zwi: return EncoderLayout::secondOnly;
    case hardware_type::simulated: return EncoderLayout::simulated;
    default: return EncoderLayout::builtIn;
    }
}

std::optional<u8> encoderIndex(EncoderLayout layout, u8 encoder, u8 lastBuiltIn)
{
    // The range is tested on the input, not on the index: with cards, inputs 2 to 4 give 1 to 3,
    // while 1 and 5 give nothing.
    const auto within = [encoder](u8 first, u8 last, int index) {
        return encoder >= first && encoder <= last ? std::optional{static_cast<u8>(index)} : std::nullopt;
    };
    switch (layout) {
    case EncoderLayout::cards: return within(2, 4, encoder - 1);
    // Inputs 1 and 2 both give index 1; 3 gives 2 and 4 gives 3.
    case EncoderLayout::simulated: return within(1, 4, encoder == 1 ? 1 : encoder - 1);
    case EncoderLayout::secondOnly: return within(2, 2, encoder);
    case EncoderLayout::builtIn: break;
    }
    return within(0, lastBuiltIn, encoder);
}

bool requestEncoderBlock(AxisView axis, Ticket& ticket, u16 index, EncoderBlock& into, FbId id)
{
    if (!takeParList(axis, ticket))
        return false;
    // The request of a block that was aborted may still be under way.
    if (observe(axis.config().xfer.kind) == TransferKind::free) {
        into = {}; // so that an answer which is too short has no scaling
        datblock_axstruct& request = axis.user().data_block;
        request.par_id = ParId::encoderDataBlock;
        request.index1_par_id = ParId::encoderDataBlockIndex;
        request.index1 = index;
        request.index2_par_id = ParId::none;
        request.index2 = 0;
        request.buffer_length = sizeof into;
        // The request keeps this address, so the record must stay in place until the answer is in.
        request.buffer = mutableBytesOf(into).data();
        if (McNcaction(axis, ncDATA_BLOCK, ncGET_PAR, id) == Status::ok)
            return true;
    }
    // No lock is left behind when the transfer was busy or refused, so the caller can try again in
    // a later call.
    releaseParList(axis, ticket);
    return false;
}

Answer pollEncoderBlock(AxisView axis, Ticket& ticket)
{
    const datblock_axstruct& request = axis.user().data_block;
    const bool done = observe(request.done) != 0;
    if (!done && observe(request.error) == 0)
        return Answer::pending;
    releaseParList(axis, ticket);
    return done ? Answer::done : Answer::failed;
}

} // namespace vrd7::mc
