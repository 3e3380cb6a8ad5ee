// The decoding step, in two halves so that the main sequence can print between them.
#pragma once

#include "decompress/sdk_adapter.h"

// Tests the properties byte and, if it is valid, keeps its lc, lp and pb for the decoder.
[[nodiscard]] bool accept_properties(const lzma::properties_record& properties);

// Decodes the data at stream_cursor into kernel_size bytes at kernel_begin. False is a data error.
[[nodiscard]] bool decode_kernel();
