// SPDX-License-Identifier: MIT
#pragma once

#include "lang/String.h"

#include <cstdint>
#include <string>
#include <vector>

namespace jighandler {

// Writes ".jig" puzzle files in the layout JigInfo reads: the header, then
// JVER, DNAM, DESC, IURL (when there is an address), PKID, PKNM (when there
// is a pack name), DPIC, THMB and PIMG. Texts are Windows Latin-1 bytes; the
// pictures are complete GIF, PNG or JPEG files, stored as they are, except
// that from version 5 on the picture's bytes 4 to 7 are scrambled with the
// pack id.
class JigWriter {
public:
    // The file's bytes. Answers false, with the reason in error, when the
    // contents cannot make a file that reads back: a version below 3, a
    // text with a NUL in it, a shown text longer than kMaxShownText, or a
    // payload longer than kMaxRecordLength.
    bool build(std::vector<unsigned char>& out, std::string& error) const;
    // Builds the file and writes it to path through a temporary file of a
    // name of its own beside it, which replaces path only once complete: a
    // file of any other name there is left as it is.
    bool write(const std::string& path, std::string& error) const;

    int32_t version = 5;
    lang::String name;
    lang::String description;
    lang::String imageUrl;
    lang::String packId;
    lang::String packName;
    bool desktopPictureAllowed = false;
    std::vector<unsigned char> thumbnail;
    std::vector<unsigned char> picture;
};

} // namespace jighandler
