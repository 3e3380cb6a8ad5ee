// The addresses of the memory map that C++ uses. boot/loader.ld defines them and draws the map.
#pragma once

#include <stdint.h>

extern "C" {
extern uint8_t kernel_begin[];
extern const uint8_t image_begin[];
extern const uint8_t stream_begin[];
extern const uint8_t image_limit[];
extern uint8_t stack_top[];
extern uint32_t decoder_workspace[];
}

// To C++ each name above is an object of its own, so they are subtracted as numbers.
inline uintptr_t address_of(const void* place) {
    return reinterpret_cast<uintptr_t>(place);
}
