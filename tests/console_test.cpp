// The console's routines, called in the image with a UART that is sometimes busy.
#include "tests/support.h"

#include <variant>

namespace {

const std::string fatal = "fatal error in lp_Print!";

std::string times(size_t count, char byte) {
    return std::string(count, byte);
}

// A board on which the image is in place and the record is empty.
struct ready_board : board {
    // The five counts of busy polls are used in turn and start over after the last. call() needs
    // the image in place, hence the run up to boot_main; clearing then leaves only the called
    // routine's events.
    ready_board() : board(any_image(), {.busy_polls = {2, 1, 0, 0, 3}, .budget = 1'000'000}) {
        EXPECT_TRUE(ended(*this, run_to("boot_main"), ending::arrived));
        events.clear();
    }

    // Puts the bytes into free RAM, with junk on both sides.
    uint32_t place(const std::string& bytes) {
        // Each piece gets 0x1000 bytes, the first at 0x80101000; a longer one would run into the
        // next.
        free_ram += 0x1000;
        write(free_ram, bytes);
        return free_ram;
    }

    using argument = std::variant<int64_t, std::string>;
    ending print(const std::string& format, const std::vector<argument>& arguments) {
        // The format's address is the first word. Integers are cut to 32 bits, so -1 becomes
        // 0xffffffff; strings go by address. Under o32, variable arguments of one word travel like
        // fixed ones, so call() serves for a variadic routine too.
        std::vector<uint32_t> words{place(format + '\0')};
        for (const argument& a : arguments)
            words.push_back(a.index() == 0 ? static_cast<uint32_t>(std::get<0>(a))
                                           : place(std::get<1>(a) + '\0'));
        return call("console_printf", words);
    }

    uint32_t free_ram = 0x80100000;
};

struct print_case {
    std::string format;
    std::vector<ready_board::argument> arguments;
    std::string console;
};

void expect_prints(const std::vector<print_case>& cases, ending expected = ending::arrived) {
    for (const print_case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.format));
        ready_board b;
        EXPECT_TRUE(ended(b, b.print(c.format, c.arguments), expected));
        EXPECT_EQ(b.console, c.console);
    }
}

TEST(uart, waits_before_and_after_it_stores_the_sign_extended_word) {
    constexpr event busy{kind::uart_poll, 0x18020014, 0x1f},
        idle{kind::uart_poll, 0x18020014, 0x60};
    constexpr event first{kind::uart_store, 0x18020000, 0xffffff80};
    constexpr event second{kind::uart_store, 0x18020000, 0x7f};
    ready_board b;
    ASSERT_TRUE(ended(b, b.call("console_write", {0, b.place("\x80\x7f"), 2}), ending::arrived));
    // The first byte waits through two busy polls and an idle one, and after its store through one
    // busy and one idle. The second finds the UART idle at once, before and after its store, since
    // the third count is 0.
    EXPECT_TRUE(same_events(events_of(b, {kind::uart_poll, kind::uart_store}),
                            {busy, busy, idle, first, busy, idle, idle, second, idle}));
}

TEST(console_write, adds_cr_after_lf_and_drops_only_a_lone_nul) {
    // A CR goes out after each LF even if the input has one there already. A NUL is dropped only
    // when the length is 1: of two, both are sent.
    const std::pair<std::string, std::string> cases[] = {
        {"a", "a"},         {"\n", "\n\r"}, {"\n\n", "\n\r\n\r"}, {"\r\n", "\r\n\r"},
        {"\n\r", "\n\r\r"}, {"\0"s, ""},    {"\0\0"s, "\0\0"s},   {"\0\n"s, "\0\n\r"s},
    };
    for (const auto& [bytes, sent] : cases) {
        ready_board b;
        const ending end = b.call("console_write", {0xdeadbeef, b.place(bytes), size_of(bytes)});
        EXPECT_TRUE(ended(b, end, ending::arrived));
        EXPECT_EQ(b.console, sent);
    }
}

TEST(console_write, does_not_read_the_buffer_for_a_length_of_zero_or_less) {
    for (uint32_t length : {0u, 0xffffffffu, 0x80000000u}) {
        ready_board b;
        EXPECT_TRUE(ended(b, b.call("console_write", {0, 0, length}), ending::arrived));
        EXPECT_EQ(b.console, "");
    }
}

TEST(format_number, lays_out_the_field_and_writes_nothing_else) {
    constexpr uint32_t top = 0x80000000, ones = 0xffffffff;
    // Flags count as set for any value but 0. A '0' pad goes between sign and digits, another pad
    // before the sign, and left adjustment turns a '0' pad into spaces. Only the low byte of
    // pad_byte matters: 0x130 acts as '0', while 0xb0 is an ordinary pad.
    const struct {
        std::vector<uint32_t> arguments;
        std::string field;
    } cases[] = {
        // value, base, negative, width, left_adjust, pad_byte, upper_case
        {{0, 10, 0, 0, 0, ' ', 0}, "0"},
        {{0, 10, 1, 0, 0, ' ', 0}, "-0"},
        {{42, 10, 0, ones, 0, ' ', 0}, "42"},
        {{42, 10, 0, 5, 0, '0', 0}, "00042"},
        {{42, 10, 1, 3, 0, '0', 0}, "-42"},
        {{42, 10, 2, 4, 0, '0', 0}, "-042"},
        {{42, 10, top, 5, 0, '*', 0}, "**-42"},
        {{42, 10, 1, 5, top, '0', 0}, "-42  "},
        {{42, 10, 1, 4, 0, 0xb0, 0}, "\xb0-42"},
        {{42, 10, 1, 4, 0, 0x130, 0}, "-042"},
        {{42, 10, 0, 3, 0, 0, 0}, "\0"s + "42"},
        {{top, 10, 1, 12, 0, '0', 0}, "-02147483648"},
        {{ones, 8, 0, 0, 0, ' ', 0}, "37777777777"},
        {{ones, 2, 0, 0, 0, ' ', 0}, times(32, '1')},
        {{0x109af, 16, 0, 0, 0, ' ', 0}, "109af"},
        {{0x109af, 16, 0, 8, 0, '0', top}, "000109AF"},
        {{7, 10, 0, 256, 0, '0', 0}, times(255, '0') + '7'},
    };
    for (auto [arguments, field] : cases) {
        SCOPED_TRACE(testing::PrintToString(field));
        ready_board b;
        const uint32_t buffer = b.place("");
        arguments.insert(arguments.begin(), buffer);
        ASSERT_TRUE(ended(b, b.call("format_number", arguments), ending::arrived));
        EXPECT_EQ(b.reg(UC_MIPS_REG_V0), field.size());
        EXPECT_EQ(b.read(buffer, size_of(field)), field);
        // Even a register saved on the stack would count as a store outside the field.
        for (const event& e : events_of(b, {kind::store}))
            EXPECT_TRUE(within(e, buffer, buffer + size_of(field))) << e;
    }
}

TEST(format_number, traps_on_base_zero_before_it_writes) {
    ready_board b;
    // A MIPS division by zero raises nothing by itself, so the exception has to come from an
    // explicit trap.
    const ending end = b.call("format_number", {b.place(""), 42, 0, 0, 0, 0, ' ', 0});
    EXPECT_TRUE(ended(b, end, ending::exception));
    EXPECT_TRUE(same_events(events_of(b, {kind::store}), {}));
}

TEST(formatter, converts_and_adjusts_numbers_characters_and_strings) {
    // %c takes the low byte, so 0x141 prints A. A NUL for %c vanishes at width 1, being a write of
    // one byte, but is sent with its padding at width 2. Zero padding is for numbers alone;
    // characters and strings get spaces.
    expect_prints({
        {"", {}, ""},
        {"a\xe9\n%d%d\n", {1, 2}, "a\xe9\n\r12\n\r"},
        {"%d %D %d %d", {-7, -7, INT32_MIN, INT32_MAX}, "-7 -7 -2147483648 2147483647"},
        {"%u %U %o %O", {-1, -1, 8, -1}, "4294967295 4294967295 10 37777777777"},
        {"%x %X %b %08x", {0xabc, 0xfedcba98, 10, 0x80060000}, "abc FEDCBA98 1010 80060000"},
        {"%5d|%05d|%-05d|%d", {-42, -42, 42, 1}, "  -42|-0042|42   |1"},
        {"%c|%3c|%-3c|%03c", {0x141, 'A', 'A', 'A'}, "A|  A|A  |  A"},
        {"%c|%2c|%-2c", {0, 0, 0}, "| \0|\0 "s},
        {"%5s|%-5s|%05s|%2s", {"abc", "abc", "abc", "abc"}, "  abc|abc  |  abc|abc"},
        {"%s|%3s|%s", {"", "", "%d\n"}, "|   |%d\n\r"},
    });
}

TEST(formatter, reads_the_items_of_a_directive_in_one_order_only) {
    // The order is l, -, 0, width, point and precision, and the precision changes nothing. A
    // character out of order ends the directive and is printed itself: in %5ld the l is printed,
    // the d is plain text, and no argument is used. A directive cut off by the format's end prints
    // nothing.
    expect_prints({
        {"%ld|%l-5d|%l05x|%00005d|%0d", {1, 42, 42, 42, 5}, "1|42   |0002a|00042|5"},
        {"%5.2d|%5.d|%.x|%.3s", {42, 42, 255, "hello"}, "   42|   42|ff|hello"},
        // None but the last takes the word.
        {"%lld %-ld %5ld %0-5d %--5d %..d %d", {7}, "ld ld ld -5d -5d .d 7"},
        {"%% %5% %B%i%p%n%C%S %\xe9 %/%: %d", {7}, "% % BipnCS \xe9 /: 7"},
        {"abc%", {}, "abc"},
        {"abc%l-08.3", {}, "abc"},
    });
}

TEST(formatter, writes_runs_and_fields_of_256_characters_whole) {
    const std::string run = times(256, 'r');
    // The limit counts each run and each field by itself. A width over it does not matter before
    // an unknown letter, and 300 leading zeros still make a width of 2.
    expect_prints({
        {run + "%d" + run, {1}, run + "1" + run},
        {"%256d%0256x", {1, 2}, times(255, ' ') + "1" + times(255, '0') + "2"},
        {"%256c%-256s", {'c', "s"}, times(255, ' ') + "cs" + times(255, ' ')},
        {"%s", {run}, run},
        {"%999q%.4294967297d%" + times(300, '0') + "2d", {1, 2}, "q102"},
    });
}

TEST(formatter, stops_before_it_sends_any_of_a_longer_run_or_field) {
    const std::string run = times(257, 'r');
    // Pieces before the one that is too long have already gone out, which is why 1 and ok precede
    // the message.
    expect_prints(
        {
            {run, {}, fatal},
            {"%d" + run + "%d", {1, 2}, "1" + fatal},
            {"ok %257d", {1}, "ok " + fatal},
            {"%-257c", {'c'}, fatal},
            {"%257s", {"s"}, fatal},
            {"%s", {run}, fatal},
            {"%2147483648x", {1}, fatal}, // Would wrap to a negative width,
            {"%4294967297c", {1}, fatal}, // and this one to 1.
        },
        ending::halted);
}

TEST(formatter, builds_nothing_of_a_field_that_is_too_long) {
    for (const char* format : {"%257d", "%257c", "%s"}) {
        ready_board b;
        EXPECT_TRUE(ended(b, b.print(format, {times(257, 's')}), ending::halted));
        // For a store the value is the access size, so this picks byte stores; a field built byte
        // by byte would add 257.
        const auto is_byte = [](const event& store) { return store.value == 1; };
        // A few locals are bytes too; a field would be many.
        EXPECT_LT(std::ranges::count_if(events_of(b, {kind::store}), is_byte), 8) << format;
    }
}

TEST(formatter, lp_print_takes_the_address_of_the_argument_words) {
    ready_board b;
    // The argument words are laid out in memory by hand, big-endian, because only their address is
    // passed.
    const uint32_t format = b.place("%d %c\0"s), words = b.place(big_endian({12, 'x'}));
    EXPECT_TRUE(ended(b, b.call("lp_Print", {format, words}), ending::arrived));
    EXPECT_EQ(b.console, "12 x");
}

} // namespace
