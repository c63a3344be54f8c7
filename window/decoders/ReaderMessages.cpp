// SPDX-License-Identifier: MIT
#include "window/decoders/ReaderMessages.h"

#include "platform/Surface.h"
#include "platform/Windows1252.h"

#include <cstdio>

namespace {

// The innermost live catch of this thread; outer ones are reached through m_outer, so catches
// stack per thread.
thread_local ReaderMessages::Catch* t_catch = nullptr;

} // namespace

// Each catch pushes itself and its destructor restores the one it replaced, so catches must end in
// the reverse order of their making, as scoped objects do.
ReaderMessages::Catch::Catch() : m_outer(t_catch) {
    t_catch = this;
}

ReaderMessages::Catch::~Catch() {
    t_catch = m_outer;
}

// Only the innermost catch keeps the line; with no catch, the printed form goes to standard error
// made well-formed UTF-8.
void ReaderMessages::say(const std::string& kept, const std::string& printed) {
    if (t_catch)
        t_catch->m_lines.push_back(kept);
    else
        std::fprintf(stderr, "%s\n", platform::wellFormedUtf8(printed).c_str());
}

void ReaderMessages::library(const std::string& line) {
    say(line, line);
}

void ReaderMessages::refused(const char* format, const std::string& reason) {
    say(reason, std::string(format) + ": " + reason + "; picture refused");
}

bool ReaderMessages::sizeAllowed(const char* format, long long w, long long h) {
    if (platform::Surface::sizeAllowed(w, h)) return true;
    // A side of 0 or less is no size at all, so it is refused without a message.
    if (w > 0 && h > 0)
        refused(format, std::to_string(w) + " x " + std::to_string(h) +
                            " pixels, more than a picture may have: at most " +
                            std::to_string(platform::Surface::kMaxSide) + " a side and " +
                            std::to_string(platform::Surface::kMaxPixels) + " in all");
    return false;
}
