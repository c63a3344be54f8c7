// SPDX-License-Identifier: MIT
#include "platform/Shims.h"

#include <atomic>
#include <cstdio>
#include <cstring>

namespace {
int lower(int c) { return c >= 'A' && c <= 'Z' ? c + ('a' - 'A') : c; }
} // namespace

int strcmpi(const char* a, const char* b) {
    for (;; ++a, ++b) {
        // Bytes are signed here on purpose: the sort order of names with
        // bytes above 0x7F depends on it. Only A to Z are lower-cased, as the
        // C locale's tolower does.
        const int ca = lower(static_cast<signed char>(*a));
        const int cb = lower(static_cast<signed char>(*b));
        if (ca < cb)
            return -1;
        if (ca > cb)
            return 1;
        if (ca == 0)
            return 0;
    }
}

void OutputDebugString(const char* text) {
    if (!text)
        return;
    std::fwrite(text, 1, std::strlen(text), stderr);
}

long InterlockedIncrement(long* p) { return std::atomic_ref<long>(*p).fetch_add(1) + 1; }

long InterlockedDecrement(long* p) { return std::atomic_ref<long>(*p).fetch_sub(1) - 1; }
