// Formatted print on the serial console. A directive has these items, in this order only:
//
//     % [l] [-] [0] [width] [.precision] conversion
//
// The conversions d D u U o O x X b c s each take one 32-bit word, and any other byte prints
// itself. The l and the precision are ignored. A literal run or a field of more than 256
// characters prints a fatal message and stops the system.
#pragma once

#include <stdint.h>

extern "C" void console_printf(const char* format, ...);

// The same, with the argument words one after another in memory.
extern "C" void lp_Print(const char* format, const uint32_t* arguments);
