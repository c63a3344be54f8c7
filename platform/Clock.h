// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>

namespace platform {

// The program's millisecond clock: CLOCK_MONOTONIC counted from process
// start, as a 32-bit signed number. Callers only compare differences of
// nearby readings, and counting from start keeps those differences valid for
// the first 24.8 days of a run instead of breaking at some uptime of the
// machine; after that the reading wraps modulo 2^32.
int32_t clockMillis();

// The clock source a test may replace. Null restores the real clock.
// Answers the source that was in place.
using ClockSource = int32_t (*)();
ClockSource setClockSource(ClockSource source);

// The real clock, whatever source is in place.
int32_t monotonicMillis();

} // namespace platform
