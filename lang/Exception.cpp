// SPDX-License-Identifier: MIT
#include "lang/Exception.h"

#include "platform/Shims.h"

namespace lang {

// The constructor records where the path starts and how long it is, so that text() can split the
// message into three parts again.
Exception::Exception(const char* before, const String& path, const char* after)
    : m_message(before) {
    m_pathStart = m_message.length();
    m_message += path;
    m_pathLength = path.length();
    m_message += after;
}

// With "Cannot open " + "a.jig" + ".", start is 12 and length is 5. The first and last parts go to
// add, and the path alone goes to addPath. Messages without a path keep 0 and 0, so the whole
// message goes through add.
platform::MessageText Exception::text() const {
    const std::string_view all(m_message.c_str(), static_cast<size_t>(m_message.length()));
    const auto start = static_cast<size_t>(m_pathStart);
    const auto length = static_cast<size_t>(m_pathLength);
    platform::MessageText text(all.substr(0, start));
    text.addPath(all.substr(start, length));
    text.add(all.substr(start + length));
    return text;
}

bool Exception::typeof(const char* name) const {
    return strcmpi(name, "Exception") == 0 || Object::typeof(name);
}

} // namespace lang
