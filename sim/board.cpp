#include "sim/board.h"

#include <endian.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <stdexcept>

namespace sim {
namespace {

constexpr uint32_t kseg0 = 0x80000000, kseg1 = 0xa0000000;

// Physical addresses.
constexpr uint32_t argument_vector = 0x00050000;
constexpr uint32_t soc_registers = 0x18000000, soc_registers_size = 32 * mebibyte;
constexpr uint32_t uart_thr = 0x18020000, uart_lsr = 0x18020014;
constexpr uint32_t rom = 0x1fc00000, rom_size = 0x1000;

constexpr uint32_t lsr_idle = 0x60;
constexpr uint32_t lsr_busy = 0x1f; // The receiver's bits are set, to trip up a wrong mask.

constexpr uint64_t kernel_budget = 200'000'000;

// The few encodings that the board needs to know.
constexpr uint32_t nop = 0, ehb = 0x000000c0, sync = 0x0000000f, wait = 0x42000020;
constexpr uint32_t branch_to_itself = 0x1000ffff;
constexpr uint32_t mtc0 = 0x40800000, mtc0_mask = 0xffe00000;
constexpr uint32_t addiu_sp_sp = 0x27bd; // The upper half.
constexpr uint32_t jump_opcode = 0x02, cache_opcode = 0x2f;
constexpr uint32_t a0_to_status = 0x40846000, a1_to_config = 0x40858000;

constexpr uint32_t opcode(uint32_t instruction) {
    return instruction >> 26;
}

// The register fields of an instruction.
constexpr int rs = 21, rt = 16, rd = 11;
constexpr uint32_t field(uint32_t instruction, int position) {
    return instruction >> position & 31;
}
constexpr int named_register(uint32_t instruction, int position) {
    return UC_MIPS_REG_0 + static_cast<int>(field(instruction, position));
}

constexpr bool stands_still(uint32_t instruction, uint32_t address) {
    const uint32_t jump_to_itself = jump_opcode << 26 | (address & 0x0fffffff) >> 2;
    return instruction == branch_to_itself || instruction == jump_to_itself;
}

void check(uc_err error) {
    if (error != UC_ERR_OK)
        throw std::runtime_error(std::string("Unicorn: ") + uc_strerror(error));
}

const std::string& junk_tile() {
    static const std::string tile = [] {
        std::string bytes(mebibyte, 0);
        std::minstd_rand random;
        for (char& byte : bytes)
            byte = static_cast<char>(1 + random() % 255);
        return bytes;
    }();
    return tile;
}

// Copy-on-write mappings of one tile: filling all of RAM would take longer than most boots.
std::shared_ptr<char> junk_ram(uint32_t size) {
    const int file = memfd_create("junk", 0);
    void* base = mmap(nullptr, size, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    std::shared_ptr<char> ram(static_cast<char*>(base), [size](char* p) { munmap(p, size); });
    bool good = base != MAP_FAILED && ::write(file, junk_tile().data(), mebibyte) == mebibyte;
    for (uint32_t offset = 0; good && offset < size; offset += mebibyte)
        good = mmap(ram.get() + offset, mebibyte, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_FIXED,
                    file, 0) != MAP_FAILED;
    close(file);
    if (!good)
        throw std::runtime_error("cannot map the board's RAM");
    return ram;
}

// Unicorn passes 64 bits whatever the processor.
constexpr uint32_t word(uint64_t value) {
    return static_cast<uint32_t>(value);
}

board& owner(void* self) {
    return *static_cast<board*>(self);
}

} // namespace

std::string junk(uint32_t address, uint32_t size) {
    std::string bytes(size, 0);
    for (char& byte : bytes)
        byte = junk_tile()[address++ % mebibyte];
    return bytes;
}

settings for_any_kernel(const std::string& command_line) {
    return {.ram_size = 256 * mebibyte,
            .arguments = {},
            .command_line = command_line,
            .record_memory = false,
            .budget = 10'000'000'000};
}

std::ostream& operator<<(std::ostream& out, ending how) {
    const char* names[] = {"kernel entered", "halted", "exception", "out of budget", "arrived"};
    return out << names[static_cast<int>(how)];
}

std::ostream& operator<<(std::ostream& out, const event& e) {
    const char* names[] = {"mtc0", "ehb", "sync", "cache", "load", "store", "LSR", "THR"};
    return out << names[static_cast<int>(e.what)] << ' ' << hex(e.where) << ' ' << hex(e.value);
}

// ---- Power-on

board::board(const image& loaded, const settings& chosen)
    : image_(loaded), settings_(chosen), kernel_begin_(loaded["kernel_begin"]),
      image_begin_(loaded["image_begin"]), ram_(junk_ram(chosen.ram_size)),
      uart_busy_(chosen.busy_polls.at(0)) {
    uc_engine* cpu;
    check(uc_open(UC_ARCH_MIPS, uc_mode(UC_MODE_MIPS32 | UC_MODE_BIG_ENDIAN), &cpu));
    cpu_.reset(cpu);
    check(uc_ctl_set_cpu_model(cpu, UC_CPU_MIPS32_24KC));
    check(uc_mem_map_ptr(cpu, 0, settings_.ram_size, UC_PROT_ALL, ram_.get()));
    check(uc_mem_map(cpu, rom, rom_size, UC_PROT_READ | UC_PROT_EXEC));
    run_firmware();
    connect_hardware();
}

void board::run_firmware() {
    // Unicorn has no call that sets Config, so the core sets it.
    const std::string code = big_endian({a0_to_status, a1_to_config, ehb});
    write(kseg1 + rom, code);
    set_reg(UC_MIPS_REG_A0, settings_.status);
    set_reg(UC_MIPS_REG_A1, settings_.config);
    check(uc_emu_start(cpu_.get(), kseg1 + rom, kseg1 + rom + code.size(), 0, 0));

    const uint32_t place = settings_.load_address.value_or(image_.load_address);
    write(place, image_.bytes);
    pc = place + (image_.entry - image_.load_address);

    for (uint32_t n = 1; n < 32; ++n)
        set_reg(named_register(n, 0), 0xdead0000 + n);
    for (size_t n = 0; n < settings_.arguments.size(); ++n)
        set_reg(UC_MIPS_REG_A0 + static_cast<int>(n), settings_.arguments[n]);

    if (!settings_.command_line.empty()) {
        // argv[0] is the empty string: the null pointer that ends the vector serves as one.
        constexpr uint32_t argv = kseg0 + argument_vector;
        write(argv, big_endian({argv + 8, argv + 12, 0}) + settings_.command_line + '\0');
        set_reg(UC_MIPS_REG_A0, 2);
        set_reg(UC_MIPS_REG_A1, argv);
    }
}

void board::connect_hardware() {
    const uc_cb_hookcode_t instruction = [](uc_engine*, uint64_t address, uint32_t, void* self) {
        owner(self).on_instruction(word(address));
    };
    const uc_cb_hookintr_t exception = [](uc_engine*, uint32_t number, void* self) {
        owner(self).end(ending::exception, "Unicorn's exception " + std::to_string(number));
    };
    const uc_cb_hookmem_t access = [](uc_engine*, uc_mem_type type, uint64_t address, int size,
                                      int64_t, void* self) {
        const auto what = type == UC_MEM_READ ? event::kind::load : event::kind::store;
        if (physical(word(address)) < soc_registers)
            owner(self).record({what, word(address), word(size)});
    };
    const uc_cb_mmio_read_t load = [](uc_engine*, uint64_t offset, unsigned size, void* self) {
        return uint64_t{owner(self).on_soc_load(word(soc_registers + offset), size)};
    };
    const uc_cb_mmio_write_t store = [](uc_engine*, uint64_t offset, unsigned size, uint64_t value,
                                        void* self) {
        owner(self).on_soc_store(word(soc_registers + offset), size, word(value));
    };

    const auto hook_everywhere = [this](int type, auto* callback) {
        uc_hook hook;
        check(uc_hook_add(cpu_.get(), &hook, type, reinterpret_cast<void*>(callback), this, 1, 0));
    };
    hook_everywhere(UC_HOOK_CODE, instruction);
    hook_everywhere(UC_HOOK_INTR, exception);
    if (settings_.record_memory)
        hook_everywhere(UC_HOOK_MEM_READ | UC_HOOK_MEM_WRITE, access);
    check(uc_mmio_map(cpu_.get(), soc_registers, soc_registers_size, load, this, store, this));
}

// ---- Running

ending board::run() {
    return execute(settings_.budget);
}

ending board::run_to(const std::string& routine) {
    return execute(settings_.budget, image_[routine]);
}

ending board::run_kernel() {
    in_kernel_ = true;
    return execute(kernel_budget);
}

ending board::call(const std::string& routine, const std::vector<uint32_t>& arguments) {
    constexpr uint32_t frame_size = 128, return_address = kseg1 + rom + rom_size / 2;
    const uint32_t sp = image_["stack_top"] - frame_size;
    for (uint32_t n = 0; n < arguments.size(); ++n) {
        if (n < 4)
            set_reg(UC_MIPS_REG_A0 + static_cast<int>(n), arguments[n]);
        else
            write(sp + 4 * n, big_endian({arguments[n]}));
    }
    set_reg(UC_MIPS_REG_SP, sp);
    set_reg(UC_MIPS_REG_RA, return_address);
    pc = image_[routine];
    return execute(settings_.budget, return_address);
}

ending board::execute(uint64_t budget, std::optional<uint32_t> goal) {
    constexpr uint32_t nowhere = 1; // Unicorn wants an end address; no instruction has an odd one.
    deadline_ = instructions + budget;
    goal_ = goal;
    ending_.reset();
    const uc_err error = uc_emu_start(cpu_.get(), pc, nowhere, 0, 0);
    if (!ending_)
        end(ending::exception, uc_strerror(error));
    return *ending_;
}

// Unicorn may run on a little after a stop: the first ending holds.
void board::end(ending how, const std::string& reason) {
    if (!ending_) {
        ending_ = how;
        fault = reason;
    }
    uc_emu_stop(cpu_.get());
}

void board::on_instruction(uint32_t address) {
    if (ending_)
        return end(*ending_);

    if (instruction_ >> 16 == addiu_sp_sp && !in_kernel_) // The last one opened or closed a frame.
        lowest_sp = std::min(lowest_sp, reg(UC_MIPS_REG_SP));

    const bool from_image = pc - image_begin_ < image_.bytes.size();
    pc = address;
    instruction_ = physical(pc) < settings_.ram_size ? read_word(pc) : nop;
    if (pc == goal_)
        return end(ending::arrived);
    if (pc == kernel_begin_ && from_image && !in_kernel_)
        return end(ending::kernel_entered);
    if (stands_still(instruction_, pc) || (in_kernel_ && instruction_ == wait))
        return end(ending::halted);
    if (instructions == deadline_)
        return end(ending::out_of_budget);
    ++instructions;
    observe(instruction_);
}

// These have no effect that the emulator would show.
void board::observe(uint32_t instruction) {
    if (instruction == ehb)
        record({event::kind::ehb});
    else if (instruction == sync)
        record({event::kind::sync});
    else if (opcode(instruction) == cache_opcode)
        record({event::kind::cache, operand_address(), field(instruction, rt)});
    else if ((instruction & mtc0_mask) == mtc0)
        record({event::kind::cp0_write, field(instruction, rd) + 32 * (instruction & 7),
                reg(named_register(instruction, rt))});
}

// The virtual address that the load, store or cache instruction at pc names.
uint32_t board::operand_address() const {
    const int16_t offset = static_cast<int16_t>(instruction_);
    return reg(named_register(instruction_, rs)) + static_cast<uint32_t>(offset);
}

void board::record(event e) {
    if (!in_kernel_)
        events.push_back(e);
}

// ---- The SoC's registers: the UART, and for Linux two values that identify an AR9132

void board::allow_only(uint32_t uart_register, uint32_t address, unsigned size) {
    if (!in_kernel_ && (size != 4 || operand_address() != kseg1 + uart_register))
        end(ending::exception,
            "forbidden " + std::to_string(size) + "-byte access to " + hex(address));
}

uint32_t board::on_soc_load(uint32_t address, unsigned size) {
    constexpr uint32_t cpu_pll = 0x18050000, revision_id = 0x18060090;
    allow_only(uart_lsr, address, size);
    if (address != uart_lsr)
        return address == cpu_pll ? 0x50 : address == revision_id ? 0xb5 : 0;

    const uint32_t status = uart_busy_ > 0 ? lsr_busy : lsr_idle;
    uart_busy_ -= uart_busy_ > 0;
    record({event::kind::uart_poll, address, status});
    return status;
}

void board::on_soc_store(uint32_t address, unsigned size, uint32_t value) {
    allow_only(uart_thr, address, size);
    if (address != uart_thr)
        return;
    if (uart_busy_ > 0 && !in_kernel_)
        return end(ending::exception, "store to THR while the UART is busy");

    uart_busy_ = settings_.busy_polls[++uart_stores_ % settings_.busy_polls.size()];
    record({event::kind::uart_store, address, value});
    console += static_cast<char>(value);
    if (settings_.echo)
        *settings_.echo << console.back() << std::flush;
}

// ---- Registers and memory

uint32_t board::reg(int unicorn_register) const {
    uint32_t value = 0;
    check(uc_reg_read(cpu_.get(), unicorn_register, &value));
    return value;
}

void board::set_reg(int unicorn_register, uint32_t value) {
    check(uc_reg_write(cpu_.get(), unicorn_register, &value));
}

std::string board::read(uint32_t address, uint32_t size) const {
    std::string bytes(size, 0);
    check(uc_mem_read(cpu_.get(), physical(address), bytes.data(), size));
    return bytes;
}

// Straight from RAM, as this runs for every instruction.
uint32_t board::read_word(uint32_t address) const {
    uint32_t value;
    if (physical(address) > settings_.ram_size - sizeof value)
        throw std::runtime_error(hex(address) + " is not in RAM");
    std::memcpy(&value, ram_.get() + physical(address), sizeof value);
    return be32toh(value);
}

void board::write(uint32_t address, const std::string& bytes) {
    check(uc_mem_write(cpu_.get(), physical(address), bytes.data(), bytes.size()));
}

} // namespace sim
