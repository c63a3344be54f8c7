// SPDX-License-Identifier: MIT
// The build's puzzle-file writer, run as a player adding a puzzle runs it:
// a thumbnail that the gallery shows whole is packed byte for byte, and one
// it would show cut to its box or not at all is refused with the reason,
// leaving no file behind.
#include "base/PlatformTestSupport.h"
#include "jigsaw/jighandler/JigInfo.h"
#include "jigsaw/screens/ThumbnailSprite.h"
#include "lang/ByteArray.h"
#include "lang/String.h"
#include "lang/TRelease.h"
#include "platform/Surface.h"
#include "window/GifEncoder.h"
#include "window/Image.h"
#include "window/JpegEncoder.h"
#include "window/PngEncoder.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include <jpeglib.h>

#ifdef PELMAROO_JIGPACK

namespace {

using Bytes = std::vector<unsigned char>;

// How a test picture is written.
struct JpegSettings {
    J_COLOR_SPACE colorSpace = JCS_RGB;
    bool progressive = false;
};

// A JPEG of squares of two colours. Every colour sample is kept (4:4:4), as
// a picture saved at the highest quality is.
Bytes jpegPicture(int w, int h, const JpegSettings& how = {}) {
    const int components = how.colorSpace == JCS_CMYK ? 4 : 3;
    return jpegenc::encodeRows(
        w, h, components,
        [&](int y, unsigned char* row) {
            for (int x = 0; x < w; ++x)
                for (int c = 0; c < components; ++c)
                    row[static_cast<size_t>(x) * components + c] =
                        static_cast<unsigned char>(40 * c + (x / 16 + y / 16) % 2 * 120);
        },
        jpegenc::Settings{0, 1, how.progressive});
}

Bytes pngPicture(int w, int h) {
    pngenc::PngPicture picture;
    picture.width = w;
    picture.height = h;
    picture.colorType = PNG_COLOR_TYPE_RGB;
    for (int y = 0; y < h; ++y) {
        Bytes row(static_cast<size_t>(w) * 3);
        for (size_t i = 0; i < row.size(); ++i)
            row[i] = static_cast<unsigned char>(i * 7 + static_cast<size_t>(y) * 3);
        picture.rows.push_back(std::move(row));
    }
    Bytes out;
    EXPECT_TRUE(pngenc::encodePng(picture, out));
    return out;
}

// The picture with the size in its header replaced, as a forger would:
// the readers refuse a size past the limit before they look further.
Bytes withPngSize(Bytes png, uint32_t w, uint32_t h) {
    // Signature, IHDR's length and type, then width and height big-endian.
    for (int i = 0; i < 4; ++i) {
        png[16 + i] = static_cast<unsigned char>(w >> (24 - 8 * i));
        png[20 + i] = static_cast<unsigned char>(h >> (24 - 8 * i));
    }
    return png;
}

// The offset of the first marker segment of the given type (its 0xFF byte),
// walking the segments from the start-of-image marker; 0 when there is none.
size_t jpegSegment(const Bytes& jpeg, unsigned char type) {
    size_t pos = 2;
    while (pos + 4 <= jpeg.size() && jpeg[pos] == 0xFF) {
        if (jpeg[pos + 1] == type) return pos;
        pos += 2 + (jpeg[pos + 2] << 8 | jpeg[pos + 3]);
    }
    return 0;
}

Bytes withJpegSize(Bytes jpeg, unsigned w, unsigned h) {
    // Baseline frame: marker, length, precision, height, width (big-endian).
    const size_t frame = jpegSegment(jpeg, 0xC0);
    EXPECT_GT(frame, 0u);
    jpeg[frame + 5] = static_cast<unsigned char>(h >> 8);
    jpeg[frame + 6] = static_cast<unsigned char>(h);
    jpeg[frame + 7] = static_cast<unsigned char>(w >> 8);
    jpeg[frame + 8] = static_cast<unsigned char>(w);
    return jpeg;
}

// A CMYK JPEG whose Adobe segment says its samples are YCCK: libjpeg then
// reads it as YCCK.
Bytes ycckPicture(int w, int h) {
    Bytes jpeg = jpegPicture(w, h, {JCS_CMYK, false});
    const size_t adobe = jpegSegment(jpeg, 0xEE);
    EXPECT_GT(adobe, 0u);
    // Marker, length, "Adobe", version, two flag words, then the transform.
    jpeg[adobe + 15] = 2;
    return jpeg;
}

// A GIF of two colours whose logical screen is w x h.
Bytes gifPicture(int w, int h) {
    return gifenc::Builder()
        .header(w, h, {0x000000, 0xFFFFFF})
        .image(gifenc::ImageBlock(2, 2, 2, gifenc::encodeLzw({0, 1, 1, 0}, 2)))
        .trailer()
        .bytes();
}

// A byte of the chunk's CRC flipped: the chunk of the given type is
// damaged, and libpng stops at it.
Bytes withDamagedChunk(Bytes png, const char* type) {
    size_t pos = 8;
    while (pos + 12 <= png.size()) {
        const size_t length = size_t(png[pos]) << 24 | size_t(png[pos + 1]) << 16 |
                              size_t(png[pos + 2]) << 8 | png[pos + 3];
        if (std::string(png.begin() + pos + 4, png.begin() + pos + 8) == type) {
            png[pos + 8 + length] ^= 0x55;
            return png;
        }
        pos += 12 + length;
    }
    ADD_FAILURE() << "no " << type << " chunk";
    return png;
}

// A GIF of 124 x 92, which fits the gallery's box, whose raster takes some
// thousands of bytes: 16 colours in no order that LZW could shorten.
Bytes noisyGif() {
    const int w = 124, h = 92;
    Bytes indices(static_cast<size_t>(w) * h);
    uint32_t seed = 12345;
    for (unsigned char& index : indices) {
        seed = seed * 1103515245u + 12345u;
        index = static_cast<unsigned char>(1 + (seed >> 16) % 15);
    }
    gifenc::Palette colours;
    for (uint32_t i = 0; i < 16; ++i)
        colours.push_back(i * 0x0F0F0F);
    return gifenc::Builder()
        .header(w, h, colours)
        .image(gifenc::ImageBlock(w, h, 4, gifenc::encodeLzw(indices, 4)))
        .trailer()
        .bytes();
}

// Every line of text, and whether each is jigpack's own: its lines, and
// the usage that follows a wrong command line.
bool everyLineIsJigpacks(const std::string& text) {
    std::istringstream lines(text);
    bool inUsage = false;
    for (std::string line; std::getline(lines, line);) {
        const size_t indent = line.find_first_not_of(' ');
        inUsage = line.rfind("usage: jigpack ", 0) == 0 ||
                  (inUsage && indent > 0 && indent != std::string::npos &&
                   (line[indent] == '[' || line.compare(indent, 8, "jigpack ") == 0));
        if (!inUsage && line.rfind("jigpack: ", 0) != 0) return false;
    }
    return true;
}

// Every entry of a folder with what it holds: a file's bytes, "<folder>"
// for a folder, where a link leads for a link, and the kind of anything
// else, which is not opened: a FIFO would hold the test up.
std::map<std::string, std::string> folderContents(const std::string& folder) {
    using std::filesystem::file_type;
    std::map<std::string, std::string> contents;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        std::string& held = contents[entry.path().filename().string()];
        const file_type type = entry.symlink_status().type();
        if (type == file_type::regular)
            held = testsupport::readText(entry.path().string());
        else if (type == file_type::directory)
            held = "<folder>";
        else if (type == file_type::symlink)
            held = "<link to " + std::filesystem::read_symlink(entry.path()).string() + ">";
        else
            held = "<kind " + std::to_string(static_cast<int>(type)) + ">";
    }
    return contents;
}

// The picture a puzzle file holds, as a stand-alone file.
std::string storedPicture(const std::string& output) {
    const lang::String path(output.c_str());
    jighandler::JigInfo info;
    if (!info.ReadInfo(path)) return "";
    lang::ByteArray bytes;
    info.ReadJPEG(path, bytes);
    return std::string(reinterpret_cast<const char*>(bytes.data),
                       static_cast<size_t>(bytes.length));
}

class JigpackTest : public testing::Test {
protected:
    void put(const std::string& name, const Bytes& bytes) {
        testsupport::writeText(m_tmp / name, std::string(bytes.begin(), bytes.end()));
    }

    // Packs a puzzle of the thumbnail and a picture that is fine; answers
    // the exit code, with what the tool said on standard error in errors.
    int pack(const std::string& thumbnail, const std::string& output, std::string& errors) {
        put("picture.jpg", jpegPicture(320, 240));
        return pack(thumbnail, m_tmp / "picture.jpg", output, errors);
    }

    int pack(const std::string& thumbnail, const std::string& picture, const std::string& output,
             std::string& errors) {
        return run({"--name", "Garden", "--pack-id", "mine", "--thumbnail", thumbnail, "--picture",
                    picture, output},
                   errors);
    }

    // Runs jigpack in the test's folder with the arguments, each passed as
    // it stands; answers the exit code, with what it said on standard error
    // in errors, and on standard output in printed when asked.
    int run(const std::vector<std::string>& arguments, std::string& errors,
            std::string* printed = nullptr) {
        const auto quoted = [](const std::string& text) {
            std::string out = "'";
            for (char c : text)
                out += c == '\'' ? std::string("'\\''") : std::string(1, c);
            return out + "'";
        };
        std::string command = "cd " + quoted(m_tmp.path()) + " && " + quoted(PELMAROO_JIGPACK);
        for (const std::string& argument : arguments)
            command += " " + quoted(argument);
        // Beside the test's files, so that what jigpack writes among them
        // is all that changes there.
        const std::string errorFile = m_errors / "errors.txt";
        const std::string printFile = m_errors / "printed.txt";
        command += " 2>" + quoted(errorFile) + " >" + quoted(printFile);
        const int status = std::system(command.c_str());
        errors = testsupport::readText(errorFile);
        if (printed) *printed = testsupport::readText(printFile);
        return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    }

    // The thumbnail the packed puzzle holds, which must be the bytes it came
    // as, read for the gallery's box as the gallery reads it; null where
    // the file cannot be read.
    window::Image* shownThumbnail(const std::string& output, const Bytes& thumbnail) {
        const lang::String path(output.c_str());
        jighandler::JigInfo info;
        if (!info.ReadInfo(path)) return nullptr;
        const std::string stored = testsupport::readText(output).substr(
            static_cast<size_t>(info.thumbOffset), static_cast<size_t>(info.thumbLength));
        EXPECT_TRUE(stored == std::string(thumbnail.begin(), thumbnail.end()));
        return info.ReadThumb(path, jigsaw::ThumbnailSprite::kBoxWidth,
                              jigsaw::ThumbnailSprite::kBoxHeight);
    }

    testsupport::TempFolder m_tmp;
    testsupport::TempFolder m_errors;
};

} // namespace

TEST_F(JigpackTest, PacksOnlyAThumbnailTheGalleryShowsWhole) {
    using jigsaw::ThumbnailSprite;
    static_assert(ThumbnailSprite::kBoxWidth == 124 && ThumbnailSprite::kBoxHeight == 92);
    struct Case {
        const char* what;
        Bytes thumbnail;
        // Empty: packed. Else what standard error must say.
        std::vector<std::string> refusal;
    };
    const Case cases[] = {
        {"JPEG as large as the box", jpegPicture(124, 92), {}},
        {"PNG smaller than the box", pngPicture(60, 40), {}},
        {"JPEG one column wider than the box",
         jpegPicture(125, 92),
         {"thumbnail", "125 x 92, larger than the gallery's box of 124 x 92"}},
        {"PNG one row taller than the box",
         pngPicture(124, 93),
         {"thumbnail", "124 x 93, larger than the gallery's box of 124 x 92"}},
        // Its coefficients alone take 18 MB, which the reader does not give
        // a thumbnail: the gallery would show an empty frame.
        {"JPEG, progressive, 2000 x 1500",
         jpegPicture(2000, 1500, {JCS_RGB, true}),
         {"needs more than 16 MB", "is refused by the gallery's reader",
          "2000 x 1500, larger than the gallery's box"}},
        {"JPEG, CMYK",
         jpegPicture(60, 40, {JCS_CMYK, false}),
         {"is not a GIF, PNG or JPEG picture that decodes"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_FALSE(c.thumbnail.empty());
        put("thumbnail", c.thumbnail);
        const std::string thumbnail = m_tmp / "thumbnail";
        const std::string output = m_tmp / "garden.jig";
        std::filesystem::remove(output);
        std::string errors;
        const int code = pack(thumbnail, output, errors);
        if (!c.refusal.empty()) {
            EXPECT_EQ(code, 1);
            for (const std::string& words : c.refusal)
                EXPECT_NE(errors.find(words), std::string::npos) << words << " in:\n" << errors;
            EXPECT_NE(errors.find("jigpack: the thumbnail " + thumbnail), std::string::npos)
                << errors;
            EXPECT_FALSE(std::filesystem::exists(output));
            continue;
        }
        ASSERT_EQ(code, 0) << errors;
        EXPECT_EQ(errors, "");
        // Stored as it came, and read for the box as the gallery reads it:
        // whole, as it is read without a box.
        lang::TRelease<window::Image> shown(shownThumbnail(output, c.thumbnail));
        jighandler::JigInfo info;
        const lang::String path(output.c_str());
        ASSERT_TRUE(info.ReadInfo(path));
        lang::TRelease<window::Image> whole(info.ReadThumb(path));
        ASSERT_TRUE(shown && shown->valid());
        ASSERT_TRUE(whole->valid());
        EXPECT_EQ(shown->getWidth(), whole->getWidth());
        EXPECT_EQ(shown->getHeight(), whole->getHeight());
    }
}

// A picture refused is named with the reason in jigpack's own words: no
// line of a picture library comes through on its own, and no file is left.
TEST_F(JigpackTest, RefusesAPictureSayingWhy) {
    const std::string pixels = std::to_string(platform::Surface::kMaxPixels);
    const std::string side = std::to_string(platform::Surface::kMaxSide);
    Bytes padded = jpegPicture(320, 240);
    padded.resize(size_t(jighandler::kMaxRecordLength) + 1);
    const std::string text = "This is not a picture.\n";
    struct Case {
        const char* what;
        // "picture" or "thumbnail": which of the two it is given as.
        std::string as;
        std::string name;
        Bytes bytes;
        std::vector<std::string> words;
    };
    const Case cases[] = {
        {"JPEG past what a puzzle file holds for a picture",
         "picture",
         "padded.jpg",
         padded,
         {"2097153 bytes", "at most 2097152", "smaller or more compressed JPEG"}},
        {"PNG of 13000 x 9000",
         "picture",
         "huge.png",
         withPngSize(pngPicture(60, 40), 13000, 9000),
         {"13000 x 9000", side, pixels}},
        {"JPEG of 13000 x 9000",
         "picture",
         "huge.jpg",
         withJpegSize(jpegPicture(64, 48), 13000, 9000),
         {"13000 x 9000", side, pixels}},
        {"GIF of 13000 x 9000",
         "picture",
         "huge.gif",
         gifPicture(13000, 9000),
         {"13000 x 9000", side, pixels}},
        {"JPEG of 20000 x 8, one side too long",
         "thumbnail",
         "long.jpg",
         withJpegSize(jpegPicture(64, 48), 20000, 8),
         {"20000 x 8", side}},
        {"JPEG, CMYK",
         "picture",
         "cmyk.jpg",
         jpegPicture(64, 48, {JCS_CMYK, false}),
         {"a CMYK JPEG, and CMYK JPEGs are not read"}},
        {"JPEG, YCCK",
         "picture",
         "ycck.jpg",
         ycckPicture(64, 48),
         {"a CMYK JPEG stored as YCCK, and CMYK JPEGs are not read"}},
        {"text named as a JPEG",
         "picture",
         "x.jpg",
         Bytes(text.begin(), text.end()),
         {"Not a JPEG file: starts with 0x54 0x68"}},
        {"PNG whose header chunk is damaged",
         "thumbnail",
         "damaged.png",
         withDamagedChunk(pngPicture(60, 40), "IHDR"),
         {"IHDR: CRC error"}},
    };
    put("thumbnail.jpg", jpegPicture(124, 92));
    put("picture.jpg", jpegPicture(320, 240));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        put(c.name, c.bytes);
        const std::string given = m_tmp / c.name;
        const std::string output = m_tmp / "garden.jig";
        std::string errors;
        const int code = c.as == "picture" ? pack(m_tmp / "thumbnail.jpg", given, output, errors)
                                           : pack(given, m_tmp / "picture.jpg", output, errors);
        EXPECT_EQ(code, 1);
        EXPECT_FALSE(std::filesystem::exists(output));
        EXPECT_NE(errors.find("jigpack: the " + c.as + " " + given), std::string::npos) << errors;
        for (const std::string& words : c.words)
            EXPECT_NE(errors.find(words), std::string::npos) << words << " in:\n" << errors;
        EXPECT_TRUE(everyLineIsJigpacks(errors)) << errors;
    }
}

// The gallery stops reading a thumbnail after its rows, so a PNG whose end
// chunk is damaged shows whole there, and is packed.
TEST_F(JigpackTest, PacksAThumbnailDamagedPastWhatTheGalleryReads) {
    const Bytes thumbnail = withDamagedChunk(pngPicture(60, 40), "IEND");
    put("thumbnail.png", thumbnail);
    const std::string output = m_tmp / "garden.jig";
    std::string errors;
    ASSERT_EQ(pack(m_tmp / "thumbnail.png", output, errors), 0) << errors;
    EXPECT_EQ(errors, "");
    lang::TRelease<window::Image> shown(shownThumbnail(output, thumbnail));
    ASSERT_TRUE(shown && shown->valid());
    EXPECT_EQ(shown->getWidth(), 60);
    EXPECT_EQ(shown->getHeight(), 40);
}

// Input that is not what it should be is refused in jigpack's own words,
// and neither the puzzle file already there nor any other file is touched;
// so is an output that names a file jigpack reads, however it is spelt, or
// one that is not a regular file, which the puzzle file would replace.
TEST_F(JigpackTest, RefusesDamagedInputInItsOwnWords) {
    put("thumbnail.jpg", jpegPicture(124, 92));
    put("picture.jpg", jpegPicture(320, 240));
    const std::string thumbnail = m_tmp / "thumbnail.jpg";
    const std::string picture = m_tmp / "picture.jpg";
    const std::string folder = m_tmp / "folder.jpg";
    std::filesystem::create_directory(folder);
    const std::string output = m_tmp / "garden.jig";
    testsupport::writeText(output, "the puzzle packed before");
    testsupport::writeText(output + ".tmp", "a file of the user's");
    const std::string manifest = m_tmp / "garden.txt";
    testsupport::writeText(manifest, "name = Garden\npack-id = mine\nthumbnail = "
                                     "thumbnail.jpg\npicture = picture.jpg\n");
    // The test holds the FIFO open at both ends, so that no open of it by
    // jigpack could wait for the other.
    const std::string fifo = m_tmp / "pipe.jig";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    const int heldFifo = open(fifo.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
    ASSERT_GE(heldFifo, 0);
    // The machine's /dev/null through a link: a rename over it would only
    // replace the link.
    const std::string device = m_tmp / "null.jig";
    std::filesystem::create_symlink("/dev/null", device);
    // A device of the test's own, as /dev/null is, where it may make one.
    const std::string node = m_tmp / "node.jig";
    const bool madeNode = mknod(node.c_str(), S_IFCHR | 0600, makedev(1, 3)) == 0;
    // The test's folder reached through a link to it in another.
    testsupport::TempFolder elsewhere;
    const std::string linked = elsewhere / "puzzles";
    std::filesystem::create_directory_symlink(m_tmp.path(), linked);
    const std::vector<std::string> fine = {"--name",      "Garden",
                                           "--pack-id",   "mine",
                                           "--thumbnail", m_tmp / "thumbnail.jpg",
                                           "--picture",   m_tmp / "picture.jpg"};
    const auto with = [&](std::vector<std::string> head, std::vector<std::string> tail) {
        head.insert(head.end(), fine.begin(), fine.end());
        head.insert(head.end(), tail.begin(), tail.end());
        return head;
    };
    struct Case {
        const char* what;
        std::vector<std::string> arguments;
        // The first line said.
        std::string first;
    };
    const auto reads = [](const std::string& spelt, const std::string& what,
                          const std::string& path) {
        return "jigpack: cannot write " + spelt + ": it is the " + what + " " + path +
               ", which jigpack reads";
    };
    const auto isNo = [](const std::string& path, const std::string& kind) {
        return "jigpack: cannot write " + path + ": it is " + kind +
               ", and jigpack replaces only a regular file";
    };
    const std::string endsInSlash = ": a name ending in / is a folder's, not a file's";
    std::vector<Case> cases = {
        {"a folder as the picture", with({}, {"--picture", folder, output}),
         "jigpack: cannot read the picture " + folder + ": Is a directory"},
        {"a folder as the thumbnail", with({}, {"--thumbnail", folder, output}),
         "jigpack: cannot read the thumbnail " + folder + ": Is a directory"},
        {"a folder as the manifest", with({"--manifest", folder}, {output}),
         "jigpack: cannot read the manifest " + folder + ": Is a directory"},
        {"an unknown option", with({"--bogus", "x"}, {output}), "jigpack: unknown option --bogus"},
        {"an unknown option last", with({}, {output, "--bogus"}),
         "jigpack: unknown option --bogus"},
        {"an option without its value", with({}, {output, "--name"}),
         "jigpack: the option --name needs a value"},
        {"an unknown short option", with({}, {"-x", output}), "jigpack: unknown option -x"},
        {"an unknown short option last", with({}, {output, "-x"}), "jigpack: unknown option -x"},
        {"the picture as the output", with({}, {picture}), reads(picture, "picture", picture)},
        {"the picture as the output, from the folder", with({}, {"./picture.jpg"}),
         reads("./picture.jpg", "picture", picture)},
        {"the picture as the output, through another folder",
         with({}, {folder + "/../picture.jpg"}),
         reads(folder + "/../picture.jpg", "picture", picture)},
        {"the picture as the output, through a link to its folder",
         with({}, {linked + "/picture.jpg"}), reads(linked + "/picture.jpg", "picture", picture)},
        {"the thumbnail as the output", with({}, {"thumbnail.jpg"}),
         reads("thumbnail.jpg", "thumbnail", thumbnail)},
        {"the manifest as the output",
         {"--manifest", manifest, linked + "/garden.txt"},
         reads(linked + "/garden.txt", "manifest", manifest)},
        {"a FIFO as the output", with({}, {fifo}), isNo(fifo, "a FIFO")},
        {"a link to /dev/null as the output", with({}, {device}),
         isNo(device, "a character device")},
        {"a folder as the output", with({}, {folder}), isNo(folder, "a folder")},
        {"a folder as the output, ending in /", with({}, {folder + "/"}),
         "jigpack: cannot write " + folder + "/" + endsInSlash},
        {"a new name ending in / as the output", with({}, {"adir/"}),
         "jigpack: cannot write adir/" + endsInSlash},
    };
    if (madeNode)
        cases.push_back(
            {"a device as the output", with({}, {node}), isNo(node, "a character device")});
    const auto before = folderContents(m_tmp.path());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case from the inputs as they were, whatever the last did.
        for (const char* input : {"thumbnail.jpg", "picture.jpg", "garden.txt"})
            testsupport::writeText(m_tmp / input, before.at(input));
        std::string errors;
        EXPECT_EQ(run(c.arguments, errors), 1);
        EXPECT_EQ(errors.substr(0, errors.find('\n')), c.first) << errors;
        EXPECT_TRUE(everyLineIsJigpacks(errors)) << errors;
        EXPECT_TRUE(folderContents(m_tmp.path()) == before);
    }
    close(heldFifo);
    EXPECT_TRUE(std::filesystem::is_character_file("/dev/null"));
}

// Asked for help, jigpack prints its usage on standard output and does
// nothing else, wherever the request stands.
TEST_F(JigpackTest, PrintsItsUsageWhenAskedForHelp) {
    put("thumbnail.jpg", jpegPicture(124, 92));
    put("picture.jpg", jpegPicture(320, 240));
    const std::vector<std::string> options = {"--name",      "Garden",
                                              "--pack-id",   "mine",
                                              "--thumbnail", m_tmp / "thumbnail.jpg",
                                              "--picture",   m_tmp / "picture.jpg"};
    const auto with = [&](std::vector<std::string> head, std::vector<std::string> tail) {
        head.insert(head.end(), options.begin(), options.end());
        head.insert(head.end(), tail.begin(), tail.end());
        return head;
    };
    const struct {
        const char* what;
        std::vector<std::string> arguments;
    } cases[] = {
        {"-h alone", {"-h"}},
        {"--help alone", {"--help"}},
        {"-h in the output's place", with({}, {"-h"})},
        {"--help in the output's place", with({}, {"--help"})},
        {"-h before a whole command", with({"-h"}, {"garden.jig"})},
    };
    const auto before = folderContents(m_tmp.path());
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::string errors;
        std::string printed;
        EXPECT_EQ(run(c.arguments, errors, &printed), 0) << errors;
        EXPECT_EQ(errors, "");
        EXPECT_EQ(printed.rfind("usage: jigpack ", 0), 0u) << printed;
        EXPECT_NE(printed.find("<output.jig>"), std::string::npos) << printed;
        EXPECT_TRUE(everyLineIsJigpacks(printed)) << printed;
        EXPECT_TRUE(folderContents(m_tmp.path()) == before);
    }
}

// The file is written under a name that no file of the user's has, and
// only the puzzle file is replaced.
TEST_F(JigpackTest, WritesNoFileButThePuzzleFile) {
    put("thumbnail.jpg", jpegPicture(124, 92));
    put("picture.jpg", jpegPicture(320, 240));
    const std::string output = m_tmp / "garden.jig";
    testsupport::writeText(output, "the puzzle packed before");
    for (const char* name : {"garden.jig.tmp", ".garden.jig.tmp"})
        testsupport::writeText(m_tmp / name, std::string("a file of the user's named ") + name);
    auto expected = folderContents(m_tmp.path());
    std::string errors;
    ASSERT_EQ(pack(m_tmp / "thumbnail.jpg", m_tmp / "picture.jpg", output, errors), 0) << errors;
    EXPECT_EQ(errors, "");
    expected["garden.jig"] = testsupport::readText(output);
    EXPECT_TRUE(folderContents(m_tmp.path()) == expected);
    EXPECT_EQ(storedPicture(output), testsupport::readText(m_tmp / "picture.jpg"));
}

// A GIF cut short is packed as it is, with a warning, as a JPEG cut short
// is; a whole one without a word, even without its trailer.
TEST_F(JigpackTest, WarnsOfAGifCutShort) {
    const Bytes whole = noisyGif();
    ASSERT_GT(whole.size(), 2000u);
    struct Case {
        const char* what;
        // "picture" or "thumbnail": which of the two it is given as.
        std::string as;
        Bytes bytes;
        bool warned;
    };
    const Case cases[] = {
        {"whole, as the picture", "picture", whole, false},
        {"whole, as the thumbnail", "thumbnail", whole, false},
        {"its first 900 bytes, as the picture", "picture",
         Bytes(whole.begin(), whole.begin() + 900), true},
        {"its first 900 bytes, as the thumbnail", "thumbnail",
         Bytes(whole.begin(), whole.begin() + 900), true},
        // Some programs leave out the trailer; the picture is all there.
        {"all but its trailer, as the picture", "picture", Bytes(whole.begin(), whole.end() - 1),
         false},
        {"all but its trailer, as the thumbnail", "thumbnail",
         Bytes(whole.begin(), whole.end() - 1), false},
        // Without the mark that ends the picture's data too: cut inside it.
        {"all but its last two bytes", "picture", Bytes(whole.begin(), whole.end() - 2), true},
    };
    put("thumbnail.jpg", jpegPicture(124, 92));
    put("picture.jpg", jpegPicture(320, 240));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        put("given.gif", c.bytes);
        const std::string given = m_tmp / "given.gif";
        const std::string output = m_tmp / "garden.jig";
        std::filesystem::remove(output);
        std::string errors;
        const int code = c.as == "picture" ? pack(m_tmp / "thumbnail.jpg", given, output, errors)
                                           : pack(given, m_tmp / "picture.jpg", output, errors);
        ASSERT_EQ(code, 0) << errors;
        if (!c.warned) {
            EXPECT_EQ(errors, "");
        } else {
            EXPECT_EQ(errors.rfind("jigpack: warning: the " + c.as + " " + given + ": ", 0), 0u)
                << errors;
            EXPECT_NE(errors.find("cut short"), std::string::npos) << errors;
            EXPECT_EQ(std::count(errors.begin(), errors.end(), '\n'), 1) << errors;
        }
        if (c.as == "picture") {
            EXPECT_TRUE(storedPicture(output) == std::string(c.bytes.begin(), c.bytes.end()));
        } else {
            lang::TRelease<window::Image> shown(shownThumbnail(output, c.bytes));
            EXPECT_TRUE(shown && shown->valid());
        }
    }
}

// The texts a puzzle file holds are refused one character past their
// limits, saying the limit; a character is a byte of Windows Latin-1,
// whatever it takes in UTF-8.
TEST_F(JigpackTest, SaysTheLimitOfATextTooLong) {
    put("thumbnail.jpg", jpegPicture(124, 92));
    put("picture.jpg", jpegPicture(320, 240));
    const int shown = jighandler::kMaxShownText;
    const int record = jighandler::kMaxRecordLength;
    static_assert(jighandler::kMaxShownText == 255 && jighandler::kMaxRecordLength == 2097152);
    struct Case {
        const char* key;
        const char* what;
        int limit;
        std::string character;
    };
    const Case cases[] = {
        {"name", "name", shown, "n"},
        {"name", "name", shown, "\xC3\xA9"}, // é, two bytes in UTF-8
        {"description", "description", shown, "d"},
        {"pack-name", "pack name", shown, "p"},
        {"pack-id", "pack id", record, "i"},
        {"url", "image address", record, "u"},
    };
    const std::string manifest = m_tmp / "garden.txt";
    const std::string output = m_tmp / "garden.jig";
    for (const Case& c : cases) {
        for (const int length : {c.limit, c.limit + 1}) {
            SCOPED_TRACE(std::string(c.key) + " of " + std::to_string(length) + " x " +
                         c.character);
            std::string text;
            for (int i = 0; i < length; ++i)
                text += c.character;
            testsupport::writeText(manifest, "name = Garden\npack-id = mine\nthumbnail = "
                                             "thumbnail.jpg\npicture = picture.jpg\n" +
                                                 std::string(c.key) + " = " + text + "\n");
            std::filesystem::remove(output);
            std::string errors;
            const int code = run({"--manifest", manifest, output}, errors);
            if (length == c.limit) {
                EXPECT_EQ(code, 0) << errors;
                jighandler::JigInfo info;
                EXPECT_TRUE(info.ReadInfo(lang::String(output.c_str())));
                continue;
            }
            EXPECT_EQ(code, 1);
            EXPECT_EQ(errors, "jigpack: the " + std::string(c.what) +
                                  " is too long: " + std::to_string(length) +
                                  " characters, where a puzzle file holds " +
                                  std::to_string(c.limit) + " at most\n");
            EXPECT_FALSE(std::filesystem::exists(output));
        }
    }
}

// A manifest is read as Notepad saves it: UTF-8 behind a byte-order mark,
// lines ending in CR LF.
TEST_F(JigpackTest, ReadsAManifestSavedWithAByteOrderMark) {
    put("thumbnail.jpg", jpegPicture(124, 92));
    put("picture.jpg", jpegPicture(320, 240));
    const std::string lines[] = {"name = Jard\xC3\xADn", "pack-id = mine",
                                 "thumbnail = thumbnail.jpg", "picture = picture.jpg"};
    const struct {
        const char* what;
        const char* start;
        const char* lineEnd;
    } cases[] = {
        {"plain", "", "\n"},
        {"with a byte-order mark", "\xEF\xBB\xBF", "\n"},
        {"with a byte-order mark and CR LF", "\xEF\xBB\xBF", "\r\n"},
    };
    const std::string manifest = m_tmp / "garden.txt";
    const std::string output = m_tmp / "garden.jig";
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::string text = c.start;
        for (const std::string& line : lines)
            text += line + c.lineEnd;
        testsupport::writeText(manifest, text);
        std::filesystem::remove(output);
        std::string errors;
        ASSERT_EQ(run({"--manifest", manifest, output}, errors), 0) << errors;
        EXPECT_EQ(errors, "");
        jighandler::JigInfo info;
        ASSERT_TRUE(info.ReadInfo(lang::String(output.c_str())));
        EXPECT_STREQ(info.name.c_str(), "Jard\xEDn");
    }
}

#endif
