// SPDX-License-Identifier: MIT
#include "lang/Rand.h"

#include <cstdint>

namespace lang {

namespace {
// Each thread starts from state 1 until srand is called on it.
thread_local uint32_t t_state = 1;
}

int rand() {
    // Unsigned arithmetic wraps, which gives the modulo 2^32.
    t_state = t_state * 1103515245u + 12345u;
    // Bits 16 to 30 of the state, so 0 to 32767.
    return static_cast<int>((t_state >> 16) & 0x7FFF);
}

void srand(unsigned seed) { t_state = seed; }

} // namespace lang
