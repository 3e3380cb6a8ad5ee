// From the boot firmware's jump to the first instruction of boot_main.
#include "tests/support.h"

namespace {

std::vector<event> cp0_set_up(uint32_t status, uint32_t config) {
    // A CP0 write holds the register number and the value: 18 and 19 are the watch registers, 13
    // Cause, 12 Status, 16 Config, 9 Count and 11 Compare. The order is part of what is checked.
    return {{kind::cp0_write, 18, 0},
            {kind::cp0_write, 19, 0},
            {kind::cp0_write, 13, 0},
            {kind::cp0_write, 12, status},
            {kind::ehb},
            {kind::cp0_write, 16, config},
            {kind::cp0_write, 9, 0},
            {kind::cp0_write, 11, 0},
            {kind::ehb}};
}

// Every access and barrier of a start-up from `load_address`, in order.
std::vector<event> whole_start_up(const image& im, uint32_t load_address) {
    std::vector<event> events = cp0_set_up(0x1040ff00, 0x80008483);
    if (load_address != image_begin) {
        // The move goes on to the start of the block, past the end of the image, so it covers
        // whole words and whole 32-byte lines and the division below leaves no remainder.
        const uint32_t size = im["bss_begin"] - image_begin;
        for (uint32_t offset = 0; offset < size; offset += 4) {
            events.push_back({kind::load, load_address + offset, 4});
            events.push_back({kind::store, image_begin + offset, 4});
        }
        std::ranges::copy(cache_maintenance(image_begin, size / 32), std::back_inserter(events));
        events.push_back({kind::sync});
    }
    // Clearing comes after the move because an image loaded right behind its final place can lie
    // over the block; clearing first would wipe words not yet copied.
    for (uint32_t offset = 0; offset < 32; offset += 4)
        events.push_back({kind::store, im["bss_begin"] + offset, 4});
    return events;
}

image image_with_gap(uint32_t gap) {
    // The length makes the stream end `gap` bytes before a multiple of 32. If it starts 12 bytes
    // into a line, a gap of 7 gives 77 bytes, which end at 89, 7 short of 96. Starting from 96
    // keeps the length positive for gaps up to 31.
    return image_with_stream(sim::junk(0, 96 - gap - any_image()["stream_begin"] % 32));
}

TEST(startup, moves_the_image_and_clears_the_block_from_every_allowed_address) {
    for (uint32_t gap : {0u, 7u, 31u}) {
        const image im = image_with_gap(gap);
        ASSERT_EQ(im["bss_begin"] - im["image_limit"], gap);
        const uint32_t whole_words = (size_of(im.bytes) + 3) & ~3u;

        // In turn: already in place, far below, the same memory through its uncached address, and
        // the nearest places below and above that do not overlap the image itself.
        for (uint32_t place : {image_begin, 0x80060000, 0xa0060000, image_begin - whole_words,
                               image_begin + whole_words}) {
            SCOPED_TRACE("gap " + std::to_string(gap) + ", loaded at " + hex(place));
            board b(im, {.load_address = place});
            ASSERT_TRUE(ended(b, b.run_to("boot_main"), ending::arrived));
            EXPECT_TRUE(same_events(b.events, whole_start_up(im, place)));
            EXPECT_TRUE(b.read(image_begin, size_of(im.bytes)) == im.bytes);
            EXPECT_EQ(b.read(im["bss_begin"], 32), std::string(32, 0));
        }
    }
}

TEST(startup, changes_only_its_own_bits_of_status_and_config) {
    // Start-up sets bit 28 of Status and clears the low five bits, so 0x1000550e becomes
    // 0x10005500 with its interrupt mask kept. In Config it replaces the low three bits with 3.
    const struct {
        uint32_t status, status_after, config;
    } cases[] = {
        {0x00000000, 0x10000000, 0x80008480},
        {0x00400013, 0x10400000, 0x80008487}, // User mode, held off by EXL.
        {0x1000550e, 0x10005500, 0x80008484}, // Supervisor mode, held off by ERL and EXL.
    };
    for (const auto& c : cases) {
        SCOPED_TRACE("Status " + hex(c.status) + ", Config " + hex(c.config));
        board b(any_image(), {.status = c.status, .config = c.config});
        ASSERT_TRUE(ended(b, b.run_to("boot_main"), ending::arrived));
        // Leaving out loads, stores, cache operations and sync makes the result independent of
        // whether the image was moved.
        EXPECT_TRUE(same_events(events_of(b, {kind::cp0_write, kind::ehb}),
                                cp0_set_up(c.status_after, 0x80008483)));
    }
}

TEST(startup, leaves_every_register_but_its_own_as_the_firmware_set_it) {
    const image& im = any_image();
    for (uint32_t place : {image_begin, kernel_begin}) {
        board b(im, {.load_address = place});
        std::map<int, uint32_t> expected;
        for (int r = UC_MIPS_REG_0; r <= UC_MIPS_REG_31; ++r)
            expected[r] = b.reg(r);
        ASSERT_TRUE(ended(b, b.run_to("boot_main"), ending::arrived));

        const auto bal = static_cast<uint32_t>(im.bytes.find(big_endian({0x04110001})));
        // The branch and link runs before the move, so the return address, 8 bytes past the
        // branch, lies in the loaded copy and not at the linked address.
        expected[UC_MIPS_REG_RA] = place + bal + 8;
        expected[UC_MIPS_REG_SP] = im["stack_top"] - 16;
        expected[UC_MIPS_REG_T0] = im["boot_main"];
        expected[UC_MIPS_REG_T1] = im["bss_limit"];
        // The move alone uses these three registers. The word before the block is the last one
        // copied, and it is still in $t3.
        if (place != image_begin) {
            expected[UC_MIPS_REG_T2] = 32;
            expected[UC_MIPS_REG_T3] = b.read_word(im["bss_begin"] - 4);
            expected[UC_MIPS_REG_AT] = 0;
        }
        for (const auto& [r, value] : expected)
            EXPECT_WORD(b.reg(r), value) << '$' << r - UC_MIPS_REG_0 << " from " << hex(place);
    }
}

// None of this shows in the board's record.
TEST(startup, has_no_further_hazard_barrier_and_leaves_hi_and_lo_alone) {
    constexpr uint32_t t0_to_config = 0x40888000, jr_t0 = 0x01000008, nop = 0;
    const image& im = any_image();
    const board b(im, {.load_address = image_begin});
    uint32_t address = image_begin;
    // The image is read as data here and never run. The search stops at the exact word for a plain
    // jr, so a jr with a hazard barrier would not end it and the assertion below would.
    for (uint32_t word; (word = b.read_word(address)) != jr_t0; address += 4) {
        ASSERT_LT(address, im["uart_putc"]) << "no plain jr ends the start-up";
        const uint32_t opcode = word >> 26, function = word & 0x3f;
        // Opcode 0x1c holds the multiply-accumulate group. Under opcode 0 the functions 0x10 to
        // 0x1f include the moves to and from HI and LO, the multiplications and the divisions:
        // mult is 0x18, and 0x18 >> 4 is 1, while jr is 8 and gives 0.
        const bool uses_hi_or_lo = opcode == 0x1c || (opcode == 0 && function >> 4 == 1);
        EXPECT_FALSE(uses_hi_or_lo) << hex(word) << " at " << hex(address);
        if (word == t0_to_config) {
            EXPECT_WORD(b.read_word(address + 4), nop);
        }
    }
    EXPECT_WORD(b.read_word(address + 4), nop);
}

} // namespace
