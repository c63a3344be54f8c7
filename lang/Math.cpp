// SPDX-License-Identifier: MIT
#include "lang/Math.h"

#include "lang/Rand.h"
#include "lang/System.h"

namespace lang {

std::atomic<bool> Math::s_bInitRand{false};

double Math::random() {
    // exchange lets exactly one caller seed, even when threads race, and leaves the flag set for
    // good.
    if (!s_bInitRand.exchange(true))
        lang::srand(static_cast<unsigned>(System::currentTimeMillis()));
    // rand answers 0 to 32767, so the result is at most 32767/32768.
    return lang::rand() / 32768.0;
}

int Math::abs(int a) {
    // Negating through unsigned avoids signed overflow: INT_MIN becomes 2^31, which wraps back to
    // INT_MIN.
    return a < 0 ? static_cast<int>(0u - static_cast<unsigned>(a)) : a;
}

} // namespace lang
