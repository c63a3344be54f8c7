// SPDX-License-Identifier: MIT
#include "util/Vector.h"

#include "lang/Exception.h"
#include "lang/Lock.h"
#include "platform/Shims.h"

#include <algorithm>
#include <cstring>

namespace util {

using lang::Lock;
using lang::Object;

// A negative n gives capacity 0. Slots start null, and each method that empties a slot sets it
// back to null.
Vector::Vector(int n) {
    m_capacity = std::max(n, 0);
    m_data = new Object*[m_capacity]();
}

// Each element holds the one reference taken when it was stored, and that reference is released
// here.
Vector::~Vector() {
    for (int i = 0; i < m_count; ++i)
        if (Object* obj = m_data[m_start + i])
            obj->release();
    delete[] m_data;
}

// The pointer is returned without a new reference; the vector keeps its own.
Object* Vector::elementAt(int i) {
    Lock lock(*this, Lock::NoRef);
    if (i < 0 || i >= m_count)
        throw new lang::Exception("Index out of range");
    return m_data[m_start + i];
}

Object* Vector::firstElement() { return elementAt(0); }

void Vector::grow(int n) {
    Lock lock(*this, Lock::NoRef);
    // Grows by half, or by exactly n when half is not enough: 10 slots asked for 1 become 15, and
    // 0 slots asked for 1 become 1. Elements land at the front of the new block.
    int capacity = m_capacity * 3 / 2;
    if (capacity - m_capacity < n)
        capacity = m_capacity + n;
    Object** block = new Object*[capacity]();
    std::memcpy(block, m_data + m_start, sizeof(Object*) * m_count);
    delete[] m_data;
    m_data = block;
    m_capacity = capacity;
    m_start = 0;
}

// Slides the elements back to slot 0 so the free space follows them, then nulls the old tail
// slots.
void Vector::compact() {
    if (m_start == 0)
        return;
    std::memmove(m_data, m_data + m_start, sizeof(Object*) * m_count);
    std::fill(m_data + m_count, m_data + m_start + m_count, nullptr);
    m_start = 0;
}

void Vector::addElement(Object* obj) {
    Lock lock(*this, Lock::NoRef);
    if (obj)
        obj->addRef();
    if (m_count + 1 > m_capacity)
        grow(1);
    if (m_start + m_count >= m_capacity)
        compact();
    m_data[m_start + m_count] = obj;
    ++m_count;
}

void Vector::insertElementAt(Object* obj, int i) {
    Lock lock(*this, Lock::NoRef);
    if (i < 0 || i > m_count)
        throw new lang::Exception("Index out of bounds");
    if (obj)
        obj->addRef();
    if (m_count == m_capacity)
        grow(1);
    // The front part moves when fewer elements lie before i than after it and a slot is free
    // before them, or when the back is full. Example: start 2, count 5, i = 1 moves one element
    // from slot 2 to slot 1 and stores obj in slot 2.
    if ((i < m_count - i && m_start > 0) || m_start + m_count >= m_capacity) {
        // Room before the first element: the front part moves down a slot.
        --m_start;
        std::memmove(m_data + m_start, m_data + m_start + 1, sizeof(Object*) * i);
    } else if (i < m_count) {
        std::memmove(m_data + m_start + i + 1, m_data + m_start + i,
                     sizeof(Object*) * (m_count - i));
    }
    m_data[m_start + i] = obj;
    ++m_count;
}

void Vector::setElementAt(Object* obj, int i) {
    Lock lock(*this, Lock::NoRef);
    if (i < 0)
        throw new lang::Exception("Index out of range");
    // Setting past the end raises m_count, so the slots between the old end and i count as null
    // elements.
    if (i >= m_capacity)
        grow(i - m_capacity + 1);
    if (m_start + i >= m_capacity)
        compact();
    // The new reference is taken before the old one is released, so setting an element to itself
    // keeps it alive.
    if (obj)
        obj->addRef();
    Object* old = m_data[m_start + i];
    m_data[m_start + i] = obj;
    if (i >= m_count)
        m_count = i + 1;
    if (old)
        old->release();
}

void Vector::removeElementAt(int i) {
    Lock lock(*this, Lock::NoRef);
    if (i < 0 || i >= m_count)
        throw new lang::Exception("Index out of range");
    Object* removed = m_data[m_start + i];
    --m_count;
    // The shorter side moves. With 5 elements, removing i = 1 shifts the one element before it up
    // and advances m_start, and removing i = 3 shifts the one element after it down.
    if (i == 0) {
        m_data[m_start] = nullptr;
        ++m_start;
    } else if (i >= m_count - i) {
        std::memmove(m_data + m_start + i, m_data + m_start + i + 1,
                     sizeof(Object*) * (m_count - i));
        m_data[m_start + m_count] = nullptr;
    } else {
        std::memmove(m_data + m_start + 1, m_data + m_start, sizeof(Object*) * i);
        m_data[m_start] = nullptr;
        ++m_start;
    }
    // Released only once the vector is whole again, since a destructor run
    // by this release may look at the vector.
    if (removed)
        removed->release();
}

bool Vector::removeElement(Object* obj) {
    Lock lock(*this, Lock::NoRef);
    // Finds the first element that equals obj by equals, not by pointer, and removes only that
    // one.
    const int i = indexOf(obj);
    if (i == -1)
        return false;
    removeElementAt(i);
    return true;
}

int Vector::indexOf(Object* obj) {
    Lock lock(*this, Lock::NoRef);
    if (!obj)
        return -1;
    for (int i = 0; i < m_count; ++i) {
        Object* element = m_data[m_start + i];
        if (element && element->equals(*obj))
            return i;
    }
    return -1;
}

void Vector::removeAllElements() {
    Lock lock(*this, Lock::NoRef);
    const int count = m_count;
    // The pointers are copied out and the vector is emptied before any release, so a destructor
    // run by a release sees an empty vector.
    Object** removed = new Object*[count];
    std::memcpy(removed, m_data + m_start, sizeof(Object*) * count);
    std::fill(m_data + m_start, m_data + m_start + count, nullptr);
    m_count = 0;
    m_start = 0;
    for (int i = 0; i < count; ++i)
        if (removed[i])
            removed[i]->release();
    delete[] removed;
}

void Vector::setSize(int n) {
    Lock lock(*this, Lock::NoRef);
    if (n < 0)
        n = 0;
    if (n < m_count) {
        // From the end, so that the vector is whole at every release.
        while (m_count > n) {
            --m_count;
            Object* removed = m_data[m_start + m_count];
            m_data[m_start + m_count] = nullptr;
            if (removed)
                removed->release();
        }
    } else if (n > m_capacity) {
        grow(n - m_capacity);
    }
}

bool Vector::typeof(const char* name) const {
    return strcmpi(name, "Vector") == 0 || Object::typeof(name);
}

} // namespace util
