#include "decompress/sdk_adapter.h"

#include "memory_map.h"

#include <LzmaDec.h>

namespace lzma {
namespace {

constexpr uint32_t lc_values = 9, lp_values = 5, pb_values = 5;

// These are private to LzmaDec.c: LZMA_BASE_SIZE, LZMA_LIT_SIZE, half of kBitModelTotal, and
// kMatchSpecLenStart, which remainLen holds once the end marker is met.
constexpr uint32_t base_cells = 1846, literal_cells = 768;
constexpr CLzmaProb one_half = 0x400;
constexpr unsigned end_marker_met = 274;

static_assert(sizeof(CLzmaProb) == sizeof decoder_workspace[0], "build with _LZMA_PROB32");

// Subtracts `unit` as often as it fits, and tells how often that was.
uint32_t take_out(uint32_t& value, uint32_t unit) {
    uint32_t count = 0;
    for (; value >= unit; value -= unit)
        ++count;
    return count;
}

// The SDK does this too, but only once it has five bytes of input.
void reset_cells(const CLzmaDecoderState& state) {
    const uint32_t count = base_cells + (literal_cells << (state.lc + state.lp));
    for (uint32_t i = 0; i < count; ++i)
        decoder_workspace[i] = one_half;
}

// Offers the decoder `size` more bytes; `size` becomes the number that it took. False if it failed
// or wants more.
bool feed(CLzmaDec& decoder, const uint8_t* bytes, size_t& size) {
    ELzmaStatus status;
    const SRes outcome =
        LzmaDec_DecodeToDic(&decoder, decoder.dicBufSize, bytes, &size, LZMA_FINISH_ANY, &status);
    return outcome == SZ_OK && status != LZMA_STATUS_NEEDS_MORE_INPUT;
}

} // namespace

result LzmaDecodeProperties(CLzmaDecoderState& state, const properties_record& properties) {
    uint32_t byte = properties.bytes[0]; // (pb * lp_values + lp) * lc_values + lc
    if (byte >= pb_values * lp_values * lc_values)
        return LZMA_RESULT_DATA_ERROR;

    state.pb = take_out(byte, lp_values * lc_values);
    state.lp = take_out(byte, lc_values);
    state.lc = byte;
    return LZMA_RESULT_OK;
}

result LzmaDecode(const CLzmaDecoderState& state, const uint8_t* input, size_t input_size,
                  uint8_t* output, size_t output_size, size_t& consumed, size_t& produced) {
    reset_cells(state);
    if (input_size == 0)
        return LZMA_RESULT_DATA_ERROR;

    // With the largest dictionary size, only the output's first byte limits a match's distance.
    CLzmaDec decoder;
    decoder.prop = {.lc = state.lc, .lp = state.lp, .pb = state.pb, .dicSize = UINT32_MAX};
    decoder.probs = decoder_workspace;
    decoder.dic = output;
    decoder.dicBufSize = output_size;
    LzmaDec_Init(&decoder);

    // The first byte carries no information, yet the SDK refuses any but 0: it gets a 0 instead.
    const uint8_t zero = 0;
    size_t first = 1, rest = input_size - first;
    feed(decoder, &zero, first);
    const bool finished = feed(decoder, input + first, rest);
    consumed = first + rest;
    produced = decoder.dicPos;

    // To the SDK an end marker is an error if the range coder is left with a remainder.
    return finished || decoder.remainLen == end_marker_met ? LZMA_RESULT_OK
                                                           : LZMA_RESULT_DATA_ERROR;
}

} // namespace lzma
