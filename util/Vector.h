// SPDX-License-Identifier: MIT
#pragma once

#include "lang/Object.h"

#include <cstdint>

namespace util {

// A growable array of object pointers that holds one reference to each
// non-null element. Element i lives in slot start + i, so removing or
// inserting near either end moves only the shorter side, and taking the
// first element moves nothing (the event queue relies on that).
//
// Threads: every operation runs under the vector's own monitor except size
// and elementAtUnsafe; a caller that iterates with elementAtUnsafe holds the
// monitor itself for the whole walk.
class Vector : public lang::Object {
public:
    explicit Vector(int n);
    ~Vector() override;
    Vector(const Vector&) = delete;
    Vector& operator=(const Vector&) = delete;

    int size() const { return m_count; }
    // Slots in the block; for tests of the growth rule.
    int capacity() const { return m_capacity; }

    // No reference is added to the answer of any of these three.
    lang::Object* elementAt(int i);
    lang::Object* firstElement();
    lang::Object* elementAtUnsafe(int i) const { return m_data[m_start + i]; }

    void addElement(lang::Object* obj);
    void insertElementAt(lang::Object* obj, int i);
    void setElementAt(lang::Object* obj, int i);
    void removeElementAt(int i);
    bool removeElement(lang::Object* obj);
    bool removeElement(lang::Object& obj) { return removeElement(&obj); }
    int indexOf(lang::Object* obj);
    int indexOf(lang::Object& obj) { return indexOf(&obj); }
    bool contains(lang::Object* obj) { return indexOf(obj) != -1; }
    void removeAllElements();
    // Shrinks the count, or only reserves room: the count never grows here.
    void setSize(int n);
    // Reallocates to capacity * 3 / 2 slots, or capacity + n when that adds
    // fewer than n, with the elements moved to slot 0.
    void grow(int n);

    bool typeof(const char* name) const override;

private:
    // Moves the elements down to slot 0 so that the end of the block is free.
    void compact();

    int32_t m_count = 0;
    int32_t m_capacity = 0;
    int32_t m_start = 0;
    lang::Object** m_data = nullptr;
};

} // namespace util
