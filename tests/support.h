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
