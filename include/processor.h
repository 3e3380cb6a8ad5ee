// The MIPS32 release 2 core. The constants are macros because the start-up and the linker script
// read them too; the functions are for C++ alone.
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

// Branches to itself until the board is reset.
[[noreturn]] inline void spin_forever() {
    for (;;)
        asm volatile(""); // C++ may drop an endless loop that has no effect.
}

#endif
