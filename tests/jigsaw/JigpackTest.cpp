// SPDX-License-Identifier: MIT
// The build's puzzle-file writer, run as a player adding a puzzle runs it:
// a thumbnail that the gallery shows whole is packed byte for byte, and one
// it would show cut to its box or not at all is refused with the reason,
// leaving no file behind.
#include "base/PlatformTestSupport.h"
#include "jigsaw/jighandler/JigInfo.h"
#include "jigsaw/screens/ThumbnailSprite.h"
#include "lang/String.h"
#include "lang/TRelease.h"
#include "window/Image.h"
#include "window/JpegEncoder.h"
#include "window/PngEncoder.h"

#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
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

class JigpackTest : public testing::Test {
protected:
    void put(const std::string& name, const Bytes& bytes) {
        testsupport::writeText(m_tmp / name, std::string(bytes.begin(), bytes.end()));
    }

    // Packs a puzzle of the thumbnail and a picture that is fine; answers
    // the exit code, with what the tool said on standard error in errors.
    int pack(const std::string& thumbnail, const std::string& output, std::string& errors) {
        put("picture.jpg", jpegPicture(320, 240));
        const std::string errorFile = m_tmp / "errors.txt";
        const std::string command = std::string("'") + PELMAROO_JIGPACK +
                                    "' --name Garden --pack-id mine --thumbnail '" + thumbnail +
                                    "' --picture '" + (m_tmp / "picture.jpg") + "' '" + output +
                                    "' 2>'" + errorFile + "'";
        const int status = std::system(command.c_str());
        errors = testsupport::readText(errorFile);
        return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    }

    testsupport::TempFolder m_tmp;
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
        const lang::String path(output.c_str());
        jighandler::JigInfo info;
        ASSERT_TRUE(info.ReadInfo(path));
        const std::string stored = testsupport::readText(output).substr(
            static_cast<size_t>(info.thumbOffset), static_cast<size_t>(info.thumbLength));
        EXPECT_TRUE(stored == std::string(c.thumbnail.begin(), c.thumbnail.end()));
        lang::TRelease<window::Image> shown(
            info.ReadThumb(path, ThumbnailSprite::kBoxWidth, ThumbnailSprite::kBoxHeight));
        lang::TRelease<window::Image> whole(info.ReadThumb(path));
        ASSERT_TRUE(shown->valid());
        ASSERT_TRUE(whole->valid());
        EXPECT_EQ(shown->getWidth(), whole->getWidth());
        EXPECT_EQ(shown->getHeight(), whole->getHeight());
    }
}

#endif
