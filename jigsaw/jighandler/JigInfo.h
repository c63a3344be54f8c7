// SPDX-License-Identifier: MIT
#pragma once

#include "lang/String.h"

#include <cstdint>
#include <functional>

namespace io {
class InputStream;
}
namespace lang {
class ByteArray;
}
namespace window {
class Image;
}

// Reading ".jig" puzzle files: a header ("JIGC" and a value of 3 or more)
// followed by tagged records (four characters, a length, the payload), all
// integers little-endian 32-bit.
namespace jighandler {

// The record tags, compared without regard to case.
inline constexpr const char* JIGCOMP_MAGIC_KEY = "JIGC";
inline constexpr const char* JIGCOMP_VER = "JVER";
inline constexpr const char* JIGCOMP_DISP_NAME = "DNAM";
inline constexpr const char* JIGCOMP_DESCRIPTION = "DESC";
inline constexpr const char* JIGCOMP_IMAGE_URL = "IURL";
inline constexpr const char* JIGCOMP_PACK_ID = "PKID";
inline constexpr const char* JIGCOMP_PACK_NAME = "PKNM";
inline constexpr const char* JIGCOMP_DESKTOP_PICTURE = "DPIC";
inline constexpr const char* JIGCOMP_THUMBNAIL = "THMB";
inline constexpr const char* JIGCOMP_IMAGE = "PIMG";

// The longest record payload a puzzle file may hold.
inline constexpr int32_t kMaxRecordLength = 0x200000;
// The largest puzzle file that is opened. Its two pictures take at most
// kMaxRecordLength each, but records of other kinds may come in any number;
// a file past this is not read as a puzzle at all.
inline constexpr std::uint64_t kMaxPuzzleFileBytes = std::uint64_t(256) << 20;
// The texts the gallery shows (name, description, pack name) are cut to this
// many bytes when read.
inline constexpr int kMaxShownText = 255;

// What one puzzle file holds: its texts and where its two pictures lie. A
// plain record owned by whoever embeds it; it holds positions, never an
// open file, so every picture read opens the file anew.
//
// Threads: filled by the thread that calls ReadInfo, only read afterwards.
class JigInfo {
public:
    JigInfo() = default;

    // Scans the header and the records; true when the file holds every
    // required record whole. Image payloads are skipped, not read. A file
    // that cannot be opened throws the stream's "Error Opening " exception.
    bool ReadInfo(const lang::String& path);
    // A new image (the caller's reference) from the thumbnail's bytes.
    window::Image* ReadThumb(const lang::String& path) const;
    // The same, decoded for a box of boxWidth x boxHeight that it is shown
    // in: a larger thumbnail is reduced while it is read and cut to the box.
    // abandon is asked as the picture's rows come; true gives the reading up
    // and leaves the image invalid, as a thumbnail too costly to read does.
    window::Image* ReadThumb(const lang::String& path, int boxWidth, int boxHeight,
                             const std::function<bool()>& abandon = {}) const;
    // The picture's bytes exactly as a stand-alone picture file.
    void ReadJPEG(const lang::String& path, lang::ByteArray& bytes) const;
    // A new image (the caller's reference) from the picture's bytes. A
    // picture with transparency (PNG alpha or tRNS, a GIF's transparent
    // colour) comes composed onto white, as an opaque image without alpha;
    // an opaque one comes as decoded.
    window::Image* ReadJPEG(const lang::String& path) const;

    // ReadInfo on a record of its own, then ReadJPEG; a file that is not a
    // valid puzzle file throws "Error Reading JIG Info".
    static window::Image* GetJPEG(const lang::String& path);
    static void GetJPEG(const lang::String& path, lang::ByteArray& bytes);

    int32_t version = 0;
    // The shown texts are cut to kMaxShownText bytes; the pack id is whole.
    lang::String name;
    lang::String description;
    lang::String packId;
    lang::String packName;
    uint8_t desktopPictureAllowed = 0;
    int32_t thumbLength = -1;
    int32_t thumbOffset = -1;
    int32_t pictureLength = -1;
    int32_t pictureOffset = -1;
    // From version 5 on: the pack id's first four characters, the first one
    // most significant; non-zero means the picture's bytes 4 to 7 are
    // scrambled with them.
    uint32_t packCode = 0;

private:
    bool scan(io::InputStream& stream);
    // Reads length bytes at offset of the file at path into bytes; throws
    // "Error Reading JIG Info" when the file no longer holds them.
    static void readBlock(const lang::String& path, int32_t offset, int32_t length,
                          lang::ByteArray& bytes);
};

// Field readers. Each answers how many bytes the stream delivered; when that
// is fewer than asked, the out-value must not be used.

// Four bytes as text, ending at the first NUL.
int ReadFourCC(io::InputStream& stream, lang::String& text);
// A little-endian signed 32-bit value.
int ReadLong(io::InputStream& stream, long& value);
int ReadInt(io::InputStream& stream, int& value);
// length bytes as text, ending at the first NUL. A length of -1 reads a
// 32-bit count first (included in the answer); a count or length outside 0
// to kMaxRecordLength reads nothing more.
int ReadString(io::InputStream& stream, lang::String& text, int length);

} // namespace jighandler
