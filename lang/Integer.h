// SPDX-License-Identifier: MIT
#pragma once

#include "lang/Object.h"

namespace lang {

// A boxed 32-bit integer, usable as a key or value of the containers.
class Integer : public Object {
public:
    explicit Integer(int value) : m_value(value) {}

    int hashValue() const override { return m_value; }
    bool equals(Object& other) const override;
    bool typeof(const char* name) const override;

    static const char* type() { return "Integer"; }
    int intValue() const { return m_value; }

private:
    int m_value;
};

} // namespace lang
