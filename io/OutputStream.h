// SPDX-License-Identifier: MIT
#pragma once

#include "lang/ByteArray.h"
#include "lang/Object.h"
#include "lang/String.h"

namespace io {

// A sink of bytes. Streams are not locked: each is used by one thread at a
// time.
class OutputStream : public lang::Object {
public:
    virtual void close() = 0;
    virtual void flush() = 0;
    virtual void write(lang::ByteArray& bytes) = 0;
    // n bytes in memory order.
    virtual void write(void* bytes, int n) = 0;
    // The string's bytes only: no length, no terminating NUL.
    virtual void writeString(const lang::String& s) = 0;
    // The low 8 bits of b.
    virtual void write(int b) = 0;

    bool typeof(const char* name) const override;
};

} // namespace io
