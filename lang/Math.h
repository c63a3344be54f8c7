// SPDX-License-Identifier: MIT
#pragma once

#include <atomic>

namespace lang {

class Math {
public:
    static constexpr double PI = 3.141592653589793;

    // A number in [0, 1) in steps of 1/32768 from the calling thread's
    // C-library-style generator. The first call in the process seeds the
    // calling thread from the clock; other threads draw from their own
    // states, which start at 1 unless something seeded them.
    static double random();
    // Two's complement: the most negative int answers itself.
    static int abs(int a);

    // Whether random() has seeded.
    static std::atomic<bool> s_bInitRand;
};

} // namespace lang
