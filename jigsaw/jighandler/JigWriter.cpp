// SPDX-License-Identifier: MIT
#include "jigsaw/jighandler/JigWriter.h"

#include "jigsaw/jighandler/JigInfo.h"
#include "platform/UserFolders.h"

#include <cerrno>
#include <cstring>

namespace jighandler {

namespace {

// Appends v least significant byte first, the order JigInfo reads back: 0x00000105 goes out as 05
// 01 00 00.
void put32(std::vector<unsigned char>& out, uint32_t v) {
    for (int i = 0; i < 4; ++i)
        out.push_back(static_cast<unsigned char>(v >> (8 * i)));
}

// A record is the tag's first four characters, the length, then the payload. The length fits in 32
// bits because build has already refused any payload over kMaxRecordLength.
void putRecord(std::vector<unsigned char>& out, const char* tag, const unsigned char* payload,
               size_t length) {
    out.insert(out.end(), tag, tag + 4);
    put32(out, static_cast<uint32_t>(length));
    out.insert(out.end(), payload, payload + length);
}

void putText(std::vector<unsigned char>& out, const char* tag, const lang::String& text) {
    putRecord(out, tag, reinterpret_cast<const unsigned char*>(text.c_str()),
              static_cast<size_t>(text.length()));
}

// The payload is always exactly four bytes, because the reader takes JVER and DPIC as four bytes
// whatever their length says.
void putValue(std::vector<unsigned char>& out, const char* tag, uint32_t value) {
    unsigned char bytes[4];
    for (int i = 0; i < 4; ++i)
        bytes[i] = static_cast<unsigned char>(value >> (8 * i));
    putRecord(out, tag, bytes, 4);
}

bool hasNul(const lang::String& text) {
    return std::memchr(text.c_str(), 0, static_cast<size_t>(text.length())) != nullptr;
}

} // namespace

// The output is cleared first and every check comes before anything is appended, so a false answer
// leaves out empty.
bool JigWriter::build(std::vector<unsigned char>& out, std::string& error) const {
    out.clear();
    if (version < 3) {
        error = "the version must be 3 or more";
        return false;
    }
    // The table holds references to the fields. The shown texts are limited to kMaxShownText, and
    // the others to kMaxRecordLength, since the reader keeps them whole.
    const struct {
        const char* what;
        const lang::String& text;
        int longest;
    } texts[] = {{"name", name, kMaxShownText},
                 {"description", description, kMaxShownText},
                 {"image address", imageUrl, kMaxRecordLength},
                 {"pack id", packId, kMaxRecordLength},
                 {"pack name", packName, kMaxShownText}};
    for (const auto& t : texts) {
        // A reader cuts a text at its first NUL.
        if (hasNul(t.text)) {
            error = std::string("the ") + t.what + " holds a NUL character";
            return false;
        }
        // A reader cuts the texts it shows to kMaxShownText bytes. A byte
        // is a character: the texts are Windows Latin-1.
        if (t.text.length() > t.longest) {
            error =
                std::string("the ") + t.what + " is too long: " + std::to_string(t.text.length()) +
                " characters, where a puzzle file holds " + std::to_string(t.longest) + " at most";
            return false;
        }
    }
    if (thumbnail.size() > static_cast<size_t>(kMaxRecordLength) ||
        picture.size() > static_cast<size_t>(kMaxRecordLength)) {
        error = "a picture is larger than " + std::to_string(kMaxRecordLength) + " bytes";
        return false;
    }

    // The version goes both into the header and into a JVER record, because the reader refuses a
    // file without JVER or with either value below 3.
    out.insert(out.end(), JIGCOMP_MAGIC_KEY, JIGCOMP_MAGIC_KEY + 4);
    put32(out, static_cast<uint32_t>(version));
    putValue(out, JIGCOMP_VER, static_cast<uint32_t>(version));
    putText(out, JIGCOMP_DISP_NAME, name);
    putText(out, JIGCOMP_DESCRIPTION, description);
    // IURL and PKNM may be left out, since the reader treats them as optional and uses the pack id
    // when there is no pack name.
    if (imageUrl.length() > 0) putText(out, JIGCOMP_IMAGE_URL, imageUrl);
    putText(out, JIGCOMP_PACK_ID, packId);
    if (packName.length() > 0) putText(out, JIGCOMP_PACK_NAME, packName);
    putValue(out, JIGCOMP_DESKTOP_PICTURE, desktopPictureAllowed ? 1 : 0);
    putRecord(out, JIGCOMP_THUMBNAIL, thumbnail.data(), thumbnail.size());
    // This is the position of PIMG's payload, just past its four-byte tag and length. If out holds
    // 100 bytes here, the payload starts at 108.
    const size_t pictureAt = out.size() + 8;
    putRecord(out, JIGCOMP_IMAGE, picture.data(), picture.size());
    // Picture byte 4+i is XORed with pack id character i, matching the reader's packCode. A pack
    // id shorter than four characters, or a picture of four bytes or fewer, leaves the remaining
    // bytes alone.
    if (version >= 5) {
        for (int i = 0; i < 4 && i < packId.length() && 4 + static_cast<size_t>(i) < picture.size();
             ++i)
            out[pictureAt + 4 + i] ^= static_cast<unsigned char>(packId.charAt(i));
    }
    return true;
}

bool JigWriter::write(const std::string& path, std::string& error) const {
    std::vector<unsigned char> bytes;
    if (!build(bytes, error)) return false;
    // A path that names no file at all fails before any call that sets errno.
    errno = 0;
    if (!platform::writeFileAtomically(path, bytes.data(), bytes.size())) {
        error =
            "cannot write " + path + (errno != 0 ? std::string(": ") + std::strerror(errno) : "");
        return false;
    }
    return true;
}

} // namespace jighandler
