// SPDX-License-Identifier: MIT
// The canvas's small services: the sounds it plays only when the data file
// has them, keeping a sprite inside the canvas, and when the desktop
// picture is offered, and where the gallery's links lead.
#include "CanvasFixture.h"

#include "base/PlatformTestSupport.h"
#include "jigsaw/screens/CompletedDialog.h"
#include "lang/TRelease.h"
#include "sprite/TiledSprite.h"

#include <gtest/gtest.h>

#include <cctype>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

namespace {

using namespace canvas_test;
using jigsaw::GallerySprite;

using CanvasServices = CanvasFixture;
using testsupport::ScopedEnv;
using testsupport::TempFolder;

// The anchors GitHub gives the headings of a Markdown file: lower case,
// every character but letters, digits, spaces, '-' and '_' dropped, spaces
// made '-'.
std::set<std::string> headingAnchors(const std::string& markdown) {
    std::set<std::string> anchors;
    std::ifstream in(markdown);
    std::string line;
    while (std::getline(in, line)) {
        const std::size_t text = line.find_first_not_of('#');
        if (text == 0 || text == std::string::npos || line[text] != ' ') continue;
        std::string anchor;
        for (const char c : line.substr(text + 1)) {
            const unsigned char b = static_cast<unsigned char>(c);
            if (std::isalnum(b) || c == '-' || c == '_')
                anchor += static_cast<char>(std::tolower(b));
            else if (c == ' ')
                anchor += '-';
        }
        anchors.insert(anchor);
    }
    return anchors;
}

// The click of buttons is sound 7 and the turn sound 8: each plays only
// when the data file's list reaches it, and no other sound stands in.
TEST_F(CanvasServices, TheClickAndTheTurnPlayOnlyWhenTheListHasThem) {
    struct Case {
        int count;
        bool click, turn;
    };
    const Case cases[] = {{7, false, false}, {8, true, false}, {9, true, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.count << " sounds");
        soundCount = c.count;
        rebuild();
        sounds.clear();
        press(at(canvas->gallery(), canvas->gallery()->getButton(GallerySprite::Button::Quit)));
        ASSERT_TRUE(canvas->layerShown(Canvas::LayerExit));
        EXPECT_EQ(sounds, c.click ? std::vector<int>{Canvas::SoundClick} : std::vector<int>{});
        rebuild();

        Cut cut;
        cut.rotation = true;
        startPuzzle(2, 2, cut);
        spreadPieces();
        press(grip(piece(1, 1)), 1000);
        ASSERT_EQ(canvas->state(), Canvas::StateDragging);
        const int rotation = piece(1, 1)->getRotation();
        sounds.clear();
        EXPECT_TRUE(key(' '));
        EXPECT_EQ(piece(1, 1)->getRotation(), (rotation + 90) % 360) << "the turn itself";
        EXPECT_EQ(sounds, c.turn ? std::vector<int>{Canvas::SoundTurn} : std::vector<int>{});
    }
    soundCount = 9;
}

// A sprite is kept inside the canvas: pushed back from the far edges, then
// from the near ones, so that one larger than the canvas ends with its far
// edges on the canvas's and its near ones beyond.
TEST_F(CanvasServices, PinKeepsASpriteInsideAndALargerOneAtTheFarEdges) {
    struct Case {
        int x, y, w, h;
        int pinnedX, pinnedY;
    };
    const Case cases[] = {
        {10, 20, 100, 50, 10, 20},
        {-30, -40, 100, 50, 0, 0},
        {1000, 760, 100, 50, kWidth - 100, kHeight - 50},
        {-30, 10, kWidth + 100, 50, -100, 10},
        {500, 300, kWidth + 100, kHeight + 60, -100, -60},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.w << " x " << c.h << " at " << c.x << ", " << c.y);
        lang::TRelease<sprite::TiledSprite> s(
            new sprite::TiledSprite(c.w, c.h, nullptr, 0, 0, 0, 0));
        s->setPosition(c.x, c.y);
        canvas->pin(s);
        EXPECT_EQ(s->getX(), c.pinnedX);
        EXPECT_EQ(s->getY(), c.pinnedY);
    }
    canvas->pin(nullptr);
}

// The desktop picture is offered for a puzzle that allows it only when the
// data file gives the completion screen its places beside the desktop
// button (entries 163 to 166).
TEST_F(CanvasServices, TheDesktopPictureNeedsThePlacesOfItsButtons) {
    const int shipped = canvas->integerList().length;
    ASSERT_GE(shipped, Canvas::kMinDesktopIntegers);
    for (int count : {164, 166, 167, shipped}) {
        SCOPED_TRACE(testing::Message() << count << " integers");
        rebuild();
        auto* done = static_cast<jigsaw::CompletedDialog*>(canvas->layer(Canvas::LayerCompleted));
        canvas->integerList().setSize(count);
        chooseThumbnail(0);
        frames(10);
        ASSERT_TRUE(canvas->gallery()->getCurThumbnail()->getDesktopPictureAllowed());
        // A puzzle of one piece, started as the player starts it.
        PieceSprite::setPieceSize(64, 48);
        PieceSprite::setPuzzleSize(1, 1);
        press(at(startDialog(), startDialog()->startButton()));
        ASSERT_EQ(canvas->state(), Canvas::StateCutting);
        ASSERT_TRUE(canvas->newPuzzle());
        canvas->startedGame();
        ASSERT_EQ(canvas->state(), Canvas::StateCompleted);
        ASSERT_TRUE(done->visible());
        const bool offered = count >= Canvas::kMinDesktopIntegers;
        EXPECT_EQ(canvas->getDesktopPictureAllowed(), offered);
        EXPECT_EQ(done->desktopButton()->visible(), offered);
    }
}

// The gallery's links open their pages through the browser launcher; the
// page of further puzzles is the README's section on adding one. Where no
// launcher is on PATH the press would do nothing at all, so the player is
// told where the page is.
TEST_F(CanvasServices, TheLinksOpenTheirPagesOrSayWhereTheyAre) {
    const std::set<std::string> anchors = headingAnchors(PELMAROO_README);
    ASSERT_TRUE(anchors.count("adding-a-puzzle-of-your-own")) << "the README is read";
    TempFolder bin;
    ASSERT_FALSE(bin.path().empty());
    const std::string launcher = bin / "xdg-open";
    struct Case {
        const char* name;
        GallerySprite::Button button;
        bool launcherFound;
    };
    const Case cases[] = {
        {"further puzzles", GallerySprite::Button::MorePuzzles, true},
        {"further puzzles without a launcher", GallerySprite::Button::MorePuzzles, false},
        {"the web site without a launcher", GallerySprite::Button::Link1, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        rebuild();
        std::filesystem::remove(launcher);
        if (c.launcherFound) {
            testsupport::writeText(launcher, "#!/bin/sh\n");
            std::filesystem::permissions(launcher, std::filesystem::perms::owner_all);
        }
        ScopedEnv path("PATH", bin.path().c_str());
        RecordingSpawner spawner;
        GallerySprite* g = canvas->gallery();
        press(at(g, g->getButton(c.button)));
        canvas->processEvent();
        ASSERT_EQ(spawner.started.size(), 1u);
        ASSERT_EQ(spawner.started[0].size(), 2u);
        EXPECT_EQ(spawner.started[0][0], "xdg-open");
        const std::string address = spawner.started[0][1];
        if (c.button == GallerySprite::Button::MorePuzzles) {
            const std::size_t hash = address.find('#');
            ASSERT_NE(hash, std::string::npos) << address;
            EXPECT_TRUE(anchors.count(address.substr(hash + 1))) << address;
        }
        if (c.launcherFound) {
            EXPECT_TRUE(alerts.shown.empty()) << alerts.shown[0].text;
        } else {
            ASSERT_EQ(alerts.shown.size(), 1u);
            EXPECT_EQ(alerts.shown[0].text,
                      "No web browser could be started. The page is at " + address + ".");
        }
    }
}

} // namespace
