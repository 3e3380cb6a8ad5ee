// Bytes to the serial line: polled, unbuffered, and with no time-out.
#pragma once

#include <stdint.h>

// Sends the low 8 bits, and returns once the UART has taken them.
extern "C" void uart_putc(int32_t character);

// Sends `length` bytes with a CR after each LF. A lone NUL sends nothing, nor does a length of 0
// or less. The first argument is ignored.
extern "C" void console_write(uint32_t ignored, const char* bytes, int32_t length);
