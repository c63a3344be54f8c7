// SPDX-License-Identifier: MIT
// The game canvas: the finished puzzle's picture as the desktop picture.
#include "jigsaw/JigsawCanvas.h"

#include "jigsaw/jighandler/JigInfo.h"
#include "lang/ByteArray.h"
#include "lang/Exception.h"
#include "lang/Lock.h"
#include "lang/TRelease.h"
#include "platform/DesktopPicture.h"
#include "platform/MessageText.h"
#include "platform/UserFolders.h"
#include "window/Image.h"
#include "window/decoders/PngWriter.h"

#include <cstring>
#include <filesystem>
#include <limits>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

namespace jigsaw {

namespace {

constexpr const char kCopyStem[] = "PelmarooTemp";
// Every name pictureExtension gives.
constexpr const char* kExtensions[] = {".png", ".gif", ".jpeg"};

// The picture's own type, from its first bytes, so that the desktop reads
// the file by the name it carries.
const char* pictureExtension(const lang::ByteArray& bytes) {
    const unsigned char* b = bytes.data;
    if (bytes.length >= 8 && std::memcmp(b, "\x89PNG\r\n\x1a\n", 8) == 0) return ".png";
    if (bytes.length >= 6 && (std::memcmp(b, "GIF87a", 6) == 0 || std::memcmp(b, "GIF89a", 6) == 0))
        return ".gif";
    return ".jpeg";
}

// The desktop's tools run in other folders: they are handed an absolute
// path.
std::string absolutePath(const std::string& path) {
    std::error_code error;
    const std::filesystem::path absolute = std::filesystem::absolute(path, error);
    return error ? path : absolute.string();
}

} // namespace

std::vector<std::string> JigsawCanvas::desktopCopyNames() {
    std::vector<std::string> names;
    for (const char* extension : kExtensions)
        names.push_back(kCopyStem + std::string(extension));
    return names;
}

void JigsawCanvas::composeForDesktop(lang::ByteArray& bytes) {
    if (std::strcmp(pictureExtension(bytes), ".jpeg") == 0) return;
    lang::TRelease<window::Image> picture(new window::Image(bytes.data, bytes.length));
    if (!picture->valid() || !picture->hasAlpha()) return;
    picture->composeOnWhite();
    std::vector<unsigned char> png;
    // Should the PNG not be made, the picture goes as it is: with its
    // transparency, but still the puzzle's picture.
    if (!WritePNG(picture->getImageBuffer(), picture->getWidth(), picture->getHeight(),
                  picture->getImageBufferWidth(), png) ||
        png.size() > static_cast<size_t>(std::numeric_limits<int32_t>::max()))
        return;
    bytes.setSize(static_cast<int>(png.size()));
    std::memcpy(bytes.data, png.data(), png.size());
}

std::string JigsawCanvas::writeDesktopFile(const std::string& folder, const std::string& name,
                                           const lang::ByteArray& bytes) {
    if (folder.empty()) return "";
    std::error_code error;
    std::filesystem::create_directories(folder, error);
    const std::string path = folder + "/" + name;
    return platform::writeFileAtomically(path, bytes.data, static_cast<std::size_t>(bytes.length))
               ? path
               : "";
}

void JigsawCanvas::setDesktopPicture() {
    lang::String file;
    {
        lang::Lock canvas(*this, lang::Lock::NoRef);
        file = m_puzzlePath;
    }
    lang::ByteArray bytes;
    try {
        jighandler::JigInfo::GetJPEG(file, bytes);
        composeForDesktop(bytes);
    } catch (lang::Exception* e) {
        platform::MessageText why("The picture could not be read from the puzzle file: ");
        why.add(e->text());
        e->release();
        tellPlayer(why);
        return;
    }
    const std::string extension = pictureExtension(bytes);
    const std::string kept =
        writeDesktopFile(platform::picturesFolder(), "Pelmaroo" + extension, bytes);
    if (kept.empty()) {
        tellPlayer("The picture could not be saved in your pictures folder, so the desktop keeps "
                   "its picture.");
        return;
    }
    // A desktop already showing the file that stays would not read it
    // again: it is first shown a copy under another name, which the request
    // itself writes when its turn comes and removes after it.
    platform::setDesktopPictureAfresh(
        absolutePath(kept), kCopyStem + extension,
        std::vector<unsigned char>(bytes.data, bytes.data + bytes.length));
    // A desktop we cannot ask would leave the player with a button that
    // seemed to do nothing: they learn where the picture is.
    if (!platform::desktopCanBeAsked()) {
        platform::MessageText text("The picture was saved as ");
        text.addPath(kept);
        text.add(". Your desktop could not be asked to show it; set it as your desktop picture in "
                 "your desktop's settings.");
        tellPlayer(text);
    }
}

} // namespace jigsaw
