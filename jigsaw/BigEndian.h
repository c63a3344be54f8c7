// SPDX-License-Identifier: MIT
#pragma once

// Integers of saved-puzzle records. The records were first written by a
// big-endian machine straight from memory, and stored preferences still hold
// such records, so they are big-endian two's complement on every machine.

#include "io/InputStream.h"
#include "io/OutputStream.h"

#include <cstdint>

namespace jigsaw {

// Each reader answers false, leaving value unchanged, when the stream ends
// before the whole integer arrived.
inline bool readBytes(io::InputStream& in, unsigned char* buf, int n) {
    int got = 0;
    while (got < n) {
        const int k = in.read(buf, got, n - got);
        if (k <= 0) return false;
        got += k;
    }
    return true;
}

inline bool readU8(io::InputStream& in, uint8_t& value) {
    const int b = in.read();
    if (b < 0) return false;
    value = static_cast<uint8_t>(b);
    return true;
}

inline bool readI16(io::InputStream& in, int16_t& value) {
    unsigned char b[2];
    if (!readBytes(in, b, 2)) return false;
    value = static_cast<int16_t>(static_cast<uint16_t>(b[0] << 8 | b[1]));
    return true;
}

inline bool readI32(io::InputStream& in, int32_t& value) {
    unsigned char b[4];
    if (!readBytes(in, b, 4)) return false;
    value =
        static_cast<int32_t>(static_cast<uint32_t>(b[0]) << 24 | static_cast<uint32_t>(b[1]) << 16 |
                             static_cast<uint32_t>(b[2]) << 8 | static_cast<uint32_t>(b[3]));
    return true;
}

inline void writeU8(io::OutputStream& out, uint8_t value) {
    out.write(static_cast<int>(value));
}

inline void writeI16(io::OutputStream& out, int16_t value) {
    const auto v = static_cast<uint16_t>(value);
    unsigned char b[2] = {static_cast<unsigned char>(v >> 8), static_cast<unsigned char>(v)};
    out.write(b, 2);
}

inline void writeI32(io::OutputStream& out, int32_t value) {
    const auto v = static_cast<uint32_t>(value);
    unsigned char b[4] = {static_cast<unsigned char>(v >> 24), static_cast<unsigned char>(v >> 16),
                          static_cast<unsigned char>(v >> 8), static_cast<unsigned char>(v)};
    out.write(b, 4);
}

} // namespace jigsaw
