// SPDX-License-Identifier: MIT
#pragma once

#include "lang/ObjectArray.h"
#include "lang/String.h"

namespace lang {

// An object array whose elements are strings; like its base it owns none.
class StringArray : public ObjectArray {
public:
    StringArray() = default;
    explicit StringArray(int n) : ObjectArray(n) {}

    // The block holds string pointers stored as object pointers; an element
    // reads and writes as a String*.
    class Element {
    public:
        explicit Element(Object*& slot) : m_slot(slot) {}
        Element& operator=(String* s) { m_slot = s; return *this; }
        Element& operator=(const Element& other) { m_slot = other.m_slot; return *this; }
        operator String*() const { return static_cast<String*>(m_slot); }
        String* operator->() const { return static_cast<String*>(m_slot); }

    private:
        Object*& m_slot;
    };

    Element operator[](int i) { return Element(data[i]); }
    String* operator[](int i) const { return static_cast<String*>(data[i]); }
    bool typeof(const char* name) const override;
};

} // namespace lang
