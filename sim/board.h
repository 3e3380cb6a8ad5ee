// A stand-in for the router, on the Unicorn emulator: a 24Kc core, RAM full of junk, the UART and
// boot firmware. It takes no constant from the loader's headers, so that a wrong one there shows.
#pragma once

#include "sim/image.h"

#include <unicorn/unicorn.h>

#include <array>
#include <memory>
#include <optional>
#include <ostream>

namespace sim {

constexpr uint32_t mebibyte = 1 << 20;

constexpr uint32_t physical(uint32_t address) {
    return address & 0x1fffffff;
}

// What RAM holds at power-on: never a zero byte.
std::string junk(uint32_t address, uint32_t size);

struct settings {
    uint32_t ram_size = 64 * mebibyte;

    // What the boot firmware does.
    std::optional<uint32_t> load_address{}; // In place of the executable's own.
    std::array<uint32_t, 4> arguments{0xa0a0a0a0, 0x0000a1a1, 0xffffffa2, 0x7fa3a3a3};
    std::string command_line{};   // If not empty, a0 and a1 pass it as argv[1] instead.
    uint32_t status = 0x0040ff05; // BEV, every interrupt unmasked, ERL and IE.
    uint32_t config = 0x80008482; // kseg0 uncached. Only K0 can be chosen; the rest is the core's.

    // For how many polls the UART is busy: at first, and then after each store, round and round.
    std::vector<int> busy_polls{0};
    std::ostream* echo = nullptr; // Gets the console's bytes as they are sent.

    bool record_memory = true;     // Too much to keep when the kernel is large.
    uint64_t budget = 500'000'000; // Instructions for each run.
};

// A board as a user would have it: enough RAM and budget for any kernel, and a command line.
settings for_any_kernel(const std::string& command_line);

enum class ending {
    kernel_entered, // A jump to kernel_begin from the image at its link address.
    halted,         // A branch to itself, or the kernel's `wait`.
    exception,      // The processor's, or an access that the board forbids the loader.
    out_of_budget,
    arrived, // At the routine that run_to() names, or back from call().
};

// Something that the loader did. The kernel's doings are not recorded.
struct event {
    enum class kind { cp0_write, ehb, sync, cache, load, store, uart_poll, uart_store };

    kind what;
    uint32_t where = 0; // The address; for cp0_write the register's number + 32 * select.
    uint32_t value = 0; // The word written or polled, the cache operation, or the access's size.

    bool operator==(const event&) const = default;
};

std::ostream& operator<<(std::ostream&, ending);
std::ostream& operator<<(std::ostream&, const event&);

class board {
public:
    // Powers on and runs the boot firmware up to its jump into the image.
    explicit board(const image&, const settings& = {});
    board(const board&) = delete;

    // Each goes on from where the board stands, and stops before the instruction that ends the run.
    ending run();
    ending run_to(const std::string& routine);
    ending run_kernel();

    // Calls one routine of the image, which must be in place, by the o32 convention.
    ending call(const std::string& routine, const std::vector<uint32_t>& arguments);

    uint32_t reg(int unicorn_register) const;
    std::string read(uint32_t address, uint32_t size) const;
    uint32_t read_word(uint32_t address) const;
    void write(uint32_t address, const std::string& bytes);

    // The record. A test may clear it to look at one stretch alone.
    std::string console;
    std::vector<event> events;
    uint64_t instructions = 0;
    uint32_t lowest_sp = UINT32_MAX;

    uint32_t pc = 0;   // The next instruction; after an exception, the one that caused it.
    std::string fault; // What the exception was.

private:
    void connect_hardware();
    void run_firmware();
    void set_reg(int unicorn_register, uint32_t value);
    ending execute(uint64_t budget, std::optional<uint32_t> goal = {});
    void end(ending, const std::string& reason = {});
    void record(event);

    void on_instruction(uint32_t address);
    void observe(uint32_t instruction);
    uint32_t on_soc_load(uint32_t address, unsigned size);
    void on_soc_store(uint32_t address, unsigned size, uint32_t value);
    void allow_only(uint32_t uart_register, uint32_t address, unsigned size);
    uint32_t operand_address() const;

    const image image_;
    const settings settings_;
    const uint32_t kernel_begin_, image_begin_;
    std::shared_ptr<char> ram_;
    std::unique_ptr<uc_engine, uc_err (*)(uc_engine*)> cpu_{nullptr, uc_close};

    bool in_kernel_ = false;
    uint32_t instruction_ = 0; // The one at pc.
    std::optional<uint32_t> goal_;
    uint64_t deadline_ = 0;
    std::optional<ending> ending_;
    size_t uart_stores_ = 0;
    int uart_busy_;
};

} // namespace sim
