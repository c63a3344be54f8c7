// SPDX-License-Identifier: MIT
#pragma once

#include "lang/Object.h"
#include "lang/String.h"
#include "platform/MessageText.h"

namespace lang {

// The one exception type of the class library. It is always thrown as a
// pointer made with new; the handler that catches it owns its reference and
// releases it.
class Exception : public Object {
public:
    explicit Exception(const String& message) : m_message(message) {}
    explicit Exception(const char* message) : m_message(message) {}
    // A message that names a file: the words before and after the path are
    // the program's own (Windows-1252), the path is the file system's.
    Exception(const char* before, const String& path, const char* after = "");

    String toString() override { return m_message; }
    bool typeof(const char* name) const override;

    const String& message() const { return m_message; }
    // The message as the player reads it: the program's words converted,
    // the path it names as the file system names it, whatever its letters.
    platform::MessageText text() const;

private:
    String m_message;
    // Where the path lies in the message; empty where it names none.
    int m_pathStart = 0;
    int m_pathLength = 0;
};

} // namespace lang
