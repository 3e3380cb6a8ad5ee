#include "decompress/decode.h"

#include "decompress/stream.h"
#include "memory_map.h"

// Four words of the zeroed block.
lzma::CLzmaDecoderState decoder_state;

bool accept_properties(const lzma::properties_record& properties) {
    return lzma::LzmaDecodeProperties(decoder_state, properties) == lzma::LZMA_RESULT_OK;
}

bool decode_kernel() {
    decoder_state.workspace = decoder_workspace;

    // A size of 0 would send the cache maintenance round the whole address space, and one beyond
    // the room would let the decoder overwrite the running loader.
    const uint32_t room = address_of(image_begin) - address_of(kernel_begin);
    if (kernel_size == 0 || kernel_size > room)
        return false;

    size_t consumed, produced;
    return lzma::LzmaDecode(decoder_state, stream_cursor, stream_remaining, kernel_begin,
                            kernel_size, consumed, produced) == lzma::LZMA_RESULT_OK;
}
