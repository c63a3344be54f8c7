// SPDX-License-Identifier: MIT
#include "platform/Clock.h"

#include <atomic>
#include <ctime>

namespace platform {

namespace {

int64_t monotonicNowMs() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<int64_t>(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
}

// Read on first use; the namespace-scope reference below makes that first
// use happen during static initialisation at the latest.
int64_t processStartMs() {
    static const int64_t start = monotonicNowMs();
    return start;
}
const int64_t gProcessStart = processStartMs();

std::atomic<ClockSource> gSource{nullptr};

} // namespace

int32_t monotonicMillis() {
    // Modular conversion: past 2^31 - 1 ms the reading wraps, and differences
    // of nearby readings stay right.
    return static_cast<int32_t>(static_cast<uint32_t>(monotonicNowMs() - processStartMs()));
}

int32_t clockMillis() {
    if (ClockSource source = gSource.load(std::memory_order_acquire))
        return source();
    return monotonicMillis();
}

ClockSource setClockSource(ClockSource source) { return gSource.exchange(source, std::memory_order_acq_rel); }

} // namespace platform
