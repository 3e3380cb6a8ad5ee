#include "decompress/stream.h"

#include "memory_map.h"

uint32_t stream_remaining;
const uint8_t* stream_cursor;
uint32_t kernel_size;

namespace {

uint32_t read_little_endian_word() {
    uint32_t word = 0;
    for (int shift = 0; shift < 32; shift += 8)
        word |= stream_read_byte() << shift;
    return word;
}

} // namespace

// Kept a routine of its own, for a debugger to stop at.
[[gnu::noinline]] uint32_t stream_read_byte() {
    --stream_remaining;
    return *stream_cursor++;
}

void read_stream_header(lzma::properties_record& properties) {
    stream_cursor = stream_begin;
    stream_remaining = address_of(image_limit) - address_of(stream_begin);

    for (uint8_t& byte : properties.bytes)
        byte = static_cast<uint8_t>(stream_read_byte());
    kernel_size = read_little_endian_word();
    read_little_endian_word(); // The size's high half.
}
