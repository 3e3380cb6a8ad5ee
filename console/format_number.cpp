#include "console/format_number.h"

namespace {

// Inlined, so that format_number calls nothing.
[[gnu::always_inline]] inline void fill(char* buffer, int32_t from, int32_t limit, char byte) {
    for (int32_t i = from; i < limit; ++i)
        buffer[i] = byte;
}

[[gnu::always_inline]] inline void reverse(char* buffer, int32_t length) {
    for (int32_t low = 0, high = length - 1; low < high; ++low, --high) {
        const char byte = buffer[low];
        buffer[low] = buffer[high];
        buffer[high] = byte;
    }
}

} // namespace

// Division yields the last digit first, so the field is built backwards and then turned round.
int32_t format_number(char* buffer, uint32_t value, uint32_t base, int32_t negative, int32_t width,
                      int32_t left_adjust, char pad_byte, int32_t upper_case) {
    const uint32_t digit_ten = upper_case ? 'A' : 'a';
    int32_t text_length = 0;
    do {
        const uint32_t digit = value % base;
        buffer[text_length++] =
            static_cast<char>(digit < 10 ? '0' + digit : digit_ten + digit - 10);
        value /= base;
    } while (value != 0);
    if (negative)
        buffer[text_length++] = '-';

    const int32_t length = text_length < width ? width : text_length;
    if (left_adjust) {
        fill(buffer, text_length, length, ' ');
    } else if (negative && pad_byte == '0') { // The sign moves in front of the zeros.
        fill(buffer, text_length - 1, length - 1, '0');
        buffer[length - 1] = '-';
    } else {
        fill(buffer, text_length, length, pad_byte);
    }
    reverse(buffer, left_adjust ? text_length : length);
    return length;
}
