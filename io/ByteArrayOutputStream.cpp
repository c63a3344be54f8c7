// SPDX-License-Identifier: MIT
#include "io/ByteArrayOutputStream.h"

#include "platform/Shims.h"

#include <cstring>

namespace io {

// An initial of 0 gives 100 bytes; any other value is passed to lang::ByteArray as it stands.
ByteArrayOutputStream::ByteArrayOutputStream(int initial) : buffer(initial == 0 ? 100 : initial) {}

void ByteArrayOutputStream::write(lang::ByteArray& bytes) {
    write(bytes.data, bytes.length);
}

void ByteArrayOutputStream::write(void* bytes, int n) {
    // A zero or negative n writes nothing and leaves count unchanged.
    if (n <= 0) return;
    if (count + n >= buffer.length) buffer.setSize(count + n);
    std::memcpy(buffer.data + count, bytes, static_cast<size_t>(n));
    count += n;
}

void ByteArrayOutputStream::writeString(const lang::String& s) {
    write(const_cast<char*>(s.c_str()), s.length());
}

void ByteArrayOutputStream::write(int b) {
    if (count + 1 >= buffer.length) buffer.setSize(count + 1);
    // Only the low byte of b is stored, so 0x1FF is written as 0xFF.
    buffer[count++] = static_cast<unsigned char>(b);
}

bool ByteArrayOutputStream::typeof(const char* name) const {
    // Falls back to OutputStream::typeof, so the base class names answer true too.
    return strcmpi(name, "ByteArrayOutputStream") == 0 || OutputStream::typeof(name);
}

} // namespace io
