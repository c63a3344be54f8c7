// SPDX-License-Identifier: MIT
// libFuzzer target: the preferences file reader, and the writer reading back
// what it wrote.
#include "platform/Preferences.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    platform::Preferences::readBackCheck(std::string_view(reinterpret_cast<const char*>(data), size));
    return 0;
}
