// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>

// The largest picture file that is read: about what the largest picture
// the engine takes, 64 million pixels, needs stored without compression.
inline constexpr std::uint64_t kMaxPictureFileBytes = std::uint64_t(256) << 20;
