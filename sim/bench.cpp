// bench FOLDER: boots the image in FOLDER, with a UART that is never busy, and prints the cost.
#include "sim/board.h"

#include <cstdio>

int main(int argc, char** argv) try {
    if (argc != 2)
        throw std::runtime_error("usage: bench FOLDER");

    const sim::image image(argv[1]);
    sim::board board(image, sim::for_any_kernel(""));
    if (board.run() != sim::ending::kernel_entered)
        throw std::runtime_error(board.console + "the kernel was never entered");

    const double instructions = static_cast<double>(board.instructions);
    std::printf("instructions to the kernel's entry  %.0f\n", instructions);
    std::printf("instructions per kernel byte        %.2f\n",
                instructions / board.read_word(image["kernel_size"]));
    std::printf("code, strings and messages          %u bytes\n",
                image["stream_begin"] - image["image_begin"]);
    std::printf("stack below stack_top               %u bytes\n",
                image["stack_top"] - board.lowest_sp);
} catch (const std::exception& error) {
    std::fprintf(stderr, "%s\n", error.what());
    return 1;
}
