// SPDX-License-Identifier: MIT
#pragma once

namespace lang {

// The program's C-library-style generator: state x becomes
// x * 1103515245 + 12345 modulo 2^32 and each draw answers (x >> 16) & 0x7FFF.
// Every thread has its own state, starting at 1, so the sequences that piece
// shapes are drawn from are not disturbed by draws on other threads. Stored
// puzzles regenerate their shapes from these exact sequences.
//
// These are deliberately not the C library's rand and srand, whose state is
// shared by the whole process.
int rand();
void srand(unsigned seed);

} // namespace lang
