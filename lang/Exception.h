// SPDX-License-Identifier: MIT
#pragma once

#include "lang/Object.h"
#include "lang/String.h"

namespace lang {

// The one exception type of the class library. It is always thrown as a
// pointer made with new; the handler that catches it owns its reference and
// releases it.
class Exception : public Object {
public:
    explicit Exception(const String& message) : m_message(message) {}
    explicit Exception(const char* message) : m_message(message) {}

    String toString() override { return m_message; }
    bool typeof(const char* name) const override;

    const String& message() const { return m_message; }

private:
    String m_message;
};

} // namespace lang
