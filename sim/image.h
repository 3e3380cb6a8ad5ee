// A built image, read from its output folder. Every failure throws std::runtime_error.
#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace sim {

struct image {
    explicit image(const std::filesystem::path& folder);

    // The link address of a routine, a variable or a place in the memory map.
    uint32_t operator[](const std::string& name) const;

    // All that boot firmware sees: the entry and the one segment of loader.elf.
    uint32_t entry;
    uint32_t load_address;
    std::string bytes;

private:
    std::map<std::string, uint32_t> symbols; // From loader.linked.elf.
};

std::string read_file(const std::filesystem::path& file);

// "0x" and eight digits.
std::string hex(uint32_t value);

// The words as the board's memory holds them.
std::string big_endian(const std::vector<uint32_t>& words);

} // namespace sim
