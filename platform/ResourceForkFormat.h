// SPDX-License-Identifier: MIT
#pragma once

// Layout of the classic resource file, shared by the reader (ResourceFork)
// and the writer (ResourceForkWriter, used by the build's packer).
//
// Every number is big-endian.
//   header (16):     data offset, map offset, data length, map length (4 each)
//   data section:    per resource, a 4-byte length and that many bytes
//   map:             a copy of the header (16), next-map handle (4), file
//                    reference (2), attributes (2), type list offset (2) and
//                    name list offset (2), both counted from the map's start
//   type list:       type count - 1 (2; 0xFFFF for none), then per type its
//                    code (4), reference count - 1 (2) and the offset of its
//                    reference list from the type list's start (2)
//   reference entry: id (signed 2), name offset from the name list's start
//                    (2; 0xFFFF for none), attributes (1), data offset from
//                    the data section's start (3), reserved handle (4)
//   name list:       length-prefixed names

#include <cstddef>
#include <cstdint>
#include <string>

namespace platform::rsrc {

inline constexpr size_t kHeaderSize = 16;
inline constexpr size_t kMapHeaderSize = 28;
inline constexpr size_t kMapTypeListOffset = 24;
inline constexpr size_t kMapNameListOffset = 26;
inline constexpr size_t kTypeEntrySize = 8;
inline constexpr size_t kReferenceEntrySize = 12;
inline constexpr size_t kDataLengthSize = 4;
inline constexpr uint16_t kNoName = 0xFFFF;
inline constexpr size_t kMaxNameLength = 255;
// Resource data offsets have three bytes.
inline constexpr uint32_t kMaxDataOffset = 0xFFFFFF;
inline constexpr uint32_t kMaxMapOffset16 = 0xFFFF;

constexpr uint32_t fourCC(const char (&code)[5]) {
    return static_cast<uint32_t>(static_cast<unsigned char>(code[0])) << 24 |
           static_cast<uint32_t>(static_cast<unsigned char>(code[1])) << 16 |
           static_cast<uint32_t>(static_cast<unsigned char>(code[2])) << 8 |
           static_cast<uint32_t>(static_cast<unsigned char>(code[3]));
}

// The type's four characters for messages, '?' for any that is not printable.
inline std::string typeText(uint32_t type) {
    std::string text(4, ' ');
    for (int i = 0; i < 4; ++i) {
        const unsigned char c = static_cast<unsigned char>(type >> (24 - 8 * i));
        text[i] = c >= 32 && c < 127 ? static_cast<char>(c) : '?';
    }
    return text;
}

inline uint32_t readBE32(const unsigned char* p) {
    return static_cast<uint32_t>(p[0]) << 24 | static_cast<uint32_t>(p[1]) << 16 |
           static_cast<uint32_t>(p[2]) << 8 | static_cast<uint32_t>(p[3]);
}
inline uint32_t readBE24(const unsigned char* p) {
    return static_cast<uint32_t>(p[0]) << 16 | static_cast<uint32_t>(p[1]) << 8 |
           static_cast<uint32_t>(p[2]);
}
inline uint16_t readBE16(const unsigned char* p) {
    return static_cast<uint16_t>(p[0] << 8 | p[1]);
}

inline void writeBE32(unsigned char* p, uint32_t v) {
    p[0] = static_cast<unsigned char>(v >> 24);
    p[1] = static_cast<unsigned char>(v >> 16);
    p[2] = static_cast<unsigned char>(v >> 8);
    p[3] = static_cast<unsigned char>(v);
}
inline void writeBE24(unsigned char* p, uint32_t v) {
    p[0] = static_cast<unsigned char>(v >> 16);
    p[1] = static_cast<unsigned char>(v >> 8);
    p[2] = static_cast<unsigned char>(v);
}
inline void writeBE16(unsigned char* p, uint16_t v) {
    p[0] = static_cast<unsigned char>(v >> 8);
    p[1] = static_cast<unsigned char>(v);
}

} // namespace platform::rsrc
