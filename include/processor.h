// The MIPS32 release 2 core. The first half is macros because the start-up and the linker script
// read it; the second is for C++ alone.
#pragma once

// Coprocessor 0 registers, all with select 0, and the fields that the start-up changes.
#define cp0_count $9
#define cp0_compare $11
#define cp0_status $12
#define cp0_cause $13
#define cp0_config $16
#define cp0_watch_lo $18
#define cp0_watch_hi $19

#define status_cu0 0x10000000
#define status_ksu_erl_exl_ie 0x1f
#define config_k0 7
#define config_k0_write_back 3

#define cache_line_size 32
#define Hit_Writeback_Inv_D 0x15
#define Hit_Invalidate_I 0x10

// The o32 calling convention has a caller reserve this much above sp for a0 to a3.
#define argument_home_size 16

#ifndef __ASSEMBLER__

#include <stdint.h>

// The window on physical addresses that bypasses the caches.
constexpr uintptr_t kseg1 = 0xa0000000;

// Makes instruction fetch see what was stored in `size` bytes, at least 1, from the kseg0 address
// `base`: each line leaves the data cache for memory, and is dropped from the instruction cache.
inline void flush_caches(uintptr_t base, uint32_t size) {
    constexpr uintptr_t line_mask = ~uintptr_t{cache_line_size - 1};
    const uintptr_t last = (base + size - 1) & line_mask;
    for (uintptr_t line = base & line_mask;; line += cache_line_size) {
        asm volatile("cache %0, 0(%1)" : : "i"(Hit_Writeback_Inv_D), "r"(line) : "memory");
        asm volatile("cache %0, 0(%1)" : : "i"(Hit_Invalidate_I), "r"(line) : "memory");
        if (line == last)
            break;
    }
}

// A jump, not a call: the caller's frame is given up for `sp`, and there is no way back.
[[noreturn]] inline void jump_to_kernel(uintptr_t entry, const volatile uint32_t (&arguments)[4],
                                        uintptr_t sp) {
    register uint32_t a0 asm("a0") = arguments[0];
    register uint32_t a1 asm("a1") = arguments[1];
    register uint32_t a2 asm("a2") = arguments[2];
    register uint32_t a3 asm("a3") = arguments[3];
    asm volatile(".set push\n"
                 ".set noreorder\n"
                 "jr %0\n"
                 " move $sp, %1\n" // delay slot
                 ".set pop"
                 :
                 : "r"(entry), "r"(sp), "r"(a0), "r"(a1), "r"(a2), "r"(a3)
                 : "memory");
    __builtin_unreachable();
}

// Branches to itself until the board is reset.
[[noreturn]] inline void spin_forever() {
    for (;;)
        asm volatile(""); // C++ may drop an endless loop that has no effect.
}

#endif
