// A placeholder for the main sequence and its eight words.
#include "console/formatter.h"
#include "processor.h"

extern "C" {
uint32_t stream_remaining, stream_cursor, decoder_state[4], kernel_size, kernel_load_address;

[[noreturn]] void boot_main(uint32_t, uint32_t, uint32_t, uint32_t) {
    console_printf("\n\nTarquel kernel loader for AR7XXX/AR9XXX\n");
    spin_forever();
}
}
