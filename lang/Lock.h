// SPDX-License-Identifier: MIT
#pragma once

#include "lang/Object.h"

namespace lang {

// Holds an object's monitor for a block, on every path out of it.
// By default it also holds a reference for the block; an object locking
// itself passes Lock::NoRef, since its caller already owns one.
class Lock {
public:
    static constexpr unsigned char NoRef = 1;

    explicit Lock(Object& object) : Lock(object, 0) {}
    explicit Lock(Object* object) : Lock(*object, 0) {}
    Lock(Object& object, unsigned char noRef) : m_object(&object), m_noRef(noRef) {
        if (!m_noRef)
            m_object->addRef();
        m_object->sync();
    }
    ~Lock() {
        m_object->unsync();
        if (!m_noRef)
            m_object->release();
    }

    Lock(const Lock&) = delete;
    Lock& operator=(const Lock&) = delete;

private:
    Object* m_object;
    unsigned char m_noRef;
};

} // namespace lang
