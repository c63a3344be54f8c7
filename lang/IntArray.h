// SPDX-License-Identifier: MIT
#pragma once

#include "lang/Object.h"

#include <cstdint>

namespace lang {

// A fixed-length array of 32-bit integers that is resized explicitly. Element access is
// neither locked nor tested against the bounds; its users read length
// directly.
class IntArray : public Object {
public:
    IntArray() = default;
    explicit IntArray(int n) { setSize(n); }
    ~IntArray() override { delete[] data; }
    IntArray(const IntArray&) = delete;
    IntArray& operator=(const IntArray&) = delete;

    // Keeps the first min(length, n) elements and fills the rest with zeros.
    void setSize(int n);
    int32_t& operator[](int i) { return data[i]; }
    const int32_t& operator[](int i) const { return data[i]; }

    bool typeof(const char* name) const override;

    int32_t* data = nullptr;
    int32_t length = 0;
};

} // namespace lang
