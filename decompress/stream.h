// The carried stream, from stream_begin up to image_limit: a 13-byte header, then range-coded data.
#pragma once

#include "decompress/sdk_adapter.h"

// Words of the zeroed block; the linker script places them by name.
extern "C" {
extern uint32_t stream_remaining; // Bytes from the cursor up to image_limit.
extern const uint8_t* stream_cursor;
extern uint32_t kernel_size; // The low half of the header's decoded size.
}

// The next byte. It tests nothing: the link has made sure that the header is whole.
extern "C" uint32_t stream_read_byte();

// Reads the header from the stream's start, sets kernel_size and leaves the cursor on the data.
void read_stream_header(lzma::properties_record& properties);
