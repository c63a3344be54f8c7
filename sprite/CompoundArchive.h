// SPDX-License-Identifier: MIT
#pragma once

#include "lang/String.h"
#include "platform/Surface.h"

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

// The pixels that the pictures of one archive may decode to, all together:
// as many as one picture of the largest size the engine takes (256 MB). The
// game's own media hold 2.7 million pixels altogether, the largest picture
// 640 x 480, so this is some twenty times all of them; an archive past it is
// damaged or hostile (a 35-byte GIF can ask for 16384 x 4096 pixels, and a
// 1.5 KB archive can hold forty of them).
constexpr int64_t kCompoundMaxPixels = platform::Surface::kMaxPixels;

// Four bytes, the first the most significant. -1 when the stream ends
// before the fourth; a read error throws the stream's "File error".
int32_t readInt(io::InputStream& in);

// Appends one element per entry of the archive at path, in file order: a
// new image decoded from the entry (invalid when the bytes do not decode),
// or null for an empty slot. A bad header adds nothing; a bad length, an
// entry cut short, a failure, a picture that would take the archive past
// kCompoundMaxPixels (with a message on standard error) or `stopped` ends
// the reading, and what was appended before stays. Nothing is thrown: a file that cannot be opened or
// read only ends the reading. Runs on the loading thread; `stopped` is set
// by the main task to cancel between entries.
void loadCompound(const lang::String& path, util::Vector& out, const std::atomic<bool>& stopped);

} // namespace sprite
