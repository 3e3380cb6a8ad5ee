// The decoding step at its boundaries, above all where the adapter makes up for the SDK.
#include "tests/support.h"

#include <random>

namespace {

// One properties byte, four of dictionary size and eight of decoded size.
constexpr size_t header_size = 13;

// At the link address the loaded copy is out of the way, and the kernel load area holds junk.
boot boot_stream(const std::string& stream) {
    return boot(image_with_stream(stream), {.load_address = image_begin});
}

void expect_decoded(const boot& b, const std::string& kernel, uint32_t cells = usual_cells) {
    EXPECT_TRUE(b.gave(success));
    EXPECT_TRUE(b.read(kernel_begin, size_of(kernel)) == kernel);
    EXPECT_TRUE(b.kept_within(size_of(kernel), cells));
}

uint32_t cells_for(uint32_t properties) {
    // The properties byte is (pb * 5 + lp) * 9 + lc, and pb does not affect the count. For 0x6d,
    // lc is 1 and lp is 2: 1846 + (768 << 3) is 7990.
    return 1846 + (768 << (properties % 9 + properties / 9 % 5));
}

TEST(decoding, follows_the_properties_byte_from_the_smallest_to_the_largest) {
    const std::string kernel = sample_kernel(2000);
    const std::array<uint32_t, 4> cases[] = {
        {0, 0, 0, 2614}, {3, 0, 2, 7990}, {0, 1, 3, 3382}, {8, 4, 4, 3'147'574}};
    for (const auto& [lc, lp, pb, cells] : cases) {
        const std::vector options{"-lc" + std::to_string(lc), "-lp" + std::to_string(lp),
                                  "-pb" + std::to_string(pb)};
        SCOPED_TRACE(testing::PrintToString(options));
        const boot b = boot_stream(compress(kernel, options));
        expect_decoded(b, kernel, cells);
        // The decoder keeps lc, lp and pb as the first three words of its state, in that order.
        EXPECT_EQ(b.read(b.im["decoder_state"], 12), big_endian({lc, lp, pb}));
    }
}

TEST(decoding, ignores_the_dictionary_size_the_sizes_high_half_and_the_first_data_byte) {
    // Its end matches its start, from beyond the SDK's smallest dictionary.
    const std::string kernel = sample_kernel(6000) + sample_kernel(100), stream = compress(kernel);
    // Offset 1 is the dictionary size, 9 the high half of the decoded size and 13 the first data
    // byte. A decoder that held to a dictionary of 0 or 1 bytes would not accept the match from
    // 6000 bytes back.
    const std::pair<size_t, std::string> patches[] = {
        {1, "\0\0\0\0"s}, {1, "\x01\0\0\0"s}, {9, "\xff\xff\xff\xff"}, {13, "\x01"}, {13, "\xff"}};
    for (const auto& [offset, bytes] : patches) {
        SCOPED_TRACE("at " + std::to_string(offset) + ": " + testing::PrintToString(bytes));
        expect_decoded(boot_stream(std::string(stream).replace(offset, bytes.size(), bytes)),
                       kernel);
    }
}

TEST(decoding, never_reads_input_that_is_left_over) {
    const std::string kernel = sample_kernel(500);
    for (uint32_t extra : {1u, 40u}) {
        const boot b = boot_stream(compress(kernel) + std::string(extra, 'x'));
        expect_decoded(b, kernel);
        // The image ends at image_limit, so the added bytes are the last ones before it, and no
        // load may touch them.
        const uint32_t limit = b.im["image_limit"];
        for (const event& e : events_of(b, {kind::load}))
            EXPECT_FALSE(within(e, limit - extra, limit)) << e;
    }
}

TEST(decoding, sets_the_cells_and_fails_with_fewer_than_five_bytes_of_data) {
    const std::string stream = compress("kernel");
    for (size_t count = 0; count < 5; ++count) {
        SCOPED_TRACE(std::to_string(count) + " bytes");
        const boot b = boot_stream(stream.substr(0, header_size + count));
        EXPECT_TRUE(b.gave(data_error));
        EXPECT_TRUE(b.kept_within(0, usual_cells));
        // Cells are words and start at 0x400, one half on a scale of 0x800. They have to be set
        // even when the data is too short to start the range coder, which takes five bytes.
        EXPECT_TRUE(b.read(b.im["decoder_workspace"], 4 * usual_cells) ==
                    big_endian(std::vector<uint32_t>(usual_cells, 0x400)));
    }
}

TEST(decoding, needs_the_last_byte_even_if_only_to_close_the_range_coder) {
    // The range coder takes a byte for every eight bits or so, and a fresh literal costs nine: at
    // the sizes 1 and 9 only the closing takes the last byte, at the others the last literal.
    for (uint32_t size = 1; size <= 10; ++size) {
        const std::string stream = compress(sample_kernel(size));
        EXPECT_TRUE(boot_stream(stream.substr(0, stream.size() - 1)).gave(data_error)) << size;
    }
}

TEST(decoding, stops_at_the_kernels_size_even_within_a_match) {
    const std::string stream = compress(std::string(200, 'm'));
    // A run of one byte is coded in long matches, so a size of 100 in the header falls inside one,
    // and the rest of it must not be written.
    expect_decoded(boot_stream(with_size(stream, 100)), std::string(100, 'm'));
}

TEST(decoding, takes_an_end_marker_for_success_and_still_flushes_the_whole_area) {
    for (uint32_t decoded : {0u, 40u, 128u}) {
        for (int remainder : {0, 1}) {
            SCOPED_TRACE(testing::Message() << "after " << decoded << ", remainder " << remainder);
            const std::string kernel = sample_kernel(decoded);
            std::string stream = with_size(compress(kernel, end_marker), 128);
            // The last byte is raised by one for the second case, which leaves the range coder
            // with a remainder of 1 at the marker; at 0xff it would wrap round to 0.
            ASSERT_NE(stream.back(), '\xff');
            stream.back() = static_cast<char>(stream.back() + remainder);

            const boot b = boot_stream(stream);
            expect_decoded(b, kernel);
            // Four lines of 32 bytes are the 128 that the header declares, however few were
            // decoded.
            EXPECT_TRUE(
                same_events(events_of(b, {kind::cache}), cache_maintenance(kernel_begin, 4)));
        }
    }
}

TEST(decoding, fails_on_an_end_marker_that_is_cut_short) {
    const std::string stream = with_size(compress("kernel", end_marker), 128);
    EXPECT_TRUE(boot_stream(stream.substr(0, stream.size() - 1)).gave(data_error));
}

TEST(decoding, fails_on_a_first_item_that_copies_from_before_the_kernel) {
    // While every cell is one half, the data's bits are the coded bits: 10 opens a match, 1100 is
    // a short repeat and 1101 opens a long one.
    for (char first_bits : {'\x80', '\xc0', '\xd0'}) {
        const std::string header = compress("kernel").substr(0, header_size);
        // The zero is the first data byte, which is ignored. 0x80 starts with 10, 0xc0 with 1100
        // and 0xd0 with 1101; the zeros behind them are input enough, so the failure is not one of
        // length.
        const boot b = boot_stream(header + '\0' + first_bits + std::string(30, 0));
        EXPECT_TRUE(b.gave(data_error));
        EXPECT_TRUE(b.kept_within(0, usual_cells));
    }
}

TEST(decoding, a_stream_cut_anywhere_behind_its_header_is_a_data_error) {
    const std::string stream = compress(sample_kernel(1000));
    // The generator starts from its default seed, so each run cuts at the same places, 1 to 12
    // bytes apart.
    std::minstd_rand random;
    for (size_t kept = header_size + 5; kept < stream.size(); kept += 1 + random() % 12) {
        SCOPED_TRACE("cut to " + std::to_string(kept) + " bytes");
        const boot b(image_with_stream(stream.substr(0, kept)));
        ASSERT_TRUE(b.gave(data_error));
        ASSERT_TRUE(b.kept_within(1000, usual_cells));
    }
}

TEST(decoding, a_flipped_bit_ends_in_one_of_the_three_outcomes_and_harms_nothing_else) {
    const std::string stream = compress(sample_kernel(1000));
    const image whole = image_with_stream(stream);
    std::map<std::string, int> outcomes;
    std::minstd_rand random;

    // Every bit of the header, and then a sample.
    for (size_t bit = 0; bit < 8 * stream.size();
         bit += bit < 8 * header_size ? 1 : 1 + random() % 16) {
        SCOPED_TRACE("bit " + std::to_string(bit));
        image im = whole;
        auto* damaged = reinterpret_cast<uint8_t*>(&im.bytes[im["stream_begin"] - image_begin]);
        damaged[bit / 8] ^= static_cast<uint8_t>(1 << bit % 8);
        const uint32_t size = damaged[5] | damaged[6] << 8 | damaged[7] << 16 | damaged[8] << 24;

        const boot b(im);
        // Valid properties stay below 9 * 5 * 5 = 225; from 0x6d only the top bit's flip, to 237,
        // leaves that range. Otherwise the run's ending decides, as damaged data may still decode
        // to other bytes.
        const std::string& outcome = damaged[0] >= 225         ? bad_properties
                                     : b.end == ending::halted ? data_error
                                                               : success;
        ASSERT_TRUE(b.gave(outcome));
        // The damaged size can come close to 4 GiB, so the largest kernel is the bound where it is
        // smaller.
        ASSERT_TRUE(b.kept_within(std::min(size, largest_kernel), cells_for(damaged[0])));
        ++outcomes[outcome];
    }
    // All three outcomes must turn up, or the sample has tested less than it claims.
    EXPECT_EQ(outcomes.size(), 3u);
}

} // namespace
