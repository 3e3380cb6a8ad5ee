// The main sequence: the start-up jumps here, and it ends in the kernel or in a halt.
#include "console/formatter.h"
#include "decompress/decode.h"
#include "decompress/stream.h"
#include "memory_map.h"
#include "processor.h"

// A word of the zeroed block.
uintptr_t kernel_load_address;

extern "C" [[noreturn]] void system_halt() {
    console_printf("\nSystem halted!\n");
    spin_forever();
}

extern "C" [[noreturn]] void boot_main(uint32_t a0, uint32_t a1, uint32_t a2, uint32_t a3) {
    // Volatile puts them into the frame now, and leaves them there until the jump.
    const volatile uint32_t boot_arguments[] = {a0, a1, a2, a3};

    console_printf("\n\nTarquel kernel loader for AR7XXX/AR9XXX\n");
    console_printf("Copyright (C) 2026 The Tarquel authors <tarquel@example.org>\n");
    kernel_load_address = address_of(kernel_begin);

    lzma::properties_record properties;
    read_stream_header(properties);
    if (!accept_properties(properties)) {
        console_printf("Incorrect LZMA stream properties!\n");
        system_halt();
    }

    console_printf("Decompressing kernel... ");
    if (!decode_kernel()) {
        console_printf("failed, ");
        console_printf("data error!\n");
        system_halt();
    }
    console_printf("done!\n");

    const uintptr_t entry = kernel_load_address;
    flush_caches(entry, kernel_size);
    console_printf("Starting kernel at %08x...\n\n", entry);
    jump_to_kernel(entry, boot_arguments, address_of(stack_top) - argument_home_size);
}
