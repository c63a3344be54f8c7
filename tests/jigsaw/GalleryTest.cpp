// SPDX-License-Identifier: MIT
// The gallery and its thumbnails: the grid and its pages, the categories,
// the clicks and their codes, the thumbnails' looks and badges, and what
// happens to puzzle files that cannot be read.
#include "jigsaw/screens/GallerySprite.h"
#include "jigsaw/screens/ThumbnailSprite.h"

#include "LoadedGameMedia.h"
#include "base/PlatformTestSupport.h"
#include "jigsaw/jighandler/JigWriter.h"
#include "lang/ByteArray.h"
#include "lang/Exception.h"
#include "lang/TRelease.h"
#include "platform/Alert.h"
#include "platform/ResourcesPath.h"
#include "sprite/ButtonSprite.h"
#include "sprite/SpriteTestSupport.h"
#include "sprite/User.h"
#include "util/Dimension.h"
#include "util/RectangleNM.h"
#include "util/Region.h"
#include "window/Color.h"
#include "window/Event.h"
#include "window/GifEncoder.h"
#include "window/GraphicsI.h"
#include "window/Image.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

using jigsaw::GallerySprite;
using jigsaw::ThumbnailSprite;
using lang::TRelease;
using sprite_test::pixel;
using testsupport::ScopedEnv;
using testsupport::TempFolder;
namespace fs = std::filesystem;

namespace {

using Bytes = std::vector<unsigned char>;

// A w x h GIF in colour a (0xRRGGBB), with the columns from splitX on and
// the rows from splitY on in colour b.
Bytes gifPicture(int w, int h, uint32_t a, uint32_t b = 0, int splitX = INT_MAX,
                 int splitY = INT_MAX) {
    // Each pixel gets colour index 0 (colour a) or 1 (colour b), row by row. A pixel takes index 1
    // when its column is at least splitX or its row is at least splitY. With the INT_MAX defaults
    // no pixel reaches either split, so the whole picture is colour a. Example: w = 4, h = 2,
    // splitX = 3 gives indices 0 0 0 1 / 0 0 0 1, so only the last column is b.
    gifenc::Bytes indices;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            indices.push_back(x >= splitX || y >= splitY ? 1 : 0);
    // A two-colour table {a, b}, one image block covering the whole w x h screen with the
    // LZW-packed indices, then the trailer. The same 2 is handed to the encoder and to the image
    // block.
    gifenc::Builder builder;
    builder.header(w, h, {a, b})
        .image(gifenc::ImageBlock(w, h, 2, gifenc::encodeLzw(indices, 2)))
        .trailer();
    // The builder's bytes are copied out into the unsigned-char vector that the puzzle writer and
    // the thumbnail tests take.
    return Bytes(builder.bytes().begin(), builder.bytes().end());
}

// Writes a .jig holding the given display name and thumbnail, a fixed description and pack id, and
// a plain 8 x 8 grey picture. The ASSERT_TRUE returns only from this helper on failure, so the
// calling test goes on running with a fatal failure recorded.
void writePuzzle(const std::string& path, const std::string& name, const Bytes& thumbnail) {
    jighandler::JigWriter writer;
    writer.name = name.c_str();
    writer.description = "A test puzzle";
    writer.packId = "PK01";
    writer.thumbnail = thumbnail;
    writer.picture = gifPicture(8, 8, 0x808080);
    std::string error;
    ASSERT_TRUE(writer.write(path, error)) << error;
}

// A saved-puzzle record of version and progress state; an empty list
// stores nothing.
void storeRecord(sprite::User& user, const std::string& key, const std::vector<int>& bytes) {
    // An empty list leaves the options untouched. Tests that want "no record" must delete any
    // earlier one themselves, as SavedRecordsChooseTheBadge does.
    if (bytes.empty()) return;
    // Each int is narrowed to one byte, so {6, 15} is stored as the two bytes 06 0F. Values above
    // 255 would wrap.
    lang::ByteArray record(static_cast<int>(bytes.size()));
    for (size_t i = 0; i < bytes.size(); ++i)
        record[static_cast<int>(i)] = static_cast<unsigned char>(bytes[i]);
    // The record is stored as a data option under the key as given. The tests build keys as
    // "category:file".
    user.setDataOption(lang::String(key.c_str()), record);
}

// The caller owns the returned image; every use here wraps it in TRelease.
window::Image* solid(int w, int h, uint32_t argb) {
    return sprite_test::filledImage(w, h, argb);
}

// Options of their own for each test, in a configuration folder of their
// own.
class OptionsFixture : public testing::Test {
protected:
    // The static counter gives each test its own options name (GalleryTest1, GalleryTest2, ...).
    // By the time SetUp runs, the members have already pointed XDG_CONFIG_HOME at a fresh folder.
    // So no options carry over between tests.
    void SetUp() override {
        static int n = 0;
        m_user = new sprite::User();
        m_user->loadOptions(lang::String(("GalleryTest" + std::to_string(++n)).c_str()));
    }
    // The user is released here, before the members' destructors restore the environment and
    // remove the temporary folders.
    void TearDown() override { m_user->release(); }

    // The declaration order matters: m_env is built from m_config's path, so m_config must be
    // constructed first.
    TempFolder m_config;
    ScopedEnv m_env{"XDG_CONFIG_HOME", m_config.path().c_str()};
    // The root under which the tests create category folders and puzzle files.
    TempFolder m_root;
    sprite::User* m_user = nullptr;
};

// --- Thumbnails -----------------------------------------------------------------

constexpr uint32_t kBackground = 0xFF000000u;
// All colours are opaque ARGB, as pixel() reports them, and all differ from one another. So each
// pixel check tells which part of the thumbnail drew that pixel.
constexpr uint32_t kFrame = 0xFF102030u;
constexpr uint32_t kSelectedFrame = 0xFF405060u;
constexpr uint32_t kPicture = 0xFFC08040u;
constexpr uint32_t kOther = 0xFF2040C0u;
constexpr uint32_t kDone = 0xFF00FF00u;
constexpr uint32_t kInProgress = 0xFFFF00FFu;
constexpr uint32_t kPlaceholder = 0xFF7F7F7Fu;

class ThumbnailTest : public OptionsFixture {
protected:
    // The badges, placeholder, colours and text shadow are static on ThumbnailSprite, so they
    // apply to every thumbnail. TearDown resets them so later tests start without them.
    void SetUp() override {
        OptionsFixture::SetUp();
        TRelease<window::Image> done(solid(6, 6, kDone));
        TRelease<window::Image> inProgress(solid(6, 6, kInProgress));
        // Two 12 x 12 cells: normal, hover.
        TRelease<window::Image> info(solid(12, 24, 0xFF0000FFu));
        // The 60 x 40 size is what the placeholder test's box corner (x + 32, y + 52) is worked
        // out from.
        TRelease<window::Image> placeholder(solid(60, 40, kPlaceholder));
        ThumbnailSprite::setBadges(done, inProgress, info);
        ThumbnailSprite::setPlaceholder(placeholder);
        // In order: the text in white, the normal frame and the selected frame. Each is given
        // without its alpha byte.
        ThumbnailSprite::setColors(window::Color(0xFFFFFF), window::Color(int(kFrame & 0xFFFFFF)),
                                   window::Color(int(kSelectedFrame & 0xFFFFFF)));
        // Text shadows are off, so no shadow pixels can land on the points the tests read.
        ThumbnailSprite::setTextShadow(nullptr);
    }
    // The static images are cleared so no later test draws with this fixture's badges or
    // placeholder.
    void TearDown() override {
        ThumbnailSprite::setBadges(nullptr, nullptr, nullptr);
        ThumbnailSprite::setPlaceholder(nullptr);
        OptionsFixture::TearDown();
    }

    // A thumbnail of a puzzle in category "Cat" whose picture is thumbnail,
    // at (x, y), shown, its picture decoded.
    ThumbnailSprite* make(const Bytes& thumbnail, int x, int y) {
        // Every call rewrites Cat/p.jig, so a thumbnail always reads the picture of the latest
        // call.
        fs::create_directories(m_root / "Cat");
        writePuzzle(m_root / "Cat/p.jig", "Harbour", thumbnail);
        auto* t = new ThumbnailSprite(lang::String((m_root / "Cat").c_str()), lang::String("Cat"),
                                      lang::String("p.jig"), m_user);
        t->setPosition(x, y);
        t->loadImage();
        // One frame is stepped after the decode, as the gallery does, before the thumbnail is
        // measured or drawn.
        step(*t);
        return t;
    }
    // Runs one frame numbered 0. The dirty rectangle and region it may fill are thrown away.
    static void step(sprite::Sprite& s) {
        util::RectangleNM rect;
        util::Region region;
        s.nextFrame(0, rect, region);
    }
    // What the thumbnail draws on a black 300 x 300 picture.
    static window::Image* drawn(ThumbnailSprite& t) {
        // A 300 x 300 black target is large enough for a sprite placed at (40, 60) that is 128
        // wide. The graphics are disposed before the caller reads pixels, and the caller owns the
        // image.
        window::Image* target = solid(300, 300, kBackground);
        TRelease<window::GraphicsI> g(target->getGraphics());
        t.drawSprite(*g);
        g->dispose();
        return target;
    }
};

// The picture box is 124 x 92 inside a 128 x 96 area, with the frame two pixels wider on each
// side. A 100 x 75 picture gets a 104 x 79 frame. The frame is centred across at (128 - 104) / 2 =
// 12 and sits on the bottom at 96 - 79 = 17, so the picture starts at (14, 19). A larger picture
// is cut to 124 x 92 from its top left, and its frame fills the whole 128 x 96.
TEST_F(ThumbnailTest, PicturesSitOnTheBottomOfTheirBoxInsideAFrame) {
    struct Case {
        const char* what;
        int w, h;
        util::RectangleNM frame; // relative to the sprite
        int pictureX, pictureY;  // where the picture's first pixel lands
        int shownW, shownH;      // how much of the picture shows
    };
    const Case cases[] = {
        {"100 x 75: centred across, on the bottom", 100, 75, {12, 17, 104, 79}, 14, 19, 100, 75},
        {"200 x 92: the left 124 columns", 200, 92, {0, 0, 128, 96}, 2, 2, 124, 92},
        // Cut like a wide one: nothing is drawn above the sprite.
        {"100 x 150: the top 92 rows", 100, 150, {12, 0, 104, 96}, 14, 2, 100, 92},
    };
    const int x = 40;
    const int y = 60;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The picture's last shown column and row are told apart from the
        // ones cut off.
        TRelease<ThumbnailSprite> t(
            make(gifPicture(c.w, c.h, kPicture & 0xFFFFFF, kOther & 0xFFFFFF, c.shownW, c.shownH),
                 x, y));
        ASSERT_TRUE(t->isImageLoaded());
        EXPECT_EQ(t->getWidth(), 128);
        EXPECT_EQ(t->getHeight(), t->getFontHeight() + 99);
        TRelease<window::Image> image(drawn(*t));
        const int fx = x + c.frame.x;
        const int fy = y + c.frame.y;
        // The frame's corners and the pixels just outside it.
        EXPECT_EQ(pixel(*image, fx, fy), kFrame);
        EXPECT_EQ(pixel(*image, fx + c.frame.width - 1, fy), kFrame);
        EXPECT_EQ(pixel(*image, fx - 1, fy + 1), kBackground);
        EXPECT_EQ(pixel(*image, fx + c.frame.width, fy + 1), kBackground);
        EXPECT_EQ(pixel(*image, fx + 1, fy - 1), kBackground);
        EXPECT_EQ(pixel(*image, fx, fy + c.frame.height - 1), kFrame);
        EXPECT_EQ(pixel(*image, fx + 1, fy + c.frame.height), kBackground);
        // The picture, and its shown part's far corner.
        const int px = x + c.pictureX;
        const int py = y + c.pictureY;
        EXPECT_EQ(pixel(*image, px, py + 5), kPicture);
        EXPECT_EQ(pixel(*image, px - 1, py + 5), kFrame);
        EXPECT_EQ(pixel(*image, px + c.shownW - 1, py + c.shownH - 1), kPicture);
        // Past the last shown column and row the uncut picture is colour kOther. Seeing the frame
        // colour there proves the picture was cut exactly at the shown size.
        EXPECT_EQ(pixel(*image, px + c.shownW, py + 5), kFrame);
        EXPECT_EQ(pixel(*image, px + 5, py + c.shownH), kFrame);
    }
}

// A thumbnail as large as a picture may be (a screen of 16384 x 4096) is
// read reduced for its box, not whole: its squares of 8 x 8 pixels become
// single pixels, and the box shows the picture's top left corner at an
// eighth of its size.
TEST_F(ThumbnailTest, AThumbnailFarLargerThanItsBoxIsReadReducedForIt) {
    // Only a 992 x 736 image is stored, under a 16384 x 4096 screen. 992 = 124 x 8 and 736 = 92 x
    // 8, so an eighth of it fills the box exactly. The (x / 8 + y / 8) % 2 pattern makes 8 x 8
    // squares alternating in colour.
    gifenc::Bytes indices;
    for (int y = 0; y < 736; ++y)
        for (int x = 0; x < 992; ++x)
            indices.push_back((x / 8 + y / 8) % 2);
    gifenc::Builder builder;
    builder.header(16384, 4096, {kPicture & 0xFFFFFF, kOther & 0xFFFFFF})
        .image(gifenc::ImageBlock(992, 736, 2, gifenc::encodeLzw(indices, 2)))
        .trailer();
    TRelease<ThumbnailSprite> t(
        make(Bytes(builder.bytes().begin(), builder.bytes().end()), 40, 60));
    ASSERT_TRUE(t->isImageLoaded());
    TRelease<window::Image> image(drawn(*t));
    // The picture fills the box: its first pixel at (x + 2, y + 2).
    int wrong = 0;
    // Read at an eighth, square (k, m) becomes one pixel whose colour alternates as (k + m) % 2.
    // Mismatches over all 124 x 92 pixels are counted, so a failure gives one line instead of
    // thousands.
    for (int m = 0; m < 92; ++m)
        for (int k = 0; k < 124; ++k)
            wrong += pixel(*image, 40 + 2 + k, 60 + 2 + m) != ((k + m) % 2 ? kOther : kPicture);
    EXPECT_EQ(wrong, 0);
    // The frame's top left and bottom right corners keep the frame colour, showing the picture did
    // not spill past its box.
    EXPECT_EQ(pixel(*image, 40, 60), kFrame);
    EXPECT_EQ(pixel(*image, 40 + 127, 60 + 95), kFrame);
}

// A record's first byte is a version and its second a progress state. Version 6 with state 15
// gives the done badge and state 1 the in-progress badge. Version 3 reads as state 0, and a single
// byte as -1; both show no badge. For a 100 x 75 picture the badge's 6 x 6 square lies from (16,
// 20) to (21, 25), so (22, 26) is picture again.
TEST_F(ThumbnailTest, SavedRecordsChooseTheBadge) {
    struct Case {
        const char* what;
        std::vector<int> record;
        int state;
        uint32_t atBadge;
    };
    const Case cases[] = {
        {"06 0F: completed", {6, 15}, 15, kDone},
        {"06 01: in progress", {6, 1}, 1, kInProgress},
        {"03 0F: a version without progress", {3, 15}, 0, kPicture},
        {"a lone byte", {6}, -1, kPicture},
        {"no record", {}, 0, kPicture},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Cleared first because storeRecord writes nothing for an empty list. Without this, the
        // "no record" case would still see the lone byte of the case before it.
        m_user->deleteOption(lang::String("Cat:p.jig"));
        storeRecord(*m_user, "Cat:p.jig", c.record);
        TRelease<ThumbnailSprite> t(make(gifPicture(100, 75, kPicture & 0xFFFFFF), 40, 60));
        EXPECT_EQ(t->getState(), c.state);
        TRelease<window::Image> image(drawn(*t));
        // 100 x 75: the picture's box corner is (x + 12, y + 17), the badge
        // 4 across and 3 down from it.
        EXPECT_EQ(pixel(*image, 40 + 16, 60 + 20), c.atBadge);
        EXPECT_EQ(pixel(*image, 40 + 16 + 5, 60 + 20 + 5), c.atBadge);
        EXPECT_EQ(pixel(*image, 40 + 16 + 6, 60 + 20 + 6), kPicture);
    }
}

// loadImage is never called, so needsImage stays true and the placeholder is drawn. Its 64 x 44
// frame is centred across at (128 - 64) / 2 = 32 and sits on the bottom at 96 - 44 = 52. That
// frame is drawn only once the thumbnail is selected.
TEST_F(ThumbnailTest, OnlyASelectedPlaceholderIsFramed) {
    fs::create_directories(m_root / "Cat");
    writePuzzle(m_root / "Cat/p.jig", "Harbour", gifPicture(100, 75, kPicture & 0xFFFFFF));
    TRelease<ThumbnailSprite> t(new ThumbnailSprite(lang::String((m_root / "Cat").c_str()),
                                                    lang::String("Cat"), lang::String("p.jig"),
                                                    m_user));
    t->setPosition(40, 60);
    ThumbnailTest::step(*t);
    ASSERT_TRUE(t->needsImage());
    // The 60 x 40 placeholder: box corner (x + 32, y + 52).
    TRelease<window::Image> plain(drawn(*t));
    EXPECT_EQ(pixel(*plain, 40 + 32, 60 + 52), kBackground);
    EXPECT_EQ(pixel(*plain, 40 + 34, 60 + 54), kPlaceholder);
    t->setSelected(true);
    TRelease<window::Image> selected(drawn(*t));
    EXPECT_EQ(pixel(*selected, 40 + 32, 60 + 52), kSelectedFrame);
    EXPECT_EQ(pixel(*selected, 40 + 34, 60 + 54), kPlaceholder);
}

// Bytes that are not a picture, and a file removed between construction and decoding, both leave
// the thumbnail neither loaded nor waiting for an image. It keeps its 128-pixel width, so the grid
// around it does not move.
TEST_F(ThumbnailTest, PicturesThatCannotBeReadKeepThePlaceholderForGood) {
    fs::create_directories(m_root / "Cat");
    struct Case {
        const char* what;
        Bytes thumbnail;
        bool removeFile;
    };
    const Case cases[] = {
        {"bytes that are no picture", Bytes{'n', 'o', 't', ' ', 'a', ' ', 'G', 'I', 'F'}, false},
        {"a file gone before decoding", gifPicture(10, 10, 0x123456), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        writePuzzle(m_root / "Cat/p.jig", "Harbour", c.thumbnail);
        TRelease<ThumbnailSprite> t(new ThumbnailSprite(lang::String((m_root / "Cat").c_str()),
                                                        lang::String("Cat"), lang::String("p.jig"),
                                                        m_user));
        // The constructor has already read the puzzle's information; only the later picture decode
        // finds no file.
        if (c.removeFile) fs::remove(m_root / "Cat/p.jig");
        t->loadImage();
        EXPECT_FALSE(t->isImageLoaded());
        EXPECT_FALSE(t->needsImage());
        EXPECT_EQ(t->getWidth(), 128);
        // Once tried, a file that is back again is not read again.
        writePuzzle(m_root / "Cat/p.jig", "Harbour", gifPicture(10, 10, 0x123456));
        t->loadImage();
        EXPECT_FALSE(t->isImageLoaded());
    }
}

// The constructor throws a lang::Exception pointer. It is caught, its message copied, and the
// exception released. If nothing were thrown, message would stay empty and the expectation would
// fail.
TEST_F(ThumbnailTest, AFileThatIsNoPuzzleIsRefused) {
    fs::create_directories(m_root / "Cat");
    testsupport::writeText(m_root / "Cat/bad.jig", "JIGC\x03\0\0\0 not records");
    std::string message;
    try {
        ThumbnailSprite t(lang::String((m_root / "Cat").c_str()), lang::String("Cat"),
                          lang::String("bad.jig"), m_user);
    } catch (lang::Exception* e) {
        message = e->message().c_str();
        e->release();
    }
    EXPECT_EQ(message, "Error Reading JIG Info");
}

// The information button sits 2 pixels in from the bottom right: 128 - 12 - 2 = 114 across. Clicks
// return whether they hit, with code 1 for the button and 0 for the picture area. The picture area
// covers rows 0 to 95, so row 96 is already the name line and is a miss. A hidden thumbnail takes
// no clicks at all.
TEST_F(ThumbnailTest, ClicksOnTheButtonThePictureAndTheNameLine) {
    TRelease<ThumbnailSprite> t(make(gifPicture(100, 75, 0x123456), 40, 60));
    t->show(true);
    sprite::ButtonSprite* info = t->infoButton();
    ASSERT_NE(info, nullptr);
    // 2 pixels in from the bottom-right corner.
    EXPECT_EQ(info->getX(), 128 - 12 - 2);
    EXPECT_EQ(info->getY(), t->getHeight() - 12 - 2);
    struct Case {
        const char* what;
        int x, y;
        bool hit;
        int code;
    };
    const Case cases[] = {
        {"the information button", 40 + info->getX() + 5, 60 + info->getY() + 5, true, 1},
        {"the picture area", 40 + 64, 60 + 50, true, 0},
        {"the picture area's last row", 40 + 127, 60 + 95, true, 0},
        {"the name line", 40 + 20, 60 + 96, false, -1},
        {"left of the sprite", 39, 60 + 50, false, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Starts at -1, which is also what every miss expects to find afterwards.
        int code = -1;
        EXPECT_EQ(t->mouseDown(c.x, c.y, code), c.hit);
        EXPECT_EQ(code, c.code);
    }
    t->show(false);
    int code = -1;
    EXPECT_FALSE(t->mouseDown(40 + 64, 60 + 50, code));
}

// --- The gallery ----------------------------------------------------------------

struct Puzzle {
    // A state of 15 marks a completed puzzle. makeCategory stores it as the record {6, state}.
    std::string file;
    std::string name;
    int state = 0;
};

// Names run P01, P02, ... with two digits through 99, and files are the name plus ".jig". Indexes
// listed in completed get state 15; the rest get 0 and no record.
std::vector<Puzzle> numbered(int n, const std::set<int>& completed = {}) {
    std::vector<Puzzle> out;
    for (int i = 1; i <= n; ++i) {
        char name[16];
        std::snprintf(name, sizeof name, "P%02d", i);
        out.push_back({std::string(name) + ".jig", name, completed.count(i) ? 15 : 0});
    }
    return out;
}

class GalleryTest : public OptionsFixture {
protected:
    // Image 56 is the highest index used, hence the check for at least 57 images. The data lists
    // are copied so a test may change them (see TheThumbnailsTakeTheDataFilesColours). The puzzles
    // folder is named by string 9 of the media. Alerts go to a scripted backend that records them,
    // and TearDown puts the previous backend back. A fatal failure here keeps the test body from
    // running.
    void SetUp() override {
        OptionsFixture::SetUp();
        m_media = testsupport::gameMedia();
        ASSERT_NE(m_media, nullptr) << "no Resources folder: build the resources target first";
        ASSERT_GE(m_media->images.length, 57);
        m_lists = std::make_unique<testsupport::ListCopies>(*m_media);
        m_puzzles = m_root / m_media->strings[9]->c_str();
        fs::create_directories(m_puzzles);
        m_previousAlerts = platform::Alert::setBackend(&m_alerts);
        window::ImageArray& images = m_media->images;
        // Passed in the order the thumbnail fixture uses: done, in progress, information.
        ThumbnailSprite::setBadges(images[54], images[53], images[55]);
        ThumbnailSprite::setPlaceholder(images[56]);
    }
    void TearDown() override {
        // The gallery goes first, while the static badges and the user it was built with still
        // exist.
        if (m_gallery) m_gallery->release();
        ThumbnailSprite::setBadges(nullptr, nullptr, nullptr);
        ThumbnailSprite::setPlaceholder(nullptr);
        platform::Alert::setBackend(m_previousAlerts);
        OptionsFixture::TearDown();
    }

    // Reads the fixture's copy of the integer list, not the media's own.
    int L(int i) const { return m_lists->ints[i]; }
    int imageWidth(int i) const { return m_media->images[i]->getWidth(); }

    // The gallery's size whose grid margins are so far apart.
    util::Dimension sizeFor(int bottomMinusTop, int rightMinusLeft) const {
        // Works back from the wanted distances between the grid margins to the gallery size that
        // produces them. TheGridFollowsTheMargins checks this against getMargins.
        return util::Dimension(rightMinusLeft + L(88) - L(90) - imageWidth(35),
                               bottomMinusTop + L(89) - L(87));
    }

    // Every puzzle gets a 100 x 75 thumbnail. Only a nonzero state is saved, under the key
    // "category:file".
    void makeCategory(const std::string& category, const std::vector<Puzzle>& puzzles) {
        fs::create_directories(m_puzzles + "/" + category);
        for (const Puzzle& p : puzzles) {
            writePuzzle(m_puzzles + "/" + category + "/" + p.file, p.name,
                        gifPicture(100, 75, 0x336699));
            if (p.state) storeRecord(*m_user, category + ":" + p.file, {6, p.state});
        }
    }

    // Any earlier gallery is released, so each build starts fresh. The returned reference holds
    // until the next build or TearDown.
    GallerySprite& build(const util::Dimension& size) {
        if (m_gallery) m_gallery->release();
        lang::String root(m_root.path().c_str());
        m_gallery =
            new GallerySprite(size, m_media->images, root, m_lists->strings, m_lists->ints, m_user);
        return *m_gallery;
    }
    // Margins 250 apart down and 320 across give 250 / 122 = 2 rows and (320 - 34) / 138 = 2
    // columns. That is four thumbnails a page, which EveryListedPuzzleAppearsOnExactlyOnePage
    // asserts.
    GallerySprite& build() { return build(sizeFor(250, 320)); }

    // Sends a mouse-down at gallery coordinates and returns the code the gallery answers.
    int click(int x, int y) {
        TRelease<window::Event> e(
            new window::Event(m_gallery, window::Event::MOUSE_DOWN, m_gallery));
        e->x = x;
        e->y = y;
        return m_gallery->mouseDown(e);
    }
    // Clicks the middle of a sprite, taking its position as gallery coordinates.
    int clickOn(sprite::Sprite* s) {
        return click(s->getX() + s->getWidth() / 2, s->getY() + s->getHeight() / 2);
    }
    // Shows or hides the gallery, steps one frame numbered 0, and returns what nextFrame answers.
    // After a decode that answer is true.
    bool frame(bool shown = true) {
        m_gallery->show(shown);
        util::RectangleNM rect;
        util::Region region;
        return m_gallery->nextFrame(0, rect, region);
    }

    // The display names of the shown thumbnails, in list order.
    std::vector<std::string> shownNames() {
        std::vector<std::string> names;
        for (int i = 0; i < m_gallery->getThumbnailCount(); ++i)
            if (m_gallery->getThumbnail(i)->visible())
                names.push_back(m_gallery->getThumbnailName(i)->c_str());
        return names;
    }

    testsupport::LoadedGameMedia* m_media = nullptr;
    std::unique_ptr<testsupport::ListCopies> m_lists;
    std::string m_puzzles;
    platform::ScriptedAlertBackend m_alerts;
    platform::AlertBackend* m_previousAlerts = nullptr;
    GallerySprite* m_gallery = nullptr;
};

// Rows are the height over 122 and columns the width less 34 over 138. 600 x 600 gives 4 x 4, 200
// gives (200 - 34) / 138 = 1 column, and 150 gives 1 row. 171 gives 137 / 138 = 0 columns, which
// shows nothing and leaves zero pages.
TEST_F(GalleryTest, TheGridFollowsTheMargins) {
    makeCategory("Cat", numbered(17));
    struct Case {
        const char* what;
        int bottomMinusTop, rightMinusLeft;
        int rows, columns;
    };
    const Case cases[] = {
        {"600 x 600: 600 / 122 rows, (600 - 34) / 138 columns", 600, 600, 4, 4},
        {"one column", 600, 200, 4, 1},
        {"one row", 150, 600, 1, 4},
        {"no room for a column", 600, 171, 4, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        GallerySprite& g = build(sizeFor(c.bottomMinusTop, c.rightMinusLeft));
        int top = 0, left = 0, bottom = 0, right = 0;
        g.getMargins(top, left, bottom, right);
        ASSERT_EQ(bottom - top, c.bottomMinusTop);
        ASSERT_EQ(right - left, c.rightMinusLeft);
        EXPECT_EQ(g.getRows(), c.rows);
        EXPECT_EQ(g.getColumns(), c.columns);
        std::set<int> xs, ys;
        int shown = 0;
        for (int i = 0; i < g.getThumbnailCount(); ++i) {
            ThumbnailSprite* t = g.getThumbnail(i);
            if (!t->visible()) continue;
            ++shown;
            xs.insert(t->getX());
            ys.insert(t->getY());
        }
        EXPECT_EQ(shown, c.rows * c.columns);
        if (shown == 0) {
            EXPECT_EQ(g.getPageCount(), 0);
            continue;
        }
        // The first cell lies at the margins' top + 20 and left + 36.
        EXPECT_EQ(*xs.begin(), left + 36);
        EXPECT_EQ(*ys.begin(), top + 20);
        EXPECT_EQ(int(xs.size()), c.columns);
        EXPECT_EQ(int(ys.size()), c.rows);
        // Pages are the 17 puzzles over the cells per page, rounded up. With 16 cells that is (17
        // + 15) / 16 = 2.
        EXPECT_EQ(g.getPageCount(), (17 + shown - 1) / shown);
    }
}

// Hidden completed puzzles shrink the list before it is paged. 12 puzzles with 3 hidden leave 9,
// which at 4 a page needs 3 pages. 11 less 3 leaves 8 for 2 pages, and 9 less 4 leaves 5 for 2
// pages.
TEST_F(GalleryTest, EveryListedPuzzleAppearsOnExactlyOnePage) {
    struct Case {
        const char* what;
        int puzzles;
        std::set<int> completed;
        bool showCompleted;
        int pages;
    };
    const Case cases[] = {
        {"3 completed and 9 open, completed hidden", 12, {2, 6, 11}, false, 3},
        // A count of the completed ones before a page's first index would
        // repeat P06 on page 2 and never show P11.
        {"completed ones inside a page", 11, {4, 5, 10}, false, 2},
        {"completed ones at the start", 9, {1, 2, 3, 4}, false, 2},
        {"completed puzzles listed", 12, {2, 6, 11}, true, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case adds one more folder C0, C1, ... that is never removed. The folders sort in
        // the same order, so case i's folder is category i, which the option on the next line
        // selects.
        const std::string category = "C" + std::to_string(&c - cases);
        makeCategory(category, numbered(c.puzzles, c.completed));
        m_user->setIntOption(lang::String("showCompleted"), c.showCompleted ? 1 : 0);
        m_user->setIntOption(lang::String("category"), int(&c - cases));
        GallerySprite& g = build();
        ASSERT_EQ(g.getRows() * g.getColumns(), 4);
        EXPECT_EQ(g.getPageCount(), c.pages);
        std::map<std::string, int> seen;
        for (int page = 1; page <= g.getPageCount(); ++page) {
            // scrollPage takes a step relative to the current page, hence the difference.
            g.scrollPage(page - g.getCurPage());
            ASSERT_EQ(g.getCurPage(), page);
            const std::vector<std::string> names = shownNames();
            EXPECT_LE(names.size(), 4u);
            for (const std::string& name : names)
                ++seen[name];
        }
        for (const Puzzle& p : numbered(c.puzzles, c.completed)) {
            const bool listed = c.showCompleted || p.state != 15;
            EXPECT_EQ(seen[p.name], listed ? 1 : 0) << p.name;
        }
    }
}

// A folder that holds no .jig gives no thumbnails. It still reports page 1, the format in string 0
// filled with 1 and 0, both page buttons disabled, and no current thumbnail.
TEST_F(GalleryTest, ACategoryWithoutPuzzlesHasNoPages) {
    makeCategory("Empty", {});
    testsupport::writeText(m_puzzles + "/Empty/c.jpg", "not a puzzle");
    GallerySprite& g = build();
    EXPECT_EQ(g.getThumbnailCount(), 0);
    EXPECT_EQ(g.getPageCount(), 0);
    EXPECT_EQ(g.getCurPage(), 1);
    EXPECT_STREQ(g.getPageText().c_str(),
                 GallerySprite::pageText(m_lists->strings[0]->c_str(), 1, 0).c_str());
    EXPECT_FALSE(g.getButton(GallerySprite::Button::PreviousPage)->enabled());
    EXPECT_FALSE(g.getButton(GallerySprite::Button::NextPage)->enabled());
    EXPECT_EQ(g.getCurThumbnail(), nullptr);
}

// 12 puzzles with the last four completed take 3 pages. Hiding the completed ones leaves 8 for 2
// pages, so the third page no longer exists and the gallery moves to page 2, showing P05 to P08.
TEST_F(GalleryTest, HidingCompletedPuzzlesOnTheLastPageMovesToTheNewLastPage) {
    makeCategory("Cat", numbered(12, {9, 10, 11, 12}));
    GallerySprite& g = build();
    ASSERT_EQ(g.getPageCount(), 3);
    sprite::ButtonSprite* next = g.getButton(GallerySprite::Button::NextPage);
    EXPECT_EQ(clickOn(next), GallerySprite::kNothing);
    EXPECT_EQ(clickOn(next), GallerySprite::kNothing);
    ASSERT_EQ(g.getCurPage(), 3);
    EXPECT_FALSE(next->enabled());
    EXPECT_FALSE(g.getHiddenCompletedMark()->visible());

    EXPECT_EQ(clickOn(g.getButton(GallerySprite::Button::CompletedToggle)),
              GallerySprite::kNothing);
    EXPECT_FALSE(g.getShowCompleted());
    EXPECT_EQ(g.getPageCount(), 2);
    EXPECT_EQ(g.getCurPage(), 2);
    EXPECT_EQ(shownNames(), (std::vector<std::string>{"P05", "P06", "P07", "P08"}));
    EXPECT_TRUE(g.getHiddenCompletedMark()->visible());
    // The read uses 1 as its default, so reading 0 shows the choice was saved.
    EXPECT_EQ(m_user->getIntOption(lang::String("showCompleted"), 1), 0);
}

// Categories are folder names sorted without regard to case. Only the first 32 get tabs, and there
// is no tab past the last category. A name containing ':' is dropped without an alert.
TEST_F(GalleryTest, CategoriesAreSortedKeptTo32AndFreeOfColons) {
    struct Case {
        const char* what;
        std::vector<std::string> folders;
        std::vector<std::string> categories;
    };
    std::vector<std::string> many;
    // "Set0" is put before single digits, giving Set00 to Set32, so text order matches number
    // order and the dropped 33rd folder is Set32.
    for (int i = 0; i < 33; ++i)
        many.push_back((i < 10 ? "Set0" : "Set") + std::to_string(i));
    const Case cases[] = {
        {"case is ignored", {"Cars", "birds", "Animals"}, {"Animals", "birds", "Cars"}},
        {"a 33rd folder gets no tab", many, std::vector<std::string>(many.begin(), many.end() - 1)},
        // "Sea:Sky" + ":" + "a.jig" would be the key of file "Sky:a.jig" of
        // "Sea" as well.
        {"':' in a name", {"Sea", "Sea:Sky", "Sky"}, {"Sea", "Sky"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case starts from an empty puzzles folder, so folders of earlier cases do not count.
        fs::remove_all(m_puzzles);
        for (const std::string& folder : c.folders)
            makeCategory(folder, numbered(1));
        GallerySprite& g = build();
        std::vector<std::string> names;
        for (int i = 0; i < g.getCategoryCount(); ++i)
            names.push_back(g.getCategoryName(i).c_str());
        EXPECT_EQ(names, c.categories);
        EXPECT_EQ(g.getTab(g.getCategoryCount()), nullptr);
        EXPECT_TRUE(m_alerts.shown.empty());
    }
}

// The extension is matched without regard to case, so "a.JIG" is listed. A JPEG, an unreadable
// .jig and a folder named like a puzzle are skipped. Names asked for past either end are empty.
TEST_F(GalleryTest, OnlyJigFilesBecomeThumbnailsAndBrokenOnesAreSkipped) {
    makeCategory("Cat", {{"a.JIG", "Alpha"}, {"b.jig", "Bravo"}});
    testsupport::writeText(m_puzzles + "/Cat/c.jpg", "a picture");
    testsupport::writeText(m_puzzles + "/Cat/d.jig", "JIGC broken");
    fs::create_directories(m_puzzles + "/Cat/e.jig");
    GallerySprite& g = build();
    ASSERT_EQ(g.getThumbnailCount(), 2);
    EXPECT_STREQ(g.getThumbnailName(0)->c_str(), "Alpha");
    EXPECT_STREQ(g.getThumbnailName(1)->c_str(), "Bravo");
    EXPECT_STREQ(g.getThumbnailName(2)->c_str(), "");
    EXPECT_STREQ(g.getThumbnailName(-1)->c_str(), "");
    for (const char* name : {"a.JIG", "x.jig", "X.Jig"})
        EXPECT_TRUE(GallerySprite::isValidPictureFile(lang::String(name))) << name;
    for (const char* name : {"c.jpg", "jig", ".jigs", ""})
        EXPECT_FALSE(GallerySprite::isValidPictureFile(lang::String(name))) << name;
}

// P00 sorts first, so the first page holds P00 to P03 and P04 goes to page 2. P02 is removed after
// the gallery has listed it.
TEST_F(GalleryTest, ThePageDecodesAndAGoneFileDoesNotStopTheOthers) {
    makeCategory("Cat", numbered(4));
    // A puzzle whose picture bytes are no picture.
    jighandler::JigWriter writer;
    writer.name = "P00";
    writer.description = "d";
    writer.packId = "PK";
    writer.thumbnail = {'x', 'y', 'z'};
    writer.picture = gifPicture(8, 8, 0);
    std::string error;
    ASSERT_TRUE(writer.write(m_puzzles + "/Cat/P00.jig", error)) << error;
    GallerySprite& g = build();
    ASSERT_EQ(g.getThumbnailCount(), 5);
    fs::remove(m_puzzles + "/Cat/P02.jig");

    // Shown thumbnails whose picture has yet to be tried.
    auto pending = [&] {
        int n = 0;
        for (int i = 0; i < g.getThumbnailCount(); ++i) {
            ThumbnailSprite* t = g.getThumbnail(i);
            n += t->visible() && t->needsImage() ? 1 : 0;
        }
        return n;
    };
    // No picture is read while the gallery is hidden.
    frame(false);
    // Waits for the reader before counting, so the count does not race a decode.
    g.waitForReader();
    EXPECT_EQ(pending(), 4);
    // A shown frame has the reader read the page; none is stuck on a
    // picture that cannot be read, and the next frame reports the pictures.
    frame();
    g.waitForReader();
    EXPECT_EQ(pending(), 0);
    EXPECT_TRUE(frame());
    std::vector<bool> loaded;
    for (int i = 0; i < g.getThumbnailCount(); ++i)
        loaded.push_back(g.getThumbnail(i)->isImageLoaded());
    // P00 (no picture), P01, P02 (gone), P03, P04: the first page shows four.
    EXPECT_EQ(loaded, (std::vector<bool>{false, true, false, true, false}));
    // P04 is on page 2, so it stays undecoded until that page is shown.
    EXPECT_TRUE(g.getThumbnail(4)->needsImage());
    g.scrollPage(1);
    frame();
    g.waitForReader();
    EXPECT_TRUE(g.getThumbnail(4)->isImageLoaded());
}

// A tab clicked while a picture is decoded has its decoder give it up: the
// new category waits for no decoder. The thumbnail whose picture was given
// up is not marked broken: should it be shown again, it is read again.
TEST_F(GalleryTest, ACategoryAskedForGivesUpThePictureInHand) {
    // The game's own puzzles, whose thumbnails are JPEGs.
    const fs::path own = fs::path(platform::resourcesFolder()) / "Puzzles" / "Still Life";
    // The game's own puzzles are copied into two categories, A and B, so the decodes run on real
    // JPEG thumbnails.
    for (const char* category : {"A", "B"}) {
        fs::create_directories(m_puzzles + "/" + category);
        for (const auto& entry : fs::directory_iterator(own))
            fs::copy_file(entry.path(), m_puzzles + "/" + category + "/" +
                                            entry.path().filename().string());
    }
    GallerySprite& g = build();
    ASSERT_GT(g.getThumbnailCount(), 0);
    ThumbnailSprite* first = g.getThumbnail(0);
    // The extra reference keeps the first thumbnail alive after the category switch removes it
    // from the gallery. TRelease gives that reference back when the test ends.
    first->addRef();
    TRelease<ThumbnailSprite> held(first);
    // Clears the static file hook however the test leaves, early assertion returns included.
    struct HookReset {
        ~HookReset() { GallerySprite::setFileHook(nullptr); }
    } reset;
    // The first picture is about to be decoded when the tab is clicked.
    std::atomic<int> calls{0};
    // The hook is called as each file is about to be decoded. On the first call it asks for
    // category 1, B. The counter is atomic because the reader thread calls the hook.
    GallerySprite::setFileHook([&](const lang::String&) {
        if (calls++ == 0) g.askForCategory(1);
    });
    frame();
    g.waitForReader();
    EXPECT_STREQ(g.getCurFolder()->c_str(), "B");
    EXPECT_FALSE(first->isImageLoaded());
    EXPECT_TRUE(first->needsImage());
}

// Link 2 and link 3 are shown only because their options are set to 1 here.
TEST_F(GalleryTest, ClicksAnswerTheirCodes) {
    makeCategory("Cat", numbered(3));
    m_user->setIntOption(lang::String("SHOWLINK2"), 1);
    m_user->setIntOption(lang::String("SHOWLINK3"), 1);
    GallerySprite& g = build(sizeFor(600, 600));
    using B = GallerySprite::Button;
    struct Case {
        const char* what;
        sprite::Sprite* target;
        int code;
    };
    const Case cases[] = {
        {"resize grip", g.getGripArea(), GallerySprite::kGrip},
        {"link 1", g.getButton(B::Link1), GallerySprite::kLink1},
        {"link 2", g.getButton(B::Link2), GallerySprite::kLink2},
        {"link 3", g.getButton(B::Link3), GallerySprite::kLink3},
        {"quit", g.getButton(B::Quit), GallerySprite::kQuit},
        {"further puzzles", g.getButton(B::MorePuzzles), GallerySprite::kMorePuzzles},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(clickOn(c.target), c.code);
    }

    ThumbnailSprite* second = g.getThumbnail(1);
    sprite::ButtonSprite* info = second->infoButton();
    ASSERT_NE(info, nullptr);
    // The button's position is relative to its thumbnail, so the thumbnail's position is added to
    // it.
    EXPECT_EQ(click(second->getX() + info->getX() + info->getWidth() / 2,
                    second->getY() + info->getY() + info->getHeight() / 2),
              GallerySprite::kInfo);
    EXPECT_EQ(g.getCurItem(), 1);
    EXPECT_EQ(g.getCurThumbnail(), second);
    EXPECT_STREQ(g.getCurFile()->c_str(), "P02.jig");

    ThumbnailSprite* third = g.getThumbnail(2);
    // (60, 40) lies in the picture area, while a y of 100 is below its last row, 95, on the name
    // line.
    EXPECT_EQ(click(third->getX() + 60, third->getY() + 40), GallerySprite::kPlay);
    EXPECT_EQ(g.getCurItem(), 2);
    EXPECT_TRUE(third->isSelected());
    EXPECT_FALSE(second->isSelected());
    EXPECT_STREQ(g.getCurFolder()->c_str(), "Cat");
    EXPECT_STREQ(g.getCurPath().c_str(), (m_puzzles + "/Cat/P03.jig").c_str());
    // The name line under the picture, away from the button.
    EXPECT_EQ(click(third->getX() + 10, third->getY() + 100), GallerySprite::kNothing);
}

// Values of 2 and 0 hide and disable the button alike, and a click on it then answers some other
// code.
TEST_F(GalleryTest, OnlyAnOptionOfExactlyOneShowsALinkButton) {
    makeCategory("Cat", numbered(1));
    struct Case {
        int value;
        bool shown;
    };
    for (const Case& c : {Case{2, false}, Case{1, true}, Case{0, false}}) {
        SCOPED_TRACE(c.value);
        m_user->setIntOption(lang::String("SHOWLINK2"), c.value);
        GallerySprite& g = build(sizeFor(600, 600));
        sprite::ButtonSprite* link = g.getButton(GallerySprite::Button::Link2);
        EXPECT_EQ(link->visible(), c.shown);
        EXPECT_EQ(link->enabled(), c.shown);
        EXPECT_EQ(clickOn(link) == GallerySprite::kLink2, c.shown);
    }
}

// Moving over a picture selects that thumbnail and reports true. Moving to y + 97, below the
// picture area, clears the selection: the current item becomes -1 and the file name empty.
TEST_F(GalleryTest, HoveringSelectsAThumbnailAndLeavingClearsIt) {
    makeCategory("Cat", numbered(2));
    GallerySprite& g = build();
    auto move = [&](int x, int y) {
        TRelease<window::Event> e(
            new window::Event(m_gallery, window::Event::MOUSE_MOVE, m_gallery));
        e->x = x;
        e->y = y;
        return g.mouseMove(e);
    };
    ThumbnailSprite* first = g.getThumbnail(0);
    EXPECT_TRUE(move(first->getX() + 50, first->getY() + 40));
    EXPECT_EQ(g.getCurItem(), 0);
    EXPECT_TRUE(first->isSelected());
    EXPECT_STREQ(g.getCurFile()->c_str(), "P01.jig");
    EXPECT_FALSE(move(first->getX() + 50, first->getY() + 97));
    EXPECT_EQ(g.getCurItem(), -1);
    EXPECT_FALSE(first->isSelected());
    EXPECT_STREQ(g.getCurFile()->c_str(), "");
}

// Switching from A's 2 thumbnails to B's 3 moves A's into a pending list. The reference count of 2
// is the test's addRef plus that list. A hidden frame keeps them; the first shown frame releases
// them and empties the list.
TEST_F(GalleryTest, RemovedThumbnailsAreReleasedByTheNextShownFrame) {
    makeCategory("A", numbered(2));
    makeCategory("B", numbered(3));
    GallerySprite& g = build();
    ASSERT_EQ(g.getCurCategory(), 0);
    ThumbnailSprite* old = g.getThumbnail(0);
    old->addRef();
    g.setCurCategory(1);
    EXPECT_EQ(g.getThumbnailCount(), 3);
    EXPECT_EQ(g.getPendingReleases(), 2);
    // The thread that took it out holds no reference of its own any more;
    // the pending list keeps it until a frame of the shown gallery.
    EXPECT_EQ(old->refCount(), 2);
    frame(false);
    EXPECT_EQ(old->refCount(), 2);
    frame(true);
    EXPECT_EQ(old->refCount(), 1);
    EXPECT_EQ(g.getPendingReleases(), 0);
    // It was never decoded: it left the list before any frame.
    EXPECT_TRUE(old->needsImage());
    old->release();
    // The category chosen is saved to the options.
    EXPECT_EQ(m_user->getIntOption(lang::String("category"), 0), 1);
}

// An item past the end leaves none current, with state 0. After removeThumbnails the current item
// has no thumbnail, but its file name is kept for the saved-puzzle key. A category past the last
// falls back to category 0.
TEST_F(GalleryTest, OutOfRangeIndexesAnswerNothing) {
    makeCategory("Cat", numbered(2));
    GallerySprite& g = build();
    g.setCurItem(1);
    EXPECT_EQ(g.getCurThumbnail(), g.getThumbnail(1));
    g.setCurItem(7);
    EXPECT_EQ(g.getCurItem(), -1);
    EXPECT_EQ(g.getCurThumbnail(), nullptr);
    EXPECT_EQ(g.getCurState(), 0);
    EXPECT_EQ(g.getThumbnail(2), nullptr);
    // A game start drops the thumbnails; the current item names nothing.
    g.setCurItem(0);
    g.removeThumbnails();
    EXPECT_EQ(g.getCurThumbnail(), nullptr);
    EXPECT_STREQ(g.getThumbnailName(0)->c_str(), "");
    // The saved-puzzle key still has its file.
    EXPECT_STREQ(g.getCurFile()->c_str(), "P01.jig");
    // A stored category beyond the last selects the first.
    g.setCurCategory(5);
    EXPECT_EQ(g.getCurCategory(), 0);
}

// With no category folders the gallery shows one alert while it is built, and selecting category 0
// leaves -1 and an empty folder name.
TEST_F(GalleryTest, NoCategoriesShowsTheAlertAndSelectsNothing) {
    GallerySprite& g = build();
    ASSERT_EQ(m_alerts.shown.size(), 1u);
    EXPECT_EQ(m_alerts.shown[0].text, "No puzzles installed");
    EXPECT_EQ(m_alerts.shown[0].caption, "Pelmaroo");
    EXPECT_EQ(g.getCategoryCount(), 0);
    g.setCurCategory(0);
    EXPECT_EQ(g.getCurCategory(), -1);
    EXPECT_STREQ(g.getCurFolder()->c_str(), "");
}

// Writing into m_lists changes only the fixture's copy, which build then reads. A shadow value of
// 0 turns text shadows off. Each colour comes back with its alpha byte set to opaque.
TEST_F(GalleryTest, TheThumbnailsTakeTheDataFilesColours) {
    makeCategory("Cat", numbered(1));
    for (int shadow : {0, 0x123456}) {
        SCOPED_TRACE(shadow);
        m_lists->ints[114] = shadow;
        build();
        EXPECT_EQ(ThumbnailSprite::textShadows(), shadow != 0);
        if (shadow) {
            EXPECT_EQ(ThumbnailSprite::textShadowColor(), 0xFF000000u | uint32_t(shadow));
        }
        EXPECT_EQ(ThumbnailSprite::selectedFrameColor(), 0xFF000000u | uint32_t(L(113)));
        EXPECT_EQ(ThumbnailSprite::normalFrameColor(), 0xFF000000u | uint32_t(L(112)));
        EXPECT_EQ(ThumbnailSprite::textColor(), 0xFF000000u | uint32_t(L(111)));
    }
}

// A format is used only when it has exactly two integer conversions (%d, %i or %x, with flags and
// widths allowed) and no other conversions; %% is kept as a literal percent. Anything else gives
// the plain "2 / 5". The long case checks that text is cut to kMaxPageText, which the expected 63
// characters match.
TEST(GalleryPageText, TheFormatIsUsedOnlyWithTwoIntegerConversions) {
    struct Case {
        const char* format;
        const char* text;
    };
    const Case cases[] = {
        {"Page %d of %d", "Page 2 of 5"},
        {"%d/%d", "2/5"},
        {"%03d of %-2d|", "002 of 5 |"},
        {"100%% %i %x", "100% 2 5"},
        {"%s of %d", "2 / 5"},
        {"%d", "2 / 5"},
        {"%d %d %d", "2 / 5"},
        {"%ld of %d", "2 / 5"},
        {"%*d %d", "2 / 5"},
        {"%n%d %d", "2 / 5"},
        {"%1$d %2$d", "2 / 5"},
        {"Page %d of %d %", "2 / 5"},
        {"", "2 / 5"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.format);
        EXPECT_STREQ(GallerySprite::pageText(c.format, 2, 5).c_str(), c.text);
    }
    const std::string longFormat = "%d of %d " + std::string(80, 'x');
    const lang::String text = GallerySprite::pageText(longFormat.c_str(), 2, 5);
    EXPECT_EQ(text.length(), GallerySprite::kMaxPageText);
    EXPECT_EQ(std::string(text.c_str()), ("2 of 5 " + std::string(80, 'x')).substr(0, 63));
}

// A category change on the input thread while the main task resizes and the
// render thread steps the gallery, these two under the canvas's monitor as
// the canvas runs them.
TEST_F(GalleryTest, ACategoryChangeMeetsResizesAndFrames) {
    // The input thread switches between categories 0 and 1 sixty times, ending on i = 59, that is
    // B. The render thread steps frames under the monitor while the main thread resizes under it.
    // The main thread reads thumbnail names outside the monitor, so those reads meet the category
    // changes unguarded.
    makeCategory("A", numbered(5));
    makeCategory("B", numbered(9));
    GallerySprite& g = build();
    std::mutex canvasMonitor;
    std::atomic<bool> done{false};
    std::atomic<int> frames{0};
    std::thread input([&] {
        for (int i = 0; i < 60; ++i)
            g.setCurCategory(i % 2);
        done = true;
    });
    std::thread render([&] {
        while (!done) {
            std::lock_guard<std::mutex> lock(canvasMonitor);
            util::RectangleNM rect;
            util::Region region;
            // The atomic frame counter doubles as the frame number.
            g.nextFrame(frames, rect, region);
            ++frames;
        }
    });
    int resizes = 0;
    while (!done) {
        {
            std::lock_guard<std::mutex> lock(canvasMonitor);
            const util::Dimension size =
                sizeFor(250 + 122 * (resizes % 3), 320 + 138 * (resizes % 2));
            g.setSize(size.width, size.height);
        }
        for (int i = 0; i < g.getThumbnailCount(); ++i)
            g.getThumbnailName(i);
        ++resizes;
    }
    input.join();
    render.join();
    EXPECT_GT(frames.load(), 0);
    EXPECT_GT(resizes, 0);
    // The last selection, B, is what the gallery holds and shows.
    EXPECT_EQ(g.getCurCategory(), 1);
    EXPECT_EQ(g.getThumbnailCount(), 9);
    // Only B's 9 thumbnails remain among the gallery's children, so no thumbnail of an earlier
    // selection was left behind.
    int children = 0;
    for (int i = 0; i < g.getChildCount(); ++i)
        if (g.elementAt(i)->typeof("ThumbnailSprite")) ++children;
    EXPECT_EQ(children, 9);
}

} // namespace
