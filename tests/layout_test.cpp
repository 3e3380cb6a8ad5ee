// The raw image, the memory map and the executable that the boot firmware gets.
#include "tests/support.h"

namespace {

// Pads with zero bytes up to the next multiple of `boundary`, and adds none when the size is one
// already. Negating the unsigned size wraps round, so the remainder is the distance only for a
// power of two: size 5 and boundary 4 give 3.
void fill_to(std::string& bytes, size_t boundary) {
    bytes.append(-bytes.size() % boundary, 0);
}

// The whole file that must deliver `raw`.
std::string executable_for(const std::string& raw) {
    const uint32_t size = size_of(raw);
    // The s suffix keeps the embedded nulls. The symbol table below points into this text by
    // offset: 1 for startup, 9 for the size, 33 for the start and 58 for the end.
    const std::string names = "\0startup\0_binary_loader_bin_size\0_binary_loader_bin_start\0"
                              "_binary_loader_bin_end\0"s;
    const std::string section_names = "\0.symtab\0.strtab\0.shstrtab\0.text\0"s;
    // Six symbols of 16 bytes take 96. For a raw size of 10 the symbols start at 0x100c and their
    // names at 0x106c; the 81 bytes of names end at 0x10bd, and the section table starts at
    // 0x10e0.
    const uint32_t symtab = 0x1000 + (size + 3) / 4 * 4, strtab = symtab + 96;
    const uint32_t shstrtab = strtab + size_of(names), sections = (shstrtab + 33 + 3) / 4 * 4;

    // clang-format off
    std::string file = big_endian({
        0x7f454c46, 0x01020100, 0, 0,           // ELF, 32-bit, big-endian, version 1
        2 << 16 | 8, 1, kernel_begin,           // executable, MIPS, version, entry
        52, sections, 0,                        // the two tables, flags
        52 << 16 | 32, 1 << 16 | 40, 5 << 16 | 4,
        // type, offset, virtual and physical address, file and memory size, flags, alignment
        1, 0x1000, kernel_begin, kernel_begin, size, size, 5, 0x1000});
    fill_to(file, 0x1000);
    file += raw;
    fill_to(file, 4);
    // The first two symbols are local, hence the info value 2 in the symbol table's section
    // header. The size symbol belongs to the absolute section, 0xfff1, because it is a length and
    // not an address.
    file += big_endian({ // name, value, size, binding and type, section
        0,  0,                   0, 0,
        0,  kernel_begin,        0, 0x03000001,
        1,  kernel_begin,        0, 0x10000001,
        9,  size,                0, 0x1000fff1,
        33, kernel_begin,        0, 0x10000001,
        58, kernel_begin + size, 0, 0x10000001});
    file += names + section_names;
    fill_to(file, 4);
    return file + big_endian({ // name, type, flags, address, offset, size, link, info, align, entry
        0,  0, 0, 0,            0,        0,              0, 0, 0, 0,
        27, 1, 6, kernel_begin, 0x1000,   size,           0, 0, 1, 0,
        1,  2, 0, 0,            symtab,   96,             3, 2, 4, 16,
        9,  3, 0, 0,            strtab,   size_of(names), 0, 0, 1, 0,
        17, 3, 0, 0,            shstrtab, 33,             0, 0, 1, 0});
    // clang-format on
}

TEST(layout, the_executable_wraps_the_raw_image_field_by_field) {
    // With the stream on a word boundary at the end of the image, 13 bytes need three bytes of
    // fill before the symbol table and 5000 need none.
    for (uint32_t stream_size : {13u, 5000u}) {
        const fs::path folder = scratch_folder();
        must(link_stream(sim::junk(0, stream_size), folder));
        const std::string file = read_file(folder / "loader.elf");
        const std::string expected = executable_for(read_file(folder / "loader.bin"));
        const auto same = std::ranges::mismatch(file, expected).in1 - file.begin();
        EXPECT_TRUE(file == expected) << "differs at offset " << hex(static_cast<uint32_t>(same));
    }
}

TEST(layout, the_stream_ends_the_image_and_the_map_follows_from_its_length) {
    const std::string stream = sim::junk(0, 1001);
    const image im = image_with_stream(stream);
    EXPECT_WORD(im["startup"], image_begin);
    EXPECT_WORD(im["stream_begin"] % 4, 0);
    // Without a length substr runs to the end, so a stray byte after the stream fails here too.
    EXPECT_TRUE(im.bytes.substr(im["stream_begin"] - image_begin) == stream);
    EXPECT_WORD(im["image_limit"], image_begin + size_of(im.bytes));
    // A length of 1001 from a word boundary cannot end on a multiple of 32, so the rounding has
    // work to do: 0x818003e9 would become 0x81800400.
    EXPECT_WORD(im["bss_begin"], (im["image_limit"] + 31) & ~31u);
    EXPECT_WORD(im["bss_limit"], im["bss_begin"] + 32);
    EXPECT_WORD(im["stack_top"], im["bss_limit"] + 8192);
    EXPECT_WORD(im["decoder_workspace"], im["stack_top"]);
}

TEST(layout, the_strings_lie_on_word_boundaries_between_the_code_and_the_stream) {
    std::string strings;
    for (const char* text : {
             "",
             "fatal error in lp_Print!",
             "\nSystem halted!\n",
             "\n\nTarquel kernel loader for AR7XXX/AR9XXX\n",
             "Copyright (C) 2026 The Tarquel authors <tarquel@example.org>\n",
             "Incorrect LZMA stream properties!\n",
             "Decompressing kernel... ",
             "failed, ",
             "data error!\n",
             "done!\n",
             "Starting kernel at %08x...\n\n",
         }) {
        // "failed, " takes 8 bytes and a null, so 12 after the fill; the empty text takes 4.
        strings += text + "\0"s;
        fill_to(strings, 4);
    }
    const image& im = any_image();
    // Counting back from the stream pins the order of the strings and leaves no room between the
    // last one and the stream.
    const uint32_t first_string = im["stream_begin"] - size_of(strings);
    EXPECT_EQ(im.bytes.substr(first_string - image_begin, strings.size()), strings);
    for (const char* routine : {"boot_main", "console_printf", "lp_Print", "format_number",
                                "console_write", "uart_putc", "LzmaDec_DecodeToDic"})
        EXPECT_TRUE(im[routine] > image_begin && im[routine] < first_string) << routine;
}

} // namespace
