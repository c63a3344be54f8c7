// SPDX-License-Identifier: MIT
#include "jigsaw/jighandler/JigInfo.h"

#include "io/FileInputStream.h"
#include "lang/ByteArray.h"
#include "lang/Exception.h"
#include "platform/Shims.h"
#include "window/Image.h"

#include <cstring>
#include <limits>
#include <memory>

namespace jighandler {

namespace {

constexpr const char* kReadError = "Error Reading JIG Info";

// Reads until len bytes arrived or the stream ends; answers how many came.
int readFully(io::InputStream& stream, unsigned char* buf, int len) {
    int got = 0;
    while (got < len) {
        const int n = stream.read(buf, got, len - got);
        if (n <= 0) break;
        got += n;
    }
    return got;
}

// Text of the bytes up to the first NUL.
lang::String textOf(const unsigned char* bytes, int n) {
    const char* text = reinterpret_cast<const char*>(bytes);
    const void* nul = std::memchr(text, 0, static_cast<size_t>(n));
    const int length = nul ? static_cast<int>(static_cast<const char*>(nul) - text) : n;
    return lang::String(text, 0, length);
}

int32_t littleEndian32(const unsigned char* b) {
    return static_cast<int32_t>(static_cast<uint32_t>(b[0]) | static_cast<uint32_t>(b[1]) << 8 |
                                static_cast<uint32_t>(b[2]) << 16 |
                                static_cast<uint32_t>(b[3]) << 24);
}

// Moves past a payload of length bytes without reading it. The last byte is
// read to prove that the file really holds the whole payload: a seek alone
// succeeds past the end of a file.
bool skipPayload(io::InputStream& stream, int32_t length) {
    if (length == 0) return true;
    if (stream.skip(length - 1) != length - 1) return false;
    return stream.read() >= 0;
}

// The pack id is a key, never shown, and stays whole.
lang::String shownName(const lang::String& text) {
    lang::String shown = text;
    if (shown.length() > kMaxShownText) shown.truncate(kMaxShownText);
    return shown;
}

bool isTag(const lang::String& tag, const char* known) {
    return strcmpi(tag, known) == 0;
}

} // namespace

int ReadFourCC(io::InputStream& stream, lang::String& text) {
    unsigned char bytes[4];
    const int n = readFully(stream, bytes, 4);
    text = textOf(bytes, n);
    return n;
}

int ReadInt(io::InputStream& stream, int& value) {
    unsigned char bytes[4];
    const int n = readFully(stream, bytes, 4);
    if (n == 4) value = littleEndian32(bytes);
    return n;
}

int ReadLong(io::InputStream& stream, long& value) {
    int v = 0;
    const int n = ReadInt(stream, v);
    if (n == 4) value = v;
    return n;
}

int ReadString(io::InputStream& stream, lang::String& text, int length) {
    int prefix = 0;
    if (length == -1) {
        prefix = ReadInt(stream, length);
        if (prefix < 4) return prefix;
    }
    if (length < 0 || length > kMaxRecordLength) return prefix;
    std::unique_ptr<unsigned char[]> bytes(new unsigned char[length > 0 ? length : 1]);
    const int n = readFully(stream, bytes.get(), length);
    text = textOf(bytes.get(), n);
    return prefix + n;
}

bool JigInfo::ReadInfo(const lang::String& path) {
    io::FileInputStream stream(path, kMaxPuzzleFileBytes);
    return scan(stream);
}

// A payload that runs past the end of the file refuses it, so that no
// position kept here points outside the file. A file that ends inside a
// record's tag or length ends the records there, as its end would.
bool JigInfo::scan(io::InputStream& stream) {
    lang::String tag;
    if (ReadFourCC(stream, tag) < 4 || strcmpi(tag, JIGCOMP_MAGIC_KEY) != 0) return false;
    int header = 0;
    if (ReadInt(stream, header) < 4 || header < 3) return false;
    int64_t position = 8;

    bool seenVersion = false, seenName = false, seenDescription = false, seenPackId = false,
         seenPackName = false, seenThumb = false, seenPicture = false;
    for (;;) {
        // A NUL in a tag ends it early; such a tag names no known record,
        // so its record is skipped by its length.
        if (ReadFourCC(stream, tag) < 4) break;
        int length = 0;
        if (ReadInt(stream, length) < 4) break;
        position += 8;
        if (length < 0 || length > kMaxRecordLength) return false;

        if (isTag(tag, JIGCOMP_VER)) {
            // Exactly four bytes, whatever the length says: files rely on the
            // next tag following right behind them.
            int value = 0;
            if (ReadInt(stream, value) < 4) return false;
            position += 4;
            version = value;
            if (version < 3) return false;
            seenVersion = true;
        } else if (isTag(tag, JIGCOMP_DISP_NAME) || isTag(tag, JIGCOMP_DESCRIPTION) ||
                   isTag(tag, JIGCOMP_IMAGE_URL) || isTag(tag, JIGCOMP_PACK_ID) ||
                   isTag(tag, JIGCOMP_PACK_NAME)) {
            lang::String text;
            if (ReadString(stream, text, length) < length) return false;
            position += length;
            if (isTag(tag, JIGCOMP_DISP_NAME)) {
                name = shownName(text);
                seenName = true;
            } else if (isTag(tag, JIGCOMP_DESCRIPTION)) {
                description = shownName(text);
                seenDescription = true;
            } else if (isTag(tag, JIGCOMP_PACK_ID)) {
                packId = text;
                seenPackId = true;
            } else if (isTag(tag, JIGCOMP_PACK_NAME)) {
                packName = shownName(text);
                seenPackName = true;
            }
        } else if (isTag(tag, JIGCOMP_DESKTOP_PICTURE)) {
            int value = 0;
            if (ReadInt(stream, value) < 4) return false;
            position += 4;
            desktopPictureAllowed = static_cast<uint8_t>(value & 0xFF);
        } else if (isTag(tag, JIGCOMP_THUMBNAIL) || isTag(tag, JIGCOMP_IMAGE)) {
            if (position > std::numeric_limits<int32_t>::max() - length) return false;
            if (!skipPayload(stream, length)) return false;
            if (isTag(tag, JIGCOMP_THUMBNAIL)) {
                thumbLength = length;
                thumbOffset = static_cast<int32_t>(position);
                seenThumb = true;
            } else {
                pictureLength = length;
                pictureOffset = static_cast<int32_t>(position);
                seenPicture = true;
            }
            position += length;
        } else {
            if (!skipPayload(stream, length)) return false;
            position += length;
        }
    }

    if (!seenVersion || !seenName || !seenDescription || !seenPackId || !seenThumb || !seenPicture)
        return false;
    if (!seenPackName) packName = shownName(packId);
    if (version >= 5) {
        packCode = 0;
        for (int i = 0; i < 4; ++i) {
            const uint32_t c = i < packId.length() ? static_cast<uint32_t>(packId.charAt(i)) : 0;
            packCode |= c << (24 - 8 * i);
        }
    }
    return true;
}

void JigInfo::readBlock(const lang::String& path, int32_t offset, int32_t length,
                        lang::ByteArray& bytes) {
    if (offset < 0 || length < 0) throw new lang::Exception(kReadError);
    io::FileInputStream stream(path, kMaxPuzzleFileBytes);
    if (stream.skip(offset) != offset) throw new lang::Exception(kReadError);
    bytes.setSize(length);
    if (readFully(stream, bytes.data, length) < length) throw new lang::Exception(kReadError);
}

window::Image* JigInfo::ReadThumb(const lang::String& path) const {
    lang::ByteArray bytes;
    readBlock(path, thumbOffset, thumbLength, bytes);
    return new window::Image(bytes.data, bytes.length);
}

window::Image* JigInfo::ReadThumb(const lang::String& path, int boxWidth, int boxHeight,
                                  const std::function<bool()>& abandon) const {
    lang::ByteArray bytes;
    readBlock(path, thumbOffset, thumbLength, bytes);
    return new window::Image(bytes.data, bytes.length, boxWidth, boxHeight, abandon);
}

void JigInfo::ReadJPEG(const lang::String& path, lang::ByteArray& bytes) const {
    readBlock(path, pictureOffset, pictureLength, bytes);
    if (packCode == 0) return;
    // Bytes 4 to 7 are stored XORed with the pack id's first four
    // characters; a character the id lacks is 0 and leaves its byte alone.
    for (int i = 0; i < 4 && 4 + i < bytes.length; ++i)
        bytes[4 + i] ^= static_cast<unsigned char>(packCode >> (24 - 8 * i));
}

window::Image* JigInfo::ReadJPEG(const lang::String& path) const {
    lang::ByteArray bytes;
    ReadJPEG(path, bytes);
    auto* picture = new window::Image(bytes.data, bytes.length);
    // Everything drawn of the puzzle picture (pieces, preview, reference
    // and completion pictures) draws it onto something else; composed once
    // here they all show the same, whatever lies under them.
    picture->composeOnWhite();
    return picture;
}

window::Image* JigInfo::GetJPEG(const lang::String& path) {
    JigInfo info;
    if (!info.ReadInfo(path)) throw new lang::Exception(kReadError);
    return info.ReadJPEG(path);
}

void JigInfo::GetJPEG(const lang::String& path, lang::ByteArray& bytes) {
    JigInfo info;
    if (!info.ReadInfo(path)) throw new lang::Exception(kReadError);
    info.ReadJPEG(path, bytes);
}

} // namespace jighandler
