/*
 * Reads two ELF files of a build folder, loader.linked.elf for the symbols' addresses and
 * loader.elf for what boot firmware needs. Records come out of the file by a copy that must be
 * complete, and keep their big-endian fields, so whoever uses a field converts it with be16toh or
 * be32toh. The header is checked before any table is followed from it. Symbol values stay link
 * addresses, also when the bytes are loaded elsewhere.
 */
#include "sim/image.h"

#include <elf.h>
#include <endian.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace sim {
namespace {

// Entry `index` of the table at `offset`, itself still big-endian like its fields.
template <typename record>
record record_at(const std::string& file, uint32_t offset, size_t index = 0) {
    // Copying suits any offset, where a pointer cast could be misaligned. With 40-byte section
    // headers, entry 2 of a table at 1000 comes from byte 1080.
    record result;
    if (file.copy(reinterpret_cast<char*>(&result), sizeof result,
                  be32toh(offset) + index * sizeof result) != sizeof result)
        throw std::runtime_error("an ELF file is cut short");
    return result;
}

Elf32_Ehdr header_of(const std::string& file) {
    const auto header = record_at<Elf32_Ehdr>(file, 0);
    // Little-endian files fail here too: their e_type of 2 reads as 0x0200.
    if (!file.starts_with(ELFMAG) || header.e_ident[EI_CLASS] != ELFCLASS32 ||
        be16toh(header.e_type) != ET_EXEC || be16toh(header.e_machine) != EM_MIPS)
        throw std::runtime_error("not a 32-bit big-endian MIPS executable");
    return header;
}

std::map<std::string, uint32_t> symbols_of(const std::string& file) {
    std::map<std::string, uint32_t> symbols;
    const auto header = header_of(file);
    for (size_t i = 0; i < be16toh(header.e_shnum); ++i) {
        const auto table = record_at<Elf32_Shdr>(file, header.e_shoff, i);
        if (be32toh(table.sh_type) != SHT_SYMTAB)
            continue;
        const auto names = record_at<Elf32_Shdr>(file, header.e_shoff, be32toh(table.sh_link));
        for (size_t k = 0; k < be32toh(table.sh_size) / sizeof(Elf32_Sym); ++k) {
            const auto symbol = record_at<Elf32_Sym>(file, table.sh_offset, k);
            const char* name = &file.at(be32toh(names.sh_offset) + be32toh(symbol.st_name));
            // A name that occurs twice keeps the value of its last symbol.
            symbols[name] = be32toh(symbol.st_value);
        }
    }
    return symbols;
}

} // namespace

image::image(const std::filesystem::path& folder)
    : symbols(symbols_of(read_file(folder / "loader.linked.elf"))) {
    const std::string file = read_file(folder / "loader.elf");
    const auto header = header_of(file);
    const auto segment = record_at<Elf32_Phdr>(file, header.e_phoff);
    entry = be32toh(header.e_entry);
    load_address = be32toh(segment.p_paddr);
    // Only p_filesz bytes are taken, so memory that a loader would merely have zeroed is left out.
    bytes = file.substr(be32toh(segment.p_offset), be32toh(segment.p_filesz));
}

uint32_t image::operator[](const std::string& name) const {
    if (!symbols.contains(name))
        throw std::runtime_error("the image has no symbol " + name);
    return symbols.at(name);
}

std::string read_file(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in)
        throw std::runtime_error("cannot read " + file.string());
    std::ostringstream content;
    content << in.rdbuf();
    return content.str();
}

std::string hex(uint32_t value) {
    char text[sizeof "0x12345678"];
    std::snprintf(text, sizeof text, "0x%08x", value);
    return text;
}

std::string big_endian(const std::vector<uint32_t>& words) {
    std::string bytes;
    // 0x12345678 gives the bytes 12 34 56 78; the cast keeps the low eight bits of each shift.
    for (uint32_t word : words)
        for (int shift : {24, 16, 8, 0})
            bytes += static_cast<char>(word >> shift);
    return bytes;
}

} // namespace sim
