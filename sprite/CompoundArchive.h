// SPDX-License-Identifier: MIT
#pragma once

#include "lang/String.h"

#include <atomic>
#include <cstdint>

namespace io {
class InputStream;
}
namespace util {
class Vector;
}

namespace sprite {

// A compound image archive packs a run of GIF, PNG or JPEG files into one
// ".bin" file, all integers 32-bit signed and big-endian:
//
//     count, totalSize (the whole file, header included),
//     then count times: length (0 for an empty slot), length scrambled bytes
//
// Every byte of every entry is exclusive-ored with kCompoundMask. The game
// and tools/imgarchive must agree on it: changing it makes every archive
// already made unreadable.
constexpr uint8_t kCompoundMask = 0x5A;

// Archives larger than this are refused whole, by the loader and the tool.
constexpr int32_t kCompoundMaxSize = 10000000;

// Four bytes, the first the most significant. -1 when the stream ends
// before the fourth; a read error throws the stream's "File error".
int32_t readInt(io::InputStream& in);

// Appends one element per entry of the archive at path, in file order: a
// new image decoded from the entry (invalid when the bytes do not decode),
// or null for an empty slot. A bad header adds nothing; a bad length, an
// entry cut short, a failure or `stopped` ends the reading, and what was
// appended before stays. Nothing is thrown: a file that cannot be opened or
// read only ends the reading. Runs on the loading thread; `stopped` is set
// by the main task to cancel between entries.
void loadCompound(const lang::String& path, util::Vector& out, const std::atomic<bool>& stopped);

} // namespace sprite
