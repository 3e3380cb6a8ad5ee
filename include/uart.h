// The SoC's 16550-compatible UART. The boot firmware has set its rate and framing.
#pragma once

#include "processor.h"

namespace uart {

constexpr uintptr_t physical_base = 0x18020000;

// The 16550's register numbers. Each register is the low byte of a word that is accessed whole.
enum class reg { thr = 0, lsr = 5 };

constexpr uint32_t lsr_thre = 0x20; // The transmit holding register is empty.

inline volatile uint32_t& word_of(reg number) {
    return reinterpret_cast<volatile uint32_t*>(kseg1 + physical_base)[static_cast<int>(number)];
}

} // namespace uart
