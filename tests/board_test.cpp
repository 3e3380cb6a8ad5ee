// The simulated board itself: the other suites are only as strict as it is.
#include "tests/support.h"

namespace {

TEST(simulated_board, ends_every_run_and_says_how) {
    // The lui values put 0xb8020000 and 0x98020000 into t0, an uncached and a cached view of
    // physical 0x18020000; the UART's loads and stores are relative to t0.
    constexpr uint32_t uart_to_t0 = 0x3c08b802, cached_uart_to_t0 = 0x3c089802; // lui
    constexpr uint32_t sw_thr = 0xad000000, sb_thr = 0xa1000000, lw_lsr = 0x8d090014;
    constexpr uint32_t sw_lcr = 0xad00000c, lw_thr = 0x8d090000, stop = 0x1000ffff;
    // The jump's field 0x18000, times 4, gives 0x60000, and the top four bits come from the pc:
    // 0x80060000.
    constexpr uint32_t jump_to_kernel = 0x08018000, load_from_null = 0x8c090000;
    const struct {
        const char* what;
        std::vector<uint32_t> code;
        ending expected;
        uint32_t place = image_begin;
    } cases[] = {
        {"a store once the UART is ready", {uart_to_t0, lw_lsr, sw_thr}, ending::halted},
        {"a store while it is busy", {uart_to_t0, sw_thr}, ending::exception},
        {"a byte store", {uart_to_t0, lw_lsr, sb_thr}, ending::exception},
        {"a store to another register", {uart_to_t0, lw_lsr, sw_lcr}, ending::exception},
        {"a load from another register", {uart_to_t0, lw_thr}, ending::exception},
        {"a cached access", {cached_uart_to_t0, lw_lsr}, ending::exception},
        {"a load outside RAM", {0x3c088800, lw_thr}, ending::exception},
        {"a null pointer", {load_from_null}, ending::exception},
        {"a break instruction", {0x0000000d}, ending::exception},
        {"the kernel's jump", {jump_to_kernel, 0}, ending::kernel_entered},
        {"that jump from the loaded copy",
         {0, jump_to_kernel, 0},
         ending::out_of_budget,
         kernel_begin},
    };
    for (const auto& c : cases) {
        image im = any_image();
        // Code that runs through meets the branch to itself, with a no-op in its delay slot, and
        // so ends as halted.
        im.bytes = big_endian(c.code) + big_endian({stop, 0});
        // One busy poll at the start means that a single lw_lsr makes the UART ready, and a store
        // without it comes too early. The copy at kernel_begin jumps to its own first instruction
        // until the budget is used up.
        board b(im, {.load_address = c.place, .status = 0, .busy_polls = {1}, .budget = 1000});
        EXPECT_TRUE(ended(b, b.run(), c.expected)) << c.what;
    }
}

} // namespace
