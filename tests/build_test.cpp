// The Makefile, as a user meets it.
#include "tests/support.h"

#include <sys/stat.h>

#include <chrono>

namespace {

// A build that failed for `reason`, said once, and left nothing that could be flashed.
void expect_refused(const command_result& result, const std::string& reason, const fs::path& out) {
    SCOPED_TRACE(result.output);
    EXPECT_FALSE(result.ok);
    EXPECT_NE(result.output.find(reason), std::string::npos) << "expected: " << reason;
    // Searching from both ends finds the same place only if the reason occurs once.
    EXPECT_EQ(result.output.find(reason), result.output.rfind(reason));
    EXPECT_FALSE(fs::exists(out / "loader.elf") || fs::exists(out / "loader.bin"));
}

// Each test gets its own input and output folders. Their paths are absolute because make changes
// to the tree with -C, where a relative one would mean another place.
struct build : testing::Test {
    const fs::path files = fs::absolute(scratch_folder());
    const fs::path out = fs::absolute(scratch_folder());
    const std::string into_out = "O=" + out.string();
    const fs::path kernel = write_file(files / "kernel", "a kernel");

    command_result make_from(const fs::path& file, const fs::path& tree = ".") const {
        return make({"-j4", "-C", tree, into_out, "KERNEL=" + file.string()});
    }

    // A copy lets a test edit sources or build inside the tree. The names are relative, so the
    // tests must run from the top of the source tree.
    fs::path copy_of_the_tree() const {
        const fs::path tree = scratch_folder();
        must(run_command(
            {"cp", "-r", "Makefile", "boot", "console", "decompress", "include", tree}));
        return tree;
    }
};

TEST_F(build, carries_a_stream_with_the_exact_size_and_reports_the_sizes) {
    const command_result result = make_from(kernel);
    must(result);
    const image im(out);
    // The stream is the tail of the image, and link addresses turn into offsets by subtracting
    // image_begin.
    const std::string stream = im.bytes.substr(im["stream_begin"] - image_begin);
    // The properties byte 0x6d is 109 = (2 * 5 + 2) * 9 + 1, so pb and lp are 2 and lc is 1. Then
    // come the dictionary size 0x00800000 in four bytes and the kernel's size 8 in eight, both
    // little-endian.
    EXPECT_EQ(stream.substr(0, 13), "\x6d\0\0\x80\0\x08\0\0\0\0\0\0\0"s);
    EXPECT_TRUE(result.output.ends_with(": kernel 8 bytes, stream " +
                                        std::to_string(stream.size()) + " bytes, image " +
                                        std::to_string(im.bytes.size()) + " bytes\n"))
        << result.output;
}

TEST_F(build, follows_the_kernels_bytes_and_not_its_name_or_date) {
    must(make_from(kernel));
    const std::string first = read_file(out / "loader.elf");
    const auto made_at = fs::last_write_time(out / "loader.elf");

    // Make or a shell that read this name as text would fail, or lose part of it.
    must(make_from(write_file(files / "a 'b' \"c\" $(error d) `false`; #$e \\%*", "a kernel")));
    EXPECT_TRUE(fs::last_write_time(out / "loader.elf") == made_at);

    write_file(kernel, "A kernel");
    // The changed kernel is dated a day before the image, so a comparison of dates alone would
    // call the image up to date.
    fs::last_write_time(kernel, made_at - std::chrono::hours(24));
    must(make_from(kernel));
    EXPECT_FALSE(read_file(out / "loader.elf") == first);
}

TEST_F(build, gives_the_same_executable_from_any_folder_into_any_folder) {
    const fs::path tree = copy_of_the_tree();
    must(make_from(kernel));
    // Here the output folder is the tree itself; a path that found its way into the executable
    // would make the two differ.
    must(make({"-j4", "-C", tree, "O=.", "KERNEL=" + kernel.string()}));
    EXPECT_TRUE(read_file(out / "loader.elf") == read_file(tree / "loader.elf"));
}

TEST_F(build, the_demo_and_clean_leave_the_users_files_alone) {
    must(make_from(kernel));
    const std::string users_image = read_file(out / "loader.elf");
    must(make({into_out}));
    EXPECT_TRUE(read_file(out / "loader.elf") == users_image);

    write_file(out / "demo/notes", "mine");
    must(make({into_out, "clean"}));
    // The listing covers whatever is left in the output folder: the foreign file and the folder
    // that holds it, which clean must therefore keep.
    const std::vector<fs::path> left(fs::recursive_directory_iterator(out), {});
    EXPECT_EQ(left, (std::vector{out / "demo", out / "demo/notes"}));
}

TEST_F(build, refuses_a_bad_kernel_and_removes_the_earlier_image) {
    const fs::path socket = files / "socket"; // Not even root can open one.
    ASSERT_EQ(mknod(socket.c_str(), S_IFSOCK | 0600, 0), 0);
    const std::pair<fs::path, const char*> cases[] = {
        {"", "has no value"},
        {files / "missing", "does not exist"},
        {files, "is a folder"},
        {socket, "cannot be read"},
        {write_file(files / "nothing", ""), "is empty"},
        {write_file(files / "large", std::string(largest_kernel + 1, 0)), "is over 24772608 bytes"},
    };
    for (const auto& [file, reason] : cases) {
        // A good image is built before each case, so that its absence afterwards proves a removal.
        must(make_from(kernel));
        ASSERT_TRUE(fs::exists(out / "loader.elf"));
        expect_refused(make_from(file), reason, out);
    }
}

TEST_F(build, refuses_a_stream_that_does_not_decode_to_the_kernel) {
    write_file(files / "lzma_alone", "#!/bin/sh\necho other | xz --format=lzma >\"$3\"\n");
    fs::permissions(files / "lzma_alone", fs::perms::owner_all);
    // The script shadows the real encoder because its folder comes first; the rest of PATH is
    // still needed for the other tools.
    const std::string path = "PATH=" + files.string() + ":" + std::getenv("PATH");
    for (int attempt = 0; attempt < 2; ++attempt) // The second must not take the stream as made.
        expect_refused(make({"-j4", path, into_out, "KERNEL=" + kernel.string()}),
                       "does not decode to the kernel", out);
}

TEST_F(build, refuses_a_stream_without_a_header_or_one_that_would_reach_the_link_address) {
    // The loader's code in front of the stream uses up part of the space: with 0x1000 bytes of it,
    // 0x179f000 of 0x17a0000 are left. Exactly that many must link, and one more must not.
    const uint32_t room = largest_kernel - (any_image()["stream_begin"] - image_begin);
    must(link_stream(std::string(room, 0), out));
    expect_refused(link_stream(std::string(room + 1, 0), out), "would reach image_begin", out);
    expect_refused(link_stream(std::string(12, 0), out), "13-byte header", out);
}

TEST_F(build, refuses_data_and_sections_that_the_layout_has_no_place_for) {
    // The second adds an uninitialised variable, which counts as well; the third is refused for
    // the pointer to the constructor that the compiler emits.
    const std::pair<const char*, const char*> cases[] = {
        {"int initialised = 1;", "writable data"},
        {"int ninth_word;", "writable data"},
        {"[[gnu::constructor]] void never_called() { spin_forever(); }", "writable data"},
        {"[[gnu::section(\".stray\")]] void stray() {}", "unplaced orphan section `.stray'"},
    };
    const fs::path tree = copy_of_the_tree(), source = tree / "decompress/main.cpp";
    const std::string original = read_file(source);
    must(make_from(kernel, tree));
    for (const auto& [addition, reason] : cases) {
        // Each addition goes behind the original text, so the earlier ones are gone again.
        write_file(source, original + addition);
        expect_refused(make_from(kernel, tree), reason, out);
    }
}

TEST_F(build, names_the_package_that_it_misses) {
    expect_refused(make({into_out, "CROSS_COMPILE=absent-", "KERNEL=" + kernel.string()}),
                   "g++-mips-linux-gnu is missing", out);
}

} // namespace
