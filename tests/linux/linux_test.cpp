// A kernel that we did not write. It takes minutes to build, so this suite is a program of its own.
#include "tests/support.h"

#include <iostream>

namespace {

TEST(linux_kernel, starts_and_finds_the_firmwares_command_line) {
    const std::string marker = "tarquel_marker=7c1e";
    sim::settings settings = sim::for_any_kernel(marker);
    settings.echo = &std::cout;

    boot b(image_with_kernel(output_folder() / "host/test-linux.kernel"), settings);
    ASSERT_TRUE(b.gave(success));
    b.run_kernel(); // Without a timer it gets no further than a little past the command line.

    const size_t version = b.console.find("Linux version");
    const size_t line = b.console.find("Kernel command line:", version);
    ASSERT_NE(line, std::string::npos) << "the kernel stands at " << hex(b.pc) << ' ' << b.fault;
    EXPECT_LT(b.console.find(marker, line), b.console.find('\n', line));
}

} // namespace
