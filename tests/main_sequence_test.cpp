// Whole boots: the three outcomes, and the state in which the kernel starts.
#include "tests/support.h"

namespace {

// `decoder_state` is lc, lp, pb and the workspace's address.
void expect_zeroed_block(const boot& b, const std::array<uint32_t, 4>& decoder_state,
                         uint32_t kernel_size) {
    // An LZMA header has 13 bytes: one for the properties, four for the dictionary size and eight
    // for the decoded size. The compressed data follows.
    const uint32_t data = b.im["stream_begin"] + 13;
    const auto [lc, lp, pb, workspace] = decoder_state;
    uint32_t address = b.im["bss_begin"];
    // Eight words in address order fill the 32 bytes of the block. The first is the length of the
    // data after the header, not of the whole stream.
    for (uint32_t word :
         {b.im["image_limit"] - data, data, lc, lp, pb, workspace, kernel_size, kernel_begin}) {
        EXPECT_WORD(b.read_word(address), word) << "at " << hex(address);
        address += 4;
    }
}

// Where a test expects cache operations alone, a CP0 write, ehb or sync after the entry to
// boot_main shows up as an extra event and fails the comparison.
const auto processor_events = {kind::cache, kind::cp0_write, kind::ehb, kind::sync};

TEST(main_sequence, enters_the_kernel_with_its_bytes_its_arguments_and_clean_caches) {
    // The second number is the size in 32-byte lines, rounded up: 33 bytes reach into a second
    // line, and 0x80ff is one byte short of 1032 full lines.
    const std::pair<uint32_t, uint32_t> cases[] = {{1, 1}, {32, 1}, {33, 2}, {0x80ff, 1032}};
    for (const auto& [size, lines] : cases) {
        SCOPED_TRACE("a kernel of " + std::to_string(size) + " bytes");
        const std::string kernel = sample_kernel(size);
        const sim::settings settings{.busy_polls = {3, 0, 1}};
        const boot b(image_with_stream(compress(kernel)), settings);
        ASSERT_TRUE(b.gave(success));

        EXPECT_TRUE(b.read(kernel_begin, size) == kernel);
        EXPECT_TRUE(b.kept_within(size, usual_cells));
        for (int n = 0; n < 4; ++n)
            EXPECT_WORD(b.reg(UC_MIPS_REG_A0 + n), settings.arguments[n]) << 'a' << n;
        // The stack pointer has the same value on arrival in boot_main, so by now boot_main has
        // given back whatever it took for itself.
        EXPECT_WORD(b.reg(UC_MIPS_REG_SP), b.im["stack_top"] - 16);
        expect_zeroed_block(b, {1, 2, 2, b.im["decoder_workspace"]}, size);
        EXPECT_TRUE(
            same_events(events_of(b, processor_events), cache_maintenance(kernel_begin, lines)));
    }
}

TEST(main_sequence, prints_each_message_before_the_step_that_follows_it) {
    const boot b(image_with_stream(compress("k")));
    ASSERT_TRUE(b.gave(success));

    // The transcript, with a mark for each stretch of work where it happened.
    std::string story;
    const uint32_t workspace = b.im["decoder_workspace"];
    // Stores to the zeroed block and the stack lie below the workspace and leave no mark. A run of
    // workspace stores collapses into one mark, but a store after some other mark would add a
    // second.
    for (const event& e : events_of(b, {kind::uart_store, kind::store, kind::cache})) {
        if (e.what == kind::uart_store)
            story += static_cast<char>(e.value);
        else if (e.what == kind::cache)
            story += "<cache>";
        else if (e.where == kernel_begin)
            story += "<kernel>";
        else if (e.where >= workspace && !story.ends_with("<cells>"))
            story += "<cells>";
    }
    EXPECT_EQ(story, banner + "Decompressing kernel... <cells><kernel>done!\n\r<cache><cache>"
                              "Starting kernel at 80060000...\n\r\n\r");
}

TEST(main_sequence, halts_on_a_bad_properties_byte_with_the_header_read_and_nothing_decoded) {
    // The properties byte is (pb * 5 + lp) * 9 + lc, at most 224 with pb and lp up to 4 and lc up
    // to 8. So 0xe1, 225, is the first bad value and 0xff the last.
    for (char properties : {'\xe1', '\xff'}) {
        const boot b(
            image_with_stream(properties + with_size(compress("k"), 0x84f315d5).substr(1)));
        EXPECT_TRUE(b.gave(bad_properties));
        EXPECT_TRUE(b.kept_within(0, 0));
        // The empty state stands for four zeros: lc, lp, pb and the workspace address are still as
        // start-up cleared them, while the size is already stored.
        expect_zeroed_block(b, {}, 0x84f315d5);
    }
}

TEST(main_sequence, halts_on_a_data_error_without_touching_the_caches) {
    const std::string stream = compress(sample_kernel(500));
    const boot b(image_with_stream(stream.substr(0, stream.size() - 1)));
    EXPECT_TRUE(b.gave(data_error));
    EXPECT_TRUE(same_events(events_of(b, processor_events), {}));
    expect_zeroed_block(b, {1, 2, 2, b.im["decoder_workspace"]}, 500);
}

TEST(main_sequence, takes_a_size_of_zero_or_beyond_the_room_for_a_data_error) {
    const std::string stream = compress("k", end_marker); // Would decode, whatever the size.
    // The room ends where the image begins, since 0x80060000 + 24,772,608 is 0x81800000. The value
    // 0x80000000 would pass for negative, and so for small, in a signed comparison.
    for (uint32_t size : {0u, largest_kernel + 1, 0x80000000u, 0xffffffffu}) {
        SCOPED_TRACE(hex(size));
        const boot b(image_with_stream(with_size(stream, size)), {.budget = 1'000'000});
        EXPECT_TRUE(b.gave(data_error));
        EXPECT_TRUE(b.kept_within(0, 0));
    }
}

TEST(main_sequence, boots_the_largest_kernel_from_the_ordinary_build) {
    std::string kernel = sample_kernel(5000);
    // The zeros in the middle leave varied bytes at both ends, so a loss at either edge of the
    // room shows.
    kernel.resize(largest_kernel - 5000);
    kernel += sample_kernel(5000);
    const boot b(image_with_kernel(write_file(scratch_folder() / "kernel", kernel)),
                 {.record_memory = false});
    ASSERT_TRUE(b.gave(success));
    EXPECT_TRUE(b.read(kernel_begin, largest_kernel) == kernel);
    EXPECT_TRUE(b.read(image_begin, size_of(b.im.bytes)) == b.im.bytes);
    EXPECT_TRUE(same_events(events_of(b, processor_events),
                            cache_maintenance(kernel_begin, largest_kernel / 32)));
}

TEST(main_sequence, the_demo_kernel_shows_the_boot_arguments) {
    boot b(image(output_folder() / "demo"), {.arguments = {0, 0xffffffff, 0x12345678, 3}});
    ASSERT_TRUE(b.gave(success));
    // A zero word is a nop on MIPS, so execution from the entry runs through these 1024 bytes to
    // the code behind them.
    EXPECT_EQ(b.read(kernel_begin, 1024), std::string(1024, 0));
    EXPECT_TRUE(ended(b, b.run_kernel(), ending::halted));
    EXPECT_TRUE(b.console.ends_with("a0=00000000 a1=ffffffff a2=12345678 a3=00000003\n\r"))
        << b.console;
}

} // namespace
