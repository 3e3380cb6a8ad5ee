// A one-call LZMA decoder over the SDK's streaming one: the whole input lies in memory, the output
// is its own dictionary, and nothing is allocated. The SDK has another LzmaDecode, hence the
// namespace.
#pragma once

#include <stddef.h>
#include <stdint.h>

namespace lzma {

enum class result { LZMA_RESULT_OK, LZMA_RESULT_DATA_ERROR };
using enum result;

// A stream's first bytes: the properties byte, then a dictionary size that has no effect.
struct properties_record {
    uint8_t bytes[5];
};

struct CLzmaDecoderState {
    uint32_t lc, lp, pb;
    uint32_t* workspace; // Only a record: the cells are always those at decoder_workspace.
};
static_assert(sizeof(CLzmaDecoderState) == 4 * sizeof(uint32_t), "four words of the zeroed block");

// Splits the properties byte into lc, lp and pb. An invalid one leaves `state` as it is.
[[nodiscard]] result LzmaDecodeProperties(CLzmaDecoderState& state,
                                          const properties_record& properties);

// Decodes until the output is full or an end marker comes. Input that runs out, or a match from
// before the output's first byte, is a data error; the two counts hold only on success.
[[nodiscard]] result LzmaDecode(const CLzmaDecoderState& state, const uint8_t* input,
                                size_t input_size, uint8_t* output, size_t output_size,
                                size_t& consumed, size_t& produced);

} // namespace lzma
