// SPDX-License-Identifier: MIT
// imgarchive: packs pictures into a compound image archive, the ".bin" files
// whose entries the game's image list counts one by one.
//
//     imgarchive <output.bin> <picture or -> [<picture or -> ...]
//
// Each picture is a GIF, PNG or JPEG file that must decode; "-" leaves an
// empty slot in its place (a file named "-" is given as "./-"). The pictures
// are stored byte for byte, scrambled as the game expects. An archive over
// 10,000,000 bytes is refused, since the game would not read it.
//
// Errors go to standard error and the exit code is then 1. The archive is
// read back as the game reads it before it replaces the output file, so the
// output is only ever replaced by a complete archive that loads.

#include "lang/TRelease.h"
#include "platform/UserFolders.h"
#include "sprite/CompoundArchive.h"
#include "util/Vector.h"
#include "window/Image.h"

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <system_error>
#include <vector>

namespace {

using Bytes = std::vector<unsigned char>;

struct Entry {
    bool empty = true;
    Bytes bytes;
    int width = 0;
    int height = 0;
};

void fail(const std::string& message) {
    std::fprintf(stderr, "imgarchive: %s\n", message.c_str());
}

void putInt(Bytes& out, uint32_t v) {
    out.push_back(static_cast<unsigned char>(v >> 24));
    out.push_back(static_cast<unsigned char>(v >> 16));
    out.push_back(static_cast<unsigned char>(v >> 8));
    out.push_back(static_cast<unsigned char>(v));
}

bool readPicture(const std::string& path, Entry& entry) {
    std::error_code ec;
    const auto size = std::filesystem::file_size(path, ec);
    if (ec) {
        fail("cannot read " + path + ": " + ec.message());
        return false;
    }
    // Checked before reading, so that a huge file is not read for nothing.
    if (size > static_cast<uintmax_t>(sprite::kCompoundMaxSize)) {
        fail(path + " is larger than an archive may be");
        return false;
    }
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        fail("cannot open " + path);
        return false;
    }
    entry.bytes.assign(std::istreambuf_iterator<char>(in), {});
    if (entry.bytes.size() != size) {
        fail("cannot read " + path);
        return false;
    }
    lang::TRelease<window::Image> image(
        new window::Image(entry.bytes.data(), static_cast<int>(entry.bytes.size())));
    if (!image->valid()) {
        fail(path + " is not a GIF, PNG or JPEG picture that decodes");
        return false;
    }
    entry.empty = false;
    entry.width = image->getWidth();
    entry.height = image->getHeight();
    return true;
}

// Reads the archive back through the game's own loader and compares each
// entry with the picture it came from.
bool verify(const std::string& path, const std::vector<Entry>& entries) {
    util::Vector read(static_cast<int>(entries.size()));
    const std::atomic<bool> stopped{false};
    sprite::loadCompound(lang::String(path.c_str()), read, stopped);
    if (read.size() != static_cast<int>(entries.size())) {
        fail(path + " reads back with " + std::to_string(read.size()) + " of " +
             std::to_string(entries.size()) + " entries");
        return false;
    }
    for (size_t i = 0; i < entries.size(); ++i) {
        auto* image = static_cast<window::Image*>(read.elementAt(static_cast<int>(i)));
        const Entry& entry = entries[i];
        const bool same = entry.empty
                              ? image == nullptr
                              : image && image->valid() && image->getWidth() == entry.width &&
                                    image->getHeight() == entry.height;
        if (!same) {
            fail(path + ": entry " + std::to_string(i) + " does not read back as written");
            return false;
        }
    }
    return true;
}

int usage() {
    std::fprintf(stderr, "usage: imgarchive <output.bin> <picture or -> [<picture or -> ...]\n");
    return 1;
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 3) return usage();
    const std::string output = argv[1];

    std::vector<Entry> entries(static_cast<size_t>(argc - 2));
    bool ok = true;
    for (int i = 2; i < argc; ++i)
        if (std::string(argv[i]) != "-") ok = readPicture(argv[i], entries[i - 2]) && ok;
    if (!ok) return 1;

    uint64_t total = 8;
    for (const Entry& entry : entries)
        total += 4 + entry.bytes.size();
    if (total > static_cast<uint64_t>(sprite::kCompoundMaxSize)) {
        fail("the archive would take " + std::to_string(total) + " bytes; at most " +
             std::to_string(sprite::kCompoundMaxSize) + " are allowed");
        return 1;
    }

    Bytes archive;
    archive.reserve(total);
    putInt(archive, static_cast<uint32_t>(entries.size()));
    putInt(archive, static_cast<uint32_t>(total));
    for (const Entry& entry : entries) {
        putInt(archive, static_cast<uint32_t>(entry.bytes.size()));
        for (unsigned char b : entry.bytes)
            archive.push_back(b ^ sprite::kCompoundMask);
    }

    // Checked under a name of its own, so that an archive that does not read
    // back never replaces the old one.
    const std::string temporary = output + ".tmp";
    if (!platform::writeFileAtomically(temporary, archive.data(), archive.size())) {
        fail("cannot write " + temporary);
        return 1;
    }
    if (!verify(temporary, entries)) {
        std::remove(temporary.c_str());
        return 1;
    }
    if (std::rename(temporary.c_str(), output.c_str()) != 0) {
        std::perror(("imgarchive: " + output).c_str());
        std::remove(temporary.c_str());
        return 1;
    }
    return 0;
}
