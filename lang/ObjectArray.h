// SPDX-License-Identifier: MIT
#pragma once

#include "lang/Object.h"

#include <cstdint>

namespace lang {

// A fixed-length array of object pointers that does not own its elements:
// storing or dropping a pointer changes no reference count. Resizing and
// assignment run under the array's own monitor; element access is unlocked
// and unchecked.
class ObjectArray : public Object {
public:
    ObjectArray() = default;
    explicit ObjectArray(int n) { setSize(n); }
    ~ObjectArray() override { delete[] data; }
    ObjectArray(const ObjectArray&) = delete;

    ObjectArray& operator=(ObjectArray& other);
    void setSize(int n);
    Object*& operator[](int i) { return data[i]; }
    Object* operator[](int i) const { return data[i]; }
    bool typeof(const char* name) const override;

    Object** data = nullptr;
    int32_t length = 0;
};

} // namespace lang
