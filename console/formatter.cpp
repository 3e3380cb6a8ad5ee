#include "console/formatter.h"

#include "console/format_number.h"
#include "console/output.h"
#include "processor.h"

#include <stdarg.h>

namespace {

constexpr int32_t length_limit = 256; // For a literal run and for a field alike.

constexpr char fatal_message[] = "fatal error in lp_Print!";
constexpr char empty_string[] = "";

struct directive {
    bool left_adjust;
    char pad_byte;
    int32_t width;          // Any width over the limit is held as length_limit + 1.
    const char* conversion; // Its place in the format text.
};

void write(const char* bytes, int32_t length) {
    console_write(0, bytes, length);
}

void stop_if_too_long(int32_t length) {
    if (length > length_limit) {
        write(fatal_message, sizeof fatal_message - 1);
        spin_forever();
    }
}

// The number of bytes before `stop` or the NUL.
int32_t length_up_to(const char* text, char stop) {
    int32_t length = 0;
    while (text[length] != stop && text[length] != '\0')
        ++length;
    return length;
}

// Steps over the next byte if it is `item`.
bool accept(const char*& text, char item) {
    const bool found = *text == item;
    text += found;
    return found;
}

int32_t read_number(const char*& text) {
    int32_t number = 0;
    while (*text >= '0' && *text <= '9') {
        number = number * 10 + (*text++ - '0');
        if (number > length_limit)
            number = length_limit + 1;
    }
    return number;
}

// `text` is the byte after the '%'.
directive read_directive(const char* text) {
    directive d;
    accept(text, 'l');
    d.left_adjust = accept(text, '-');
    d.pad_byte = accept(text, '0') ? '0' : ' ';
    d.width = read_number(text);
    if (accept(text, '.'))
        read_number(text);
    d.conversion = text;
    return d;
}

void write_number(char* field_buffer, const directive& d, uint32_t word, uint32_t base) {
    const char conversion = *d.conversion;
    const bool negative =
        (conversion == 'd' || conversion == 'D') && static_cast<int32_t>(word) < 0;
    stop_if_too_long(d.width);
    write(field_buffer, format_number(field_buffer, negative ? -word : word, base, negative,
                                      d.width, d.left_adjust, d.pad_byte, conversion == 'X'));
}

void write_text(char* field_buffer, const directive& d, const char* text, int32_t text_length) {
    const int32_t length = text_length < d.width ? d.width : text_length;
    stop_if_too_long(length);
    const int32_t start = d.left_adjust ? 0 : length - text_length;
    for (int32_t i = 0; i < length; ++i)
        field_buffer[i] = i >= start && i < start + text_length ? text[i - start] : ' ';
    write(field_buffer, length);
}

void write_field(char* field_buffer, const directive& d, const uint32_t*& arguments) {
    switch (*d.conversion) {
    case 'd':
    case 'D':
    case 'u':
    case 'U':
        return write_number(field_buffer, d, *arguments++, 10);
    case 'o':
    case 'O':
        return write_number(field_buffer, d, *arguments++, 8);
    case 'x':
    case 'X':
        return write_number(field_buffer, d, *arguments++, 16);
    case 'b':
        return write_number(field_buffer, d, *arguments++, 2);
    case 'c': {
        const char character = static_cast<char>(*arguments++);
        return write_text(field_buffer, d, &character, 1);
    }
    case 's': {
        const char* string = reinterpret_cast<const char*>(*arguments++);
        return write_text(field_buffer, d, string, length_up_to(string, '\0'));
    }
    default:
        return write(d.conversion, 1);
    }
}

} // namespace

void lp_Print(const char* format, const uint32_t* arguments) {
    char field_buffer[length_limit];
    for (;;) {
        const int32_t run_length = length_up_to(format, '%');
        stop_if_too_long(run_length);
        write(format, run_length);
        format += run_length;
        if (!accept(format, '%'))
            return write(empty_string, 1);

        const directive d = read_directive(format);
        format = d.conversion;
        if (*format != '\0') { // A directive that the text's end cuts short prints nothing.
            write_field(field_buffer, d, arguments);
            ++format;
        }
    }
}

void console_printf(const char* format, ...) {
    // Under o32 a va_list is the address of the argument words, which lie one after another.
    va_list arguments;
    va_start(arguments, format);
    lp_Print(format, static_cast<const uint32_t*>(arguments));
    va_end(arguments);
}
