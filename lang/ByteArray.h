// SPDX-License-Identifier: MIT
#pragma once

#include "lang/Object.h"

#include <cstdint>

namespace lang {

// A fixed-length array of bytes that is resized explicitly. Element access is
// neither locked nor tested against the bounds; its users read length
// directly.
class ByteArray : public Object {
public:
    ByteArray() = default;
    explicit ByteArray(int n) { setSize(n); }
    ~ByteArray() override { delete[] data; }
    ByteArray(const ByteArray&) = delete;
    ByteArray& operator=(const ByteArray&) = delete;

    // Keeps the first min(length, n) elements and fills the rest with zeros.
    void setSize(int n);
    unsigned char& operator[](int i) { return data[i]; }
    const unsigned char& operator[](int i) const { return data[i]; }
    operator unsigned char*() const { return data; }
    bool typeof(const char* name) const override;

    unsigned char* data = nullptr;
    int32_t length = 0;
};

} // namespace lang
