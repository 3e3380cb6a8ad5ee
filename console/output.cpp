#include "console/output.h"

#include "uart.h"

namespace {

void wait_until_empty() {
    while (!(uart::word_of(uart::reg::lsr) & uart::lsr_thre)) {
    }
}

} // namespace

void uart_putc(int32_t character) {
    wait_until_empty(); // The boot firmware's last output may still be there.
    uart::word_of(uart::reg::thr) = static_cast<uint32_t>(character);
    wait_until_empty(); // The kernel, once started, may reset the UART.
}

void console_write(uint32_t, const char* bytes, int32_t length) {
    if (length == 1 && bytes[0] == '\0')
        return;

    for (int32_t i = 0; i < length; ++i) {
        const int8_t byte = static_cast<int8_t>(bytes[i]); // Signed, whatever `char` is.
        uart_putc(byte);
        if (byte == '\n')
            uart_putc('\r');
    }
}
