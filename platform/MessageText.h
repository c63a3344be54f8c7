// SPDX-License-Identifier: MIT
#pragma once

#include <string>
#include <string_view>

namespace platform {

// A message for the player, built as the alert and standard error take it:
// UTF-8. The program's own words are Windows-1252 bytes and are converted;
// a path is the file system's bytes, UTF-8 on the desktop, and is kept as
// it is, so that it reads as the folder is named whatever its letters. The
// bytes of a path that are not UTF-8 show as U+FFFD, never as other
// letters.
class MessageText {
public:
    MessageText() = default;
    explicit MessageText(std::string_view words) { add(words); }

    // Appends the program's own words (Windows-1252).
    MessageText& add(std::string_view words);
    // Appends a path, or any other name the system gives (UTF-8).
    MessageText& addPath(std::string_view path);
    // Appends another message.
    MessageText& add(const MessageText& more) {
        m_utf8 += more.m_utf8;
        return *this;
    }

    bool empty() const { return m_utf8.empty(); }
    const std::string& utf8() const { return m_utf8; }

private:
    std::string m_utf8;
};

} // namespace platform
