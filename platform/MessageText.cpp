// SPDX-License-Identifier: MIT
#include "platform/MessageText.h"

#include "platform/Windows1252.h"

namespace platform {

// Each piece is converted as it is appended, and each call returns *this, so
// MessageText(a).addPath(p).add(b) chains.
MessageText& MessageText::add(std::string_view words) {
    m_utf8 += windows1252ToUtf8(words);
    return *this;
}

MessageText& MessageText::addPath(std::string_view path) {
    m_utf8 += wellFormedUtf8(path);
    return *this;
}

} // namespace platform
