// The kernel that the image carries when no other is given. It links a console of its own and runs
// on the stack that the loader leaves.
#include "console/formatter.h"
#include "processor.h"

extern "C" [[noreturn]] void demo_main(uint32_t a0, uint32_t a1, uint32_t a2, uint32_t a3) {
    console_printf("Hello from the demo kernel\na0=%08x a1=%08x a2=%08x a3=%08x\n", a0, a1, a2, a3);
    spin_forever();
}
