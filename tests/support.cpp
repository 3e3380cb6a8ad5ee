/*
 * Builds loader images with make, runs them on the simulated board and turns its console and event
 * record into test results. A stream or kernel goes into a numbered scratch folder, make is run
 * through the shell, and the folder is then loaded as an image. A failed build throws from must,
 * so no test goes on with a half-made image. The boot type runs an image to its end at
 * construction, and the checks then read what it left behind. The scratch root and the image from
 * any_image are made on first use and shared until the program ends.
 */
#include "tests/support.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <random>

namespace {

// Owns the folder above all scratch folders. mkdtemp writes the unique name over the six X in
// `path` itself, so the destructor removes the folder that was really made. The parent folder must
// exist already.
struct scratch_root {
    std::string path = output_folder() / "host/scratch.XXXXXX";
    scratch_root() {
        if (!mkdtemp(path.data()))
            throw std::runtime_error("cannot make " + path);
    }
    ~scratch_root() { fs::remove_all(path); }
};

// Quotes a word so that the shell takes it literally. A single quote closes the quoted part, adds
// an escaped quote and opens a new part: it's becomes 'it'\''s'.
std::string shell_word(const std::string& text) {
    std::string word = "'";
    for (char c : text)
        word += c == '\'' ? "'\\''" : std::string(1, c);
    return word + "'";
}

} // namespace

fs::path output_folder() {
    const char* folder = std::getenv("O");
    return folder ? folder : "build";
}

fs::path scratch_folder() {
    // The static root is made on the first call and removed at normal exit; an aborted run leaves
    // it behind.
    static const scratch_root root;
    static int count;
    const fs::path folder = fs::path(root.path) / std::to_string(++count);
    fs::create_directory(folder);
    return folder;
}

fs::path write_file(const fs::path& file, const std::string& bytes) {
    // The flush brings a write error out while the stream can still be tested. The temporary
    // stream is closed before the function returns, so a command may read the file at once.
    if (!(std::ofstream(file, std::ios::binary) << bytes << std::flush))
        throw std::runtime_error("cannot write " + file.string());
    return file;
}

command_result run_command(const std::vector<std::string>& words) {
    // The make that started the tests must not pass its settings on.
    std::string line = "unset MAKEFLAGS MAKELEVEL KERNEL V; exec 2>&1";
    for (const std::string& word : words)
        line += ' ' + shell_word(word);

    FILE* pipe = popen(line.c_str(), "r");
    if (!pipe)
        throw std::runtime_error("cannot run " + words.at(0));
    std::string output;
    // An int tells the end of the output from a byte 0xff. Reading to the end before pclose keeps
    // the command from blocking on a full pipe.
    for (int c; (c = std::fgetc(pipe)) != EOF;)
        output += static_cast<char>(c);
    return {pclose(pipe) == 0, output};
}

command_result make(std::vector<std::string> arguments) {
    arguments.insert(arguments.begin(), {"make", "--no-print-directory"});
    return run_command(arguments);
}

void must(const command_result& result) {
    if (!result.ok)
        throw std::runtime_error("a command failed:\n" + result.output);
}

command_result link_stream(const std::string& stream, const fs::path& folder) {
    write_file(folder / "loader.lzma", stream);
    return make({folder / "loader.linked.elf", folder / "loader.bin", folder / "loader.elf"});
}

image image_with_stream(const std::string& stream) {
    const fs::path folder = scratch_folder();
    must(link_stream(stream, folder));
    return image(folder);
}

image image_with_kernel(const fs::path& kernel) {
    const fs::path folder = scratch_folder();
    must(make({"-j4", "O=" + folder.string(), "KERNEL=" + kernel.string()}));
    return image(folder);
}

const image& any_image() {
    static const image shared = image_with_stream(sim::junk(0, 100));
    return shared;
}

std::string sample_kernel(uint32_t size) {
    std::minstd_rand random;
    std::string bytes;
    while (bytes.size() < size) {
        // The generator keeps its default seed, so a size gives the same bytes in every run. The
        // first 16 are plain random bytes, which gives the copies below something to draw on and
        // keeps the remainder from dividing by zero.
        if (bytes.size() < 16 || random() % 3 != 0) {
            bytes += static_cast<char>(random());
        } else {
            const size_t from = random() % bytes.size();
            // Copies 1 to 24 earlier bytes, or fewer where substr meets the end. The last copy may
            // overshoot the size, hence the cut on return.
            bytes += bytes.substr(from, 1 + random() % 24);
        }
    }
    return bytes.substr(0, size);
}

std::string compress(const std::string& kernel, const std::vector<std::string>& options) {
    const fs::path folder = scratch_folder(), in = write_file(folder / "in", kernel);
    // With a small dictionary the encoder starts faster.
    std::vector<std::string> words{"lzma_alone", "e", in, folder / "out", "-d16"};
    words.insert(words.end(), options.begin(), options.end());
    must(run_command(words));
    return read_file(folder / "out");
}

std::string with_size(std::string stream, uint32_t size) {
    // The decoded size starts at byte 5, lowest byte first: 0x84f315d5 is stored as d5 15 f3 84.
    // Bytes 9 to 12, the high half, stay as they are.
    for (size_t n = 0; n < 4; ++n)
        stream[5 + n] = static_cast<char>(size >> 8 * n);
    return stream;
}

boot::boot(const image& loaded, const sim::settings& settings)
    : board(loaded, settings), im(loaded) {
    // The run is split so that the start-up's events can be dropped. If boot_main is not reached,
    // `end` keeps the reason and the board runs no further.
    end = run_to("boot_main");
    events.clear();
    if (end == ending::arrived)
        end = run();
}

testing::AssertionResult boot::gave(const std::string& transcript) const {
    if (console != transcript)
        return testing::AssertionFailure() << end << " at " << hex(pc) << ' ' << fault
                                           << "\n console: " << testing::PrintToString(console)
                                           << "\nexpected: " << testing::PrintToString(transcript);
    return ended(*this, end, transcript == success ? ending::kernel_entered : ending::halted);
}

testing::AssertionResult boot::kept_within(uint32_t kernel_bytes, uint32_t cells) const {
    const uint32_t stream = im["stream_begin"], limit = im["image_limit"], block = im["bss_begin"];
    const uint32_t workspace_limit = im["decoder_workspace"] + 4 * cells;
    for (const event& e : events_of(*this, {kind::load, kind::store})) {
        // The block, the stack and the workspace adjoin one another, so one range covers all
        // three. With a count of zero the kernel range is empty and no access fits in it.
        const bool writable = within(e, kernel_begin, kernel_begin + kernel_bytes) ||
                              within(e, block, workspace_limit);
        // For a load the event's value is its width, so the stream may be read one byte at a time
        // but not by words.
        const bool readable =
            within(e, image_begin, stream) || (within(e, stream, limit) && e.value == 1);
        if (!writable && !(readable && e.what == kind::load))
            return testing::AssertionFailure() << "stray access: " << e;
    }
    return testing::AssertionSuccess();
}

testing::AssertionResult ended(const board& b, ending actual, ending expected) {
    return testing::AssertionResult(actual == expected)
           << "expected \"" << expected << "\", got \"" << actual << "\" at " << hex(b.pc) << ' '
           << b.fault << "\nconsole: " << testing::PrintToString(b.console);
}

testing::AssertionResult same_events(const std::vector<event>& actual,
                                     const std::vector<event>& expected) {
    // If one list is a prefix of the other, mismatch stops at the end of the shorter. The message
    // is built even when the lists are equal, so both iterators are tested before use.
    const auto [a, e] = std::ranges::mismatch(actual, expected);
    return testing::AssertionResult(actual == expected)
           << "event " << a - actual.begin() << ": expected "
           << (e == expected.end() ? "none" : testing::PrintToString(*e)) << ", got "
           << (a == actual.end() ? "none" : testing::PrintToString(*a));
}

std::vector<event> events_of(const board& b, std::initializer_list<kind> kinds) {
    std::vector<event> chosen;
    std::ranges::copy_if(b.events, std::back_inserter(chosen),
                         [&](const event& e) { return std::ranges::count(kinds, e.what) != 0; });
    return chosen;
}

// Lists, line by line, the write-back and invalidation in the data cache, 0x15, and then the
// invalidation in the instruction cache, 0x10. In that order the new code reaches memory before an
// instruction fetch can ask for it.
std::vector<event> cache_maintenance(uint32_t first_line, uint32_t count) {
    std::vector<event> events;
    for (uint32_t n = 0; n < count; ++n)
        for (uint32_t operation : {0x15u, 0x10u})
            events.push_back({kind::cache, first_line + 32 * n, operation});
    return events;
}
