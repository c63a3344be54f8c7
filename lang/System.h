// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>

namespace lang {

class System {
public:
    // Milliseconds on the program's clock (counted from process start, so
    // only differences of readings mean anything). Safe from any thread.
    static int32_t currentTimeMillis();
};

} // namespace lang
