// SPDX-License-Identifier: MIT
#pragma once

#include "io/OutputStream.h"

#include <cstdint>

namespace io {

// Bytes written into a memory buffer that grows as needed. The written
// bytes are buffer[0] to buffer[count - 1]; buffer.length is the capacity
// and may exceed count. Writers of finished records read both fields
// directly.
//
// The buffer grows to exactly the size needed, and already when that size
// reaches its length: once the first buffer is full, every write
// reallocates.
class ByteArrayOutputStream : public OutputStream {
public:
    // A buffer of initial bytes, or of 100 when initial is 0.
    explicit ByteArrayOutputStream(int initial);

    void close() override {}
    void flush() override {}
    void write(lang::ByteArray& bytes) override;
    // Bytes in memory order: an integer passed by address is written in the
    // machine's byte order.
    void write(void* bytes, int n) override;
    void writeString(const lang::String& s) override;
    void write(int b) override;

    bool typeof(const char* name) const override;

    lang::ByteArray buffer;
    int32_t count = 0;
};

} // namespace io
