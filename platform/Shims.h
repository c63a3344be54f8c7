// SPDX-License-Identifier: MIT
#pragma once

// Small free functions with the classic desktop names that the class library
// and the layers above call for platform work.

#include <cstdint>

// Compares byte by byte, each byte taken as a signed 8-bit value lower-cased
// with tolower, so bytes 0x80 to 0xFF sort before all ASCII. Answers -1, 0 or 1.
int strcmpi(const char* a, const char* b);

// Writes exactly the bytes of text to standard error.
void OutputDebugString(const char* text);

// Atomic increment and decrement; each answers the new value.
long InterlockedIncrement(long* p);
long InterlockedDecrement(long* p);

namespace lang {
// A logical right shift, despite the name: the random generators rely on it.
// n is taken modulo 64, and a shift of 32 or more gives 0.
inline unsigned int _rotr(unsigned int value, int n) {
    const unsigned int s = static_cast<unsigned int>(n) & 63u;
    return s >= 32 ? 0u : value >> s;
}
} // namespace lang
