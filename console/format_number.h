#pragma once

#include <stdint.h>

// Writes `value` in `base` (2 or more) as a field of at least `width` bytes and returns its length.
// The buffer must hold the field; no terminator follows it. Any value but 0 sets a flag.
extern "C" [[nodiscard]] int32_t format_number(char* buffer, uint32_t value, uint32_t base,
                                               int32_t negative, int32_t width, int32_t left_adjust,
                                               char pad_byte, int32_t upper_case);
