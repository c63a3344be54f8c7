// SPDX-License-Identifier: MIT
// jigpack: writes a ".jig" puzzle file from a picture, a thumbnail and the
// puzzle's texts.
//
//     jigpack [options] <output.jig>
//     jigpack -h | --help
//
//     --manifest FILE         read the settings below from FILE first
//     --name TEXT             display name (required)
//     --description TEXT      description (default: empty)
//     --pack-id TEXT          pack id (required); from version 5 on, its
//                             first four characters scramble the picture
//     --pack-name TEXT        pack name (default: the pack id)
//     --url TEXT              image address (default: none)
//     --desktop-picture yes|no  whether the picture may become the desktop
//                             picture (default: no)
//     --version N             format version, 3 or more (default: 5)
//     --thumbnail FILE        thumbnail picture, GIF, PNG or JPEG, within
//                             124 x 92 (required)
//     --picture FILE          puzzle picture, GIF, PNG or JPEG (required)
//
// A manifest holds one "key = value" line per setting, with the option
// names without their dashes as keys; blank lines and lines starting with
// "#" are skipped, and picture paths are taken relative to the manifest's
// folder. It is UTF-8, with or without a byte-order mark. Options on the
// command line override the manifest. Texts are UTF-8 and are stored as
// Windows Latin-1, which the game draws; a text with a character outside
// Windows Latin-1 is an error, and so is a name, description or pack name
// of more than 255 characters. The pictures are stored byte for byte, each
// at most 2 MiB; the picture must decode. The thumbnail must be one the
// gallery shows whole: within its box of 124 x 92, and read for that box by
// the gallery's own reader, within the bounds that reader keeps to. A GIF
// cut short is packed with a warning, as a JPEG cut short is; one that
// lacks only its trailer is whole.
//
// A word starting with "-" is an option, never the output's name; -h and
// --help print the usage and end. Errors go to standard error, each line
// starting "jigpack:", with the picture readers' reasons in them, and the
// exit code is then 1. The output is written only where no file stands yet
// or over a regular file, and never over a file that jigpack reads, by
// whatever path it is named; it is only replaced by a complete file,
// written under a temporary name that no other file has.

#include "io/ByteArrayInputStream.h"
#include "jigsaw/jighandler/JigInfo.h"
#include "jigsaw/jighandler/JigWriter.h"
#include "jigsaw/screens/ThumbnailSprite.h"
#include "lang/Exception.h"
#include "lang/TRelease.h"
#include "platform/RegularFile.h"
#include "platform/Surface.h"
#include "platform/Windows1252.h"
#include "window/Image.h"
#include "window/decoders/CGIFReader.h"
#include "window/decoders/ReaderMessages.h"

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace {

const char* const kKeys[] = {"name",    "description",     "pack-id",   "pack-name", "url",
                             "version", "desktop-picture", "thumbnail", "picture"};

bool knownKey(const std::string& key) {
    for (const char* k : kKeys)
        if (key == k) return true;
    return false;
}

std::string trim(const std::string& s) {
    const size_t from = s.find_first_not_of(" \t\r");
    if (from == std::string::npos) return "";
    return s.substr(from, s.find_last_not_of(" \t\r") - from + 1);
}

void fail(const std::string& message) {
    std::fprintf(stderr, "jigpack: %s\n", message.c_str());
}

// Why a file named to jigpack was not read: only a regular file is, for a
// folder would throw out of the C++ streams and a FIFO or device would
// hold jigpack up for ever.
std::string cannotRead(const std::string& what, const std::string& path,
                       const platform::RegularFile& file) {
    const char* verb = file.refusal() == platform::RegularFile::Refusal::CannotOpen ? "cannot open"
                                                                                    : "cannot read";
    return std::string(verb) + " the " + what + " " + path + ": " + file.reason();
}

// A manifest holds a few texts of at most 2 MiB each, and comments.
constexpr std::uint64_t kMaxManifestBytes = std::uint64_t(64) << 20;

// Adds the manifest's settings; paths become relative to its folder.
bool readManifest(const std::string& path, std::map<std::string, std::string>& settings) {
    platform::RegularFile file(path, kMaxManifestBytes);
    std::string contents;
    if (!file.readAll(contents)) {
        fail(cannotRead("manifest", path, file));
        return false;
    }
    // Notepad starts a file saved as UTF-8 with a byte-order mark.
    const char mark[] = "\xEF\xBB\xBF";
    if (contents.rfind(mark, 0) == 0) contents.erase(0, std::strlen(mark));
    std::istringstream in(contents);
    const std::filesystem::path folder = std::filesystem::path(path).parent_path();
    std::string line;
    bool ok = true;
    for (int number = 1; std::getline(in, line); ++number) {
        const std::string text = trim(line);
        if (text.empty() || text[0] == '#') continue;
        const size_t equals = text.find('=');
        const std::string key = equals == std::string::npos ? text : trim(text.substr(0, equals));
        if (equals == std::string::npos || !knownKey(key)) {
            fail(path + ":" + std::to_string(number) + ": expected one of the settings = value");
            ok = false;
            continue;
        }
        std::string value = trim(text.substr(equals + 1));
        if ((key == "thumbnail" || key == "picture") && !value.empty() &&
            std::filesystem::path(value).is_relative())
            value = (folder / value).string();
        settings[key] = value;
    }
    return ok;
}

// What the readers made of a picture's bytes: its size when it decodes,
// and what they said about it, the reason last when it does not.
struct Reading {
    bool valid = false;
    int width = 0;
    int height = 0;
    std::vector<std::string> said;

    // ": <reason>", or nothing when the reader gave none.
    std::string because() const { return said.empty() ? "" : ": " + said.back(); }
};

// Reads the picture whole, or for a box when one is given, as the gallery
// reads a thumbnail; the readers' lines are kept for jigpack to say.
Reading readWith(std::vector<unsigned char>& bytes, int boxWidth = 0, int boxHeight = 0) {
    ReaderMessages::Catch said;
    unsigned char* data = bytes.data();
    const int length = static_cast<int>(bytes.size());
    lang::TRelease<window::Image> image(boxWidth > 0
                                            ? new window::Image(data, length, boxWidth, boxHeight)
                                            : new window::Image(data, length));
    Reading reading;
    reading.valid = image->valid();
    reading.width = image->getWidth();
    reading.height = image->getHeight();
    reading.said = said.lines();
    return reading;
}

// Whether the bytes are a GIF that ends inside a block, its picture data
// most often. The GIF reader takes one without a word and leaves what it
// lacks of the picture in the background colour, where libjpeg says of a
// JPEG that it ends early.
bool gifCutShort(std::vector<unsigned char>& bytes) {
    if (bytes.size() < 3 || std::memcmp(bytes.data(), "GIF", 3) != 0) return false;
    lang::TRelease<io::InputStream> stream(
        new io::ByteArrayInputStream(bytes.data(), static_cast<int>(bytes.size())));
    const auto reader = std::make_unique<CGIFReader>();
    return reader->Open(stream) && reader->CutShort();
}

// What the readers said of a picture that they took: warnings, such as a
// JPEG cut short, whose missing rows come out grey.
void warn(const std::string& what, const std::string& path, std::vector<unsigned char>& bytes,
          const Reading& reading) {
    for (const std::string& line : reading.said)
        fail("warning: the " + what + " " + path + ": " + line);
    if (gifCutShort(bytes))
        fail("warning: the " + what + " " + path +
             ": the GIF is cut short (it ends partway through its data); what it lacks "
             "may come out in its background colour");
}

// The bytes of a picture file, within what a puzzle file holds for one.
std::optional<std::vector<unsigned char>> readBytes(const std::string& what,
                                                    const std::string& path) {
    const auto limit = static_cast<size_t>(jighandler::kMaxRecordLength);
    platform::RegularFile file(path, limit);
    std::vector<unsigned char> bytes;
    if (file.readAll(bytes)) return bytes;
    if (file.refusal() != platform::RegularFile::Refusal::TooLarge) {
        fail(cannotRead(what, path, file));
        return std::nullopt;
    }
    std::error_code unknown;
    const std::uintmax_t size = std::filesystem::file_size(path, unknown);
    fail("the " + what + " " + path + " is " +
         (unknown ? "too large" : std::to_string(size) + " bytes") +
         "; a puzzle file holds at most " + std::to_string(limit) + " (" +
         std::to_string(limit >> 20) + " MiB) for a " + what +
         ": save it as a smaller or more compressed JPEG");
    return std::nullopt;
}

std::string notAPicture(const std::string& what, const std::string& path, const Reading& reading) {
    return "the " + what + " " + path + " is not a GIF, PNG or JPEG picture that decodes" +
           reading.because();
}

std::optional<std::vector<unsigned char>> readPicture(const std::string& path) {
    auto bytes = readBytes("picture", path);
    if (!bytes) return std::nullopt;
    const Reading whole = readWith(*bytes);
    if (!whole.valid) {
        fail(notAPicture("picture", path, whole));
        return std::nullopt;
    }
    warn("picture", path, *bytes, whole);
    return bytes;
}

std::string sizeText(int width, int height) {
    return std::to_string(width) + " x " + std::to_string(height);
}

// A thumbnail the gallery shows whole. It reads a thumbnail only for its
// box, within bounds on the cost that a whole decode does not have: past
// them it shows the empty placeholder, and a thumbnail larger than the box
// is reduced and cut to its top left part. Either is found out here rather
// than by the player.
std::optional<std::vector<unsigned char>> readThumbnail(const std::string& path) {
    using jigsaw::ThumbnailSprite;
    auto bytes = readBytes("thumbnail", path);
    if (!bytes) return std::nullopt;
    const Reading shown = readWith(*bytes, ThumbnailSprite::kBoxWidth, ThumbnailSprite::kBoxHeight);
    // Its size. A whole decode goes on past the rows to where the gallery
    // never reads (a PNG's end chunk); read for a box as large as any
    // picture, the gallery's reader keeps the picture whole and stops
    // where it stops for the gallery.
    Reading whole = readWith(*bytes);
    if (!whole.valid) {
        const Reading kept =
            readWith(*bytes, platform::Surface::kMaxSide, platform::Surface::kMaxSide);
        if (kept.valid) whole = kept;
    }
    if (!shown.valid && !whole.valid) {
        fail(notAPicture("thumbnail", path, whole));
        return std::nullopt;
    }
    const std::string box = sizeText(ThumbnailSprite::kBoxWidth, ThumbnailSprite::kBoxHeight);
    bool ok = true;
    if (!shown.valid) {
        fail("the thumbnail " + path + " is refused by the gallery's reader for its box of " + box +
             shown.because() + "; the gallery would show the empty placeholder");
        ok = false;
    }
    if (!whole.valid) {
        // One within the box is read whole just as the gallery reads it.
        fail("the thumbnail " + path + " is larger than the gallery's box of " + box +
             ", which would show only its top left part, and does not decode whole" +
             whole.because());
        ok = false;
    } else if (whole.width > ThumbnailSprite::kBoxWidth ||
               whole.height > ThumbnailSprite::kBoxHeight) {
        fail("the thumbnail " + path + " is " + sizeText(whole.width, whole.height) +
             ", larger than the gallery's box of " + box +
             ", which would show only its top left part");
        ok = false;
    }
    if (!ok) return std::nullopt;
    warn("thumbnail", path, *bytes, shown);
    return bytes;
}

bool text(const std::map<std::string, std::string>& settings, const std::string& key,
          lang::String& out) {
    const auto it = settings.find(key);
    if (it == settings.end()) return true;
    std::string error;
    const std::optional<std::string> latin1 = platform::utf8ToWindows1252(it->second, error);
    if (!latin1) {
        fail("the " + key + " cannot be stored: " + error);
        return false;
    }
    out = lang::String(latin1->data(), 0, static_cast<int>(latin1->size()));
    return true;
}

void printUsage(std::FILE* to) {
    std::fprintf(to, "usage: jigpack [--manifest FILE] [--name TEXT] [--description TEXT]\n"
                     "               [--pack-id TEXT] [--pack-name TEXT] [--url TEXT]\n"
                     "               [--desktop-picture yes|no] [--version N]\n"
                     "               [--thumbnail FILE] [--picture FILE] <output.jig>\n"
                     "       jigpack -h | --help\n");
}

// After a wrong command line; answers its exit code.
int usage() {
    printUsage(stderr);
    return 1;
}

// A file jigpack reads, by what it is to the puzzle and its path.
struct Input {
    std::string what;
    std::string path;
};

std::string kindOf(std::filesystem::file_type type) {
    using std::filesystem::file_type;
    switch (type) {
    case file_type::directory:
        return "a folder";
    case file_type::fifo:
        return "a FIFO";
    case file_type::character:
        return "a character device";
    case file_type::block:
        return "a block device";
    case file_type::socket:
        return "a socket";
    default:
        return "a file of another kind";
    }
}

// Why the output may not be written, or "" when it may. The rename that
// puts the puzzle file in place would put it in place of whatever stands
// there: of a picture the maker has no other copy of, or of a FIFO or
// device, which would become a regular file. Files are told apart by what
// they are (device and inode), as one file has many spellings. Asked
// before the work and again right before the write, which narrows the time
// in which another program could put such a file there to the write alone.
std::string refusedOutput(const std::string& output, const std::vector<Input>& inputs) {
    if (output.back() == '/')
        return "cannot write " + output + ": a name ending in / is a folder's, not a file's";
    std::error_code error;
    const std::filesystem::file_status status = std::filesystem::status(output, error);
    // A path that cannot be looked at cannot be written either: the write
    // says why.
    if (status.type() == std::filesystem::file_type::not_found ||
        status.type() == std::filesystem::file_type::none)
        return "";
    if (status.type() != std::filesystem::file_type::regular)
        return "cannot write " + output + ": it is " + kindOf(status.type()) +
               ", and jigpack replaces only a regular file";
    for (const Input& input : inputs)
        if (std::filesystem::equivalent(output, input.path, error))
            return "cannot write " + output + ": it is the " + input.what + " " + input.path +
                   ", which jigpack reads";
    return "";
}

} // namespace

int main(int argc, char** argv) {
    std::map<std::string, std::string> options;
    std::string manifest;
    std::string output;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "-h" || arg == "--help") {
            printUsage(stdout);
            return 0;
        }
        // A word such as "-x" is an option mistyped far more often than a
        // file's name, and "./-x" names such a file.
        if (arg.rfind("-", 0) == 0) {
            const std::string key = arg.rfind("--", 0) == 0 ? arg.substr(2) : "";
            if (key != "manifest" && !knownKey(key)) {
                fail("unknown option " + arg);
                return usage();
            }
            if (i + 1 >= argc) {
                fail("the option " + arg + " needs a value");
                return usage();
            }
            (key == "manifest" ? manifest : options[key]) = argv[++i];
        } else if (output.empty()) {
            output = arg;
        } else {
            return usage();
        }
    }
    if (output.empty()) return usage();

    std::map<std::string, std::string> settings;
    if (!manifest.empty() && !readManifest(manifest, settings)) return 1;
    for (const auto& [key, value] : options)
        settings[key] = value;

    bool ok = true;
    for (const char* required : {"name", "pack-id", "thumbnail", "picture"})
        if (settings.find(required) == settings.end() || settings[required].empty()) {
            fail(std::string("no ") + required + " given");
            ok = false;
        }
    if (!ok) return usage();
    std::vector<Input> inputs = {{"thumbnail", settings["thumbnail"]},
                                 {"picture", settings["picture"]}};
    if (!manifest.empty()) inputs.push_back({"manifest", manifest});
    if (const std::string refusal = refusedOutput(output, inputs); !refusal.empty()) {
        fail(refusal);
        return 1;
    }

    jighandler::JigWriter writer;
    ok = text(settings, "name", writer.name) && text(settings, "description", writer.description) &&
         text(settings, "pack-id", writer.packId) && text(settings, "pack-name", writer.packName) &&
         text(settings, "url", writer.imageUrl);
    if (!ok) return 1;
    if (const auto it = settings.find("version"); it != settings.end()) {
        try {
            size_t used = 0;
            writer.version = std::stoi(it->second, &used);
            if (used != it->second.size()) throw std::invalid_argument(it->second);
        } catch (const std::exception&) {
            fail("the version must be a number");
            return 1;
        }
    }
    if (const auto it = settings.find("desktop-picture"); it != settings.end()) {
        if (it->second != "yes" && it->second != "no") {
            fail("desktop-picture must be yes or no");
            return 1;
        }
        writer.desktopPictureAllowed = it->second == "yes";
    }
    if (writer.version >= 5 && writer.packId.length() < 4)
        std::fprintf(stderr, "jigpack: warning: a pack id shorter than four characters leaves "
                             "part of the picture unscrambled\n");

    auto thumbnail = readThumbnail(settings["thumbnail"]);
    auto picture = readPicture(settings["picture"]);
    if (!thumbnail || !picture) return 1;
    writer.thumbnail = std::move(*thumbnail);
    writer.picture = std::move(*picture);

    if (const std::string refusal = refusedOutput(output, inputs); !refusal.empty()) {
        fail(refusal);
        return 1;
    }
    std::string error;
    if (!writer.write(output, error)) {
        fail(error);
        return 1;
    }
    jighandler::JigInfo check;
    try {
        if (check.ReadInfo(lang::String(output.c_str()))) return 0;
    } catch (lang::Exception* e) {
        e->release();
    }
    fail(output + " does not read back as a puzzle file");
    return 1;
}
