// run FOLDER: boots the image in FOLDER, shows the console, and fails unless the kernel is entered.
#include "sim/board.h"

#include <iostream>

int main(int argc, char** argv) try {
    if (argc != 2)
        throw std::runtime_error("usage: run FOLDER");

    sim::settings settings = sim::for_any_kernel("console=ttyS0,115200");
    settings.echo = &std::cout;
    sim::board board(sim::image(argv[1]), settings);

    const sim::ending loader = board.run();
    const bool entered = loader == sim::ending::kernel_entered;
    // The kernel runs on only from a completed entry; otherwise the loader's own ending is
    // reported.
    const sim::ending last = entered ? board.run_kernel() : loader;
    // The console's text may stop in mid-line, or end with LF and CR; the report needs a line of
    // its own.
    if (!board.console.empty() && !board.console.ends_with("\n\r") &&
        !board.console.ends_with('\n'))
        std::cout << '\n';
    std::cout << "[board] " << (entered ? "kernel entered" : "kernel never entered") << "; " << last
              << " at " << sim::hex(board.pc) << (board.fault.empty() ? "" : ": ") << board.fault
              << '\n';
    // What the kernel does later does not change the status: its exception still gives 0.
    return entered ? 0 : 1;
} catch (const std::exception& error) {
    std::cerr << error.what() << '\n';
    return 2;
}
