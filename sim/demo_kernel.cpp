// The kernel that the image carries when no other is given. It runs on the loader's stack.
#include "processor.h"

extern "C" [[noreturn]] void demo_main(uint32_t, uint32_t, uint32_t, uint32_t) {
    spin_forever();
}
