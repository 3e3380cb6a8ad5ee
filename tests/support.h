// What the suites share: images made by the real Makefile, and checks that explain themselves.
// The tests run from the top of the tree, with O and CROSS_COMPILE set as `make test` sets them.
#pragma once

#include "sim/board.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace fs = std::filesystem;
using sim::big_endian, sim::board, sim::ending, sim::event, sim::hex, sim::image, sim::read_file;
using kind = event::kind;
using namespace std::string_literals;

// What users rely on, stated here again so that a change to the memory map cannot pass unseen.
constexpr uint32_t kernel_begin = 0x80060000, image_begin = 0x81800000;
constexpr uint32_t largest_kernel = 24'772'608;

#define EXPECT_WORD(actual, expected) EXPECT_EQ(hex(actual), hex(expected))

template <typename container>
uint32_t size_of(const container& items) {
    return static_cast<uint32_t>(items.size());
}

// ---- Files and commands

fs::path output_folder();

// A new empty folder, removed when the program ends.
fs::path scratch_folder();
fs::path write_file(const fs::path& file, const std::string& bytes);

struct command_result {
    bool ok;
    std::string output; // Standard output and standard error.
};
command_result run_command(const std::vector<std::string>& words);
command_result make(std::vector<std::string> arguments);

// Throws unless the command succeeded.
void must(const command_result&);

// ---- Images

// Links any bytes as the carried stream, past the checks on the kernel file.
command_result link_stream(const std::string& stream, const fs::path& folder);
image image_with_stream(const std::string& stream);

// The ordinary KERNEL= build.
image image_with_kernel(const fs::path& kernel);

// An image that is not meant to get far past boot_main.
const image& any_image();

// ---- Kernels and streams

// Seeded bytes that code as a mix of literals, matches and repeats.
std::string sample_kernel(uint32_t size);

// lzma_alone's options for the build's lc, lp and pb.
inline const std::vector<std::string> no_marker{"-lc1", "-lp2", "-pb2"};
inline const std::vector<std::string> end_marker{"-lc1", "-lp2", "-pb2", "-eos"};
std::string compress(const std::string& kernel,
                     const std::vector<std::string>& options = no_marker);

// The stream with another low half of the decoded size.
std::string with_size(std::string stream, uint32_t size);

// ---- The three outcomes, as they go down the serial line

inline const std::string banner =
    "\n\r\n\rTarquel kernel loader for AR7XXX/AR9XXX\n\r"
    "Copyright (C) 2026 The Tarquel authors <tarquel@example.org>\n\r";
inline const std::string success = banner + "Decompressing kernel... done!\n\r"
                                            "Starting kernel at 80060000...\n\r\n\r";
inline const std::string bad_properties = banner + "Incorrect LZMA stream properties!\n\r"
                                                   "\n\rSystem halted!\n\r";
inline const std::string data_error = banner + "Decompressing kernel... failed, data error!\n\r"
                                               "\n\rSystem halted!\n\r";

// A board that has run the image from its entry to its end. The record begins at boot_main.
struct boot : board {
    explicit boot(const image&, const sim::settings& = {});

    // Whether the console holds just this outcome, and the run ended as befits it.
    testing::AssertionResult gave(const std::string& transcript) const;

    // Whether every store went to the zeroed block, the stack, the first `kernel_bytes` of the
    // kernel load area or the first `cells` of the workspace, and every load came from those or
    // from the image, the stream byte by byte.
    testing::AssertionResult kept_within(uint32_t kernel_bytes, uint32_t cells) const;

    const image im;
    ending end;
};

constexpr uint32_t usual_cells = 7990;

// ---- The board's record

// On failure shows where the board stands and what the console holds.
testing::AssertionResult ended(const board&, ending actual, ending expected);

// On failure shows the first event that differs.
testing::AssertionResult same_events(const std::vector<event>& actual,
                                     const std::vector<event>& expected);

std::vector<event> events_of(const board&, std::initializer_list<kind>);

// Whether a load or store lies wholly in the range.
inline bool within(const event& access, uint32_t begin, uint32_t limit) {
    return access.where >= begin && access.where + access.value <= limit;
}

// Both cache operations on each of `count` lines.
std::vector<event> cache_maintenance(uint32_t first_line, uint32_t count);
