// SPDX-License-Identifier: MIT
// What a press does on each screen of the game and in each state, in the
// order the screens receive it; the press's time and place kept for the
// release; the quit screen's save; the reference picture's close; and the
// cursor a move shows.
#include "CanvasFixture.h"

#include "jigsaw/screens/CircleSprite.h"
#include "jigsaw/screens/CompletedDialog.h"
#include "jigsaw/screens/ExitDialog.h"
#include "jigsaw/screens/GameTips.h"
#include "jigsaw/screens/InfoDialog.h"
#include "jigsaw/screens/OptionsDialog.h"
#include "jigsaw/screens/RestartDialog.h"
#include "jigsaw/screens/ZoomSprite.h"
#include "sprite/AnimateSprite.h"
#include "window/Cursor.h"
#include "window/CustomEvents.h"
#include "window/SoundCommand.h"

#include <gtest/gtest.h>

#include <functional>
#include <ostream>

namespace {

using namespace canvas_test;
using Canvas = jigsaw::JigsawCanvas;
using jigsaw::GallerySprite;
using jigsaw::PieceSprite;

// The clock counts from the start of the process; a press made at this
// time is known by it.
constexpr int32_t kPressTime = 987654321;

constexpr int kTipPictureHidden = 50006;
constexpr int kTipPictureShown = 50007;

class CanvasMouse : public CanvasFixture {
public:
    jigsaw::RestartDialog* restartDialog() {
        return static_cast<jigsaw::RestartDialog*>(canvas->layer(Canvas::LayerRestartDialog));
    }
    jigsaw::ExitDialog* exitDialog() {
        return static_cast<jigsaw::ExitDialog*>(canvas->layer(Canvas::LayerExit));
    }
    jigsaw::InfoDialog* infoDialog() {
        return static_cast<jigsaw::InfoDialog*>(canvas->layer(Canvas::LayerInfo));
    }
    jigsaw::CompletedDialog* completedDialog() {
        return static_cast<jigsaw::CompletedDialog*>(canvas->layer(Canvas::LayerCompleted));
    }
    jigsaw::OptionsDialog* optionsDialog() {
        return static_cast<jigsaw::OptionsDialog*>(canvas->layer(Canvas::LayerOptions));
    }
    sprite::SpriteBase* ring() { return canvas->layer(Canvas::LayerRing); }
    sprite::SpriteBase* magnifier() { return canvas->layer(Canvas::LayerMagnifier); }
    sprite::Sprite* resizeGrip() {
        return static_cast<sprite::Sprite*>(canvas->layer(Canvas::LayerGrip));
    }
    util::Point galleryButton(GallerySprite::Button which) {
        return at(canvas->gallery(), canvas->gallery()->getButton(which));
    }
    util::Point infoButtonOf(int i) {
        jigsaw::ThumbnailSprite* t = canvas->gallery()->getThumbnail(i);
        return at(t, t->infoButton());
    }
    // A point on the gallery's backdrop where no button lies.
    static util::Point galleryBackdrop() { return util::Point(600, 400); }
    // A point of the table where no piece lies once the pieces are spread.
    static util::Point emptyTable() { return util::Point(600, 450); }
    // A point of a square of the options screen: a colour (n > 0) or a
    // pattern (n < 0).
    util::Point optionsSquare(int n) {
        jigsaw::OptionsDialog* d = optionsDialog();
        for (int y = 0; y < d->getHeight(); ++y)
            for (int x = 0; x < d->getWidth(); ++x)
                if ((n > 0 && d->colorSquare(x, y) == n) || (n < 0 && d->patternSquare(x, y) == -n))
                    return util::Point(d->getX() + x + 2, d->getY() + y + 2);
        ADD_FAILURE() << "no square " << n;
        return util::Point(-1, -1);
    }
    // The dialog rises into place over a few frames.
    void showStartDialog(int thumbnail) {
        chooseThumbnail(thumbnail);
        frames(10);
    }
    // In the gallery again after leaving a puzzle in progress: the state is
    // still that puzzle's.
    void backInGallery() {
        startPuzzle(2, 2);
        leaveForGallery();
        ASSERT_TRUE(canvas->gallery()->visible());
        ASSERT_EQ(canvas->state(), Canvas::StatePlaying);
    }
    void playing() {
        startPuzzle(2, 2);
        spreadPieces();
    }
    void openMenu() {
        press(at(menu(), menu()->tab()));
        frames(menu()->glideFrames() + 12);
    }
};

// --- The order of a press -----------------------------------------------------------

struct PressCase {
    const char* name;
    std::function<void(CanvasMouse&)> arrange;
    std::function<util::Point(CanvasMouse&)> where;
    uint32_t modifiers;
    std::function<void(CanvasMouse&, util::Point)> expect;
};

// Named by its name in test lists.
void PrintTo(const PressCase& c, std::ostream* out) {
    *out << c.name;
}

class PressOrder : public CanvasMouse, public testing::WithParamInterface<PressCase> {};

TEST_P(PressOrder, TheScreenShownActsOnItsCode) {
    const PressCase& c = GetParam();
    if (c.arrange) c.arrange(*this);
    if (HasFatalFailure()) return;
    const util::Point p = c.where(*this);
    sounds.clear();
    press(p, kPressTime, c.modifiers);
    c.expect(*this, p);
}

const PressCase kPressCases[] = {
    // The gallery.
    {"GalleryPlay", nullptr, [](CanvasMouse& t) { return t.thumbnailPoint(0); }, 0,
     [](CanvasMouse& t, util::Point) {
         EXPECT_TRUE(t.canvas->layerShown(Canvas::LayerStartDialog));
         EXPECT_FALSE(t.canvas->gallery()->visible());
         EXPECT_NE(t.canvas->layer(Canvas::LayerPreview), nullptr);
         EXPECT_EQ(t.queued(window::Event::ANIMATION_FINISHED), 1);
     }},
    {"GalleryQuit", nullptr,
     [](CanvasMouse& t) { return t.galleryButton(GallerySprite::Button::Quit); }, 0,
     [](CanvasMouse& t, util::Point) {
         EXPECT_TRUE(t.exitDialog()->visible());
         EXPECT_EQ(t.canvas->state(), Canvas::StateChooser);
     }},
    {"GalleryInformation", nullptr, [](CanvasMouse& t) { return t.infoButtonOf(0); }, 0,
     [](CanvasMouse& t, util::Point) {
         EXPECT_TRUE(t.infoDialog()->visible());
         EXPECT_TRUE(t.canvas->gallery()->visible());
     }},
    {"InformationClose",
     [](CanvasMouse& t) {
         t.press(t.infoButtonOf(0));
         ASSERT_TRUE(t.infoDialog()->visible());
     },
     [](CanvasMouse& t) { return CanvasMouse::at(t.infoDialog(), t.infoDialog()->closeButton()); },
     0,
     [](CanvasMouse& t, util::Point) {
         EXPECT_FALSE(t.infoDialog()->visible());
         EXPECT_TRUE(t.canvas->gallery()->visible());
     }},
    // Back in the gallery after a puzzle the state is that puzzle's: a
    // press the gallery does not take goes on to the commands of play.
    {"GalleryAfterAPuzzlePushesAway", [](CanvasMouse& t) { t.backInGallery(); },
     [](CanvasMouse&) { return CanvasMouse::galleryBackdrop(); }, window::Event::COMMAND,
     [](CanvasMouse& t, util::Point) {
         EXPECT_TRUE(t.ring()->visible());
         EXPECT_TRUE(t.canvas->pushingAway());
     }},
    // The start dialog.
    {"StartDialogStart",
     [](CanvasMouse& t) {
         t.showStartDialog(0);
         PieceSprite::setPuzzleSize(2, 2);
     },
     [](CanvasMouse& t) {
         return CanvasMouse::at(t.startDialog(), t.startDialog()->startButton());
     },
     0,
     [](CanvasMouse& t, util::Point) {
         EXPECT_EQ(t.canvas->state(), Canvas::StateCutting);
         EXPECT_FALSE(t.canvas->layerShown(Canvas::LayerStartDialog));
         // A preview still queued would draw on the table being cut.
         EXPECT_EQ(t.queued(window::Event::ANIMATION_FINISHED), 0);
     }},
    {"StartDialogBack", [](CanvasMouse& t) { t.showStartDialog(0); },
     [](CanvasMouse& t) { return CanvasMouse::at(t.startDialog(), t.startDialog()->backButton()); },
     0,
     [](CanvasMouse& t, util::Point) {
         EXPECT_FALSE(t.canvas->layerShown(Canvas::LayerStartDialog));
         EXPECT_TRUE(t.canvas->gallery()->visible());
         EXPECT_EQ(t.canvas->layer(Canvas::LayerPreview), nullptr);
         EXPECT_FALSE(t.canvas->layerShown(Canvas::LayerPiecesLabel));
         EXPECT_EQ(t.queued(window::Event::ANIMATION_FINISHED), 0);
     }},
    // While the start dialog is shown a press reaches nothing beneath it,
    // even in the state of a puzzle left before.
    {"StartDialogTakesEveryPress",
     [](CanvasMouse& t) {
         t.backInGallery();
         t.showStartDialog(1);
     },
     [](CanvasMouse&) { return util::Point(5, 5); }, window::Event::COMMAND,
     [](CanvasMouse& t, util::Point) {
         EXPECT_FALSE(t.ring()->visible());
         EXPECT_FALSE(t.canvas->pushingAway());
         EXPECT_TRUE(t.canvas->layerShown(Canvas::LayerStartDialog));
         EXPECT_EQ(t.canvas->state(), Canvas::StatePlaying);
     }},
    // The resume dialog.
    {"ResumeDialogResume",
     [](CanvasMouse& t) {
         t.backInGallery();
         t.chooseThumbnail(0);
     },
     [](CanvasMouse& t) {
         return CanvasMouse::at(t.restartDialog(), t.restartDialog()->resumeButton());
     },
     0,
     [](CanvasMouse& t, util::Point) {
         EXPECT_EQ(t.canvas->state(), Canvas::StateCutting);
         EXPECT_FALSE(t.restartDialog()->visible());
         EXPECT_EQ(t.canvas->stackDepth(), 0);
     }},
    {"ResumeDialogNewGame",
     [](CanvasMouse& t) {
         t.backInGallery();
         t.chooseThumbnail(0);
     },
     [](CanvasMouse& t) {
         return CanvasMouse::at(t.restartDialog(), t.restartDialog()->newGameButton());
     },
     0,
     [](CanvasMouse& t, util::Point) {
         EXPECT_FALSE(t.restartDialog()->visible());
         EXPECT_TRUE(t.canvas->layerShown(Canvas::LayerStartDialog));
     }},
    {"ResumeDialogGallery",
     [](CanvasMouse& t) {
         t.backInGallery();
         t.chooseThumbnail(0);
     },
     [](CanvasMouse& t) {
         return CanvasMouse::at(t.restartDialog(), t.restartDialog()->galleryButton());
     },
     0,
     [](CanvasMouse& t, util::Point) {
         EXPECT_FALSE(t.restartDialog()->visible());
         EXPECT_TRUE(t.canvas->gallery()->visible());
         EXPECT_EQ(t.canvas->layer(Canvas::LayerPreview), nullptr);
     }},
    // Play.
    {"PauseButton", [](CanvasMouse& t) { t.playing(); },
     [](CanvasMouse& t) { return CanvasMouse::at(nullptr, t.canvas->pauseButton()); }, 0,
     [](CanvasMouse& t, util::Point) {
         EXPECT_EQ(t.canvas->state(), Canvas::StatePaused);
         EXPECT_EQ(t.sounds, std::vector<int>{Canvas::SoundClick});
     }},
    {"PausedAnyPressResumes",
     [](CanvasMouse& t) {
         t.playing();
         t.canvas->togglePause();
     },
     [](CanvasMouse&) { return CanvasMouse::emptyTable(); }, 0,
     [](CanvasMouse& t, util::Point) { EXPECT_EQ(t.canvas->state(), Canvas::StatePlaying); }},
    {"MenuTabOpens", [](CanvasMouse& t) { t.playing(); },
     [](CanvasMouse& t) { return CanvasMouse::at(t.menu(), t.menu()->tab()); }, 0,
     [](CanvasMouse& t, util::Point) { EXPECT_TRUE(t.menu()->isExpanded()); }},
    // An unavailable item takes the press: it does not end the pause.
    {"MenuUnavailableItemWhilePaused",
     [](CanvasMouse& t) {
         t.playing();
         t.canvas->togglePause();
         t.openMenu();
     },
     [](CanvasMouse& t) { return CanvasMouse::at(t.menu(), t.menu()->item(3)); }, 0,
     [](CanvasMouse& t, util::Point) {
         EXPECT_EQ(t.canvas->state(), Canvas::StatePaused);
         EXPECT_FALSE(t.canvas->edgesOnly());
     }},
    {"MenuQuitPausesUnderTheQuitScreen",
     [](CanvasMouse& t) {
         t.playing();
         t.openMenu();
     },
     [](CanvasMouse& t) { return CanvasMouse::at(t.menu(), t.menu()->item(6)); }, 0,
     [](CanvasMouse& t, util::Point) {
         EXPECT_TRUE(t.exitDialog()->visible());
         EXPECT_EQ(t.canvas->state(), Canvas::StatePaused);
     }},
    // The quit screen's cancel leaves the pause that opening it began.
    {"QuitScreenCancel",
     [](CanvasMouse& t) {
         t.playing();
         t.menuItem(6);
     },
     [](CanvasMouse& t) { return CanvasMouse::at(t.exitDialog(), t.exitDialog()->cancelButton()); },
     0,
     [](CanvasMouse& t, util::Point) {
         EXPECT_FALSE(t.exitDialog()->visible());
         EXPECT_EQ(t.canvas->state(), Canvas::StatePaused);
     }},
    {"OptionsColour",
     [](CanvasMouse& t) {
         t.playing();
         t.menuItem(1);
     },
     [](CanvasMouse& t) { return t.optionsSquare(7); }, 0,
     [](CanvasMouse& t, util::Point) {
         EXPECT_EQ(t.canvas->backgroundColor(), 7);
         EXPECT_EQ(t.options->ints["BACKGROUND"], 7);
         EXPECT_EQ(t.canvas->state(), Canvas::StateOptions);
     }},
    {"OptionsPattern",
     [](CanvasMouse& t) {
         t.playing();
         t.menuItem(1);
     },
     [](CanvasMouse& t) { return t.optionsSquare(-4); }, 0,
     [](CanvasMouse& t, util::Point) {
         EXPECT_EQ(t.canvas->backgroundPattern(), 4);
         EXPECT_EQ(t.options->ints["BACKGROUNDPATTERN"], 4);
     }},
    {"CommandPushesAway", [](CanvasMouse& t) { t.playing(); },
     [](CanvasMouse&) { return CanvasMouse::emptyTable(); }, window::Event::COMMAND,
     [](CanvasMouse& t, util::Point p) {
         EXPECT_TRUE(t.ring()->visible());
         EXPECT_EQ(static_cast<sprite::Sprite*>(t.ring())->getX(), p.x);
         EXPECT_TRUE(t.canvas->pushingAway());
         EXPECT_EQ(t.sounds, std::vector<int>{Canvas::SoundPushAway});
     }},
    {"ShiftMagnifies", [](CanvasMouse& t) { t.playing(); },
     [](CanvasMouse&) { return CanvasMouse::emptyTable(); }, window::Event::SHIFT,
     [](CanvasMouse& t, util::Point p) {
         EXPECT_TRUE(t.magnifier()->visible());
         EXPECT_EQ(static_cast<jigsaw::ZoomSprite*>(t.magnifier())->getX(), p.x);
         EXPECT_FALSE(t.ring()->visible());
     }},
    // The press on a piece picks its group up, at the press's own time.
    {"PieceIsPickedUp", [](CanvasMouse& t) { t.playing(); },
     [](CanvasMouse& t) { return t.grip(CanvasMouse::piece(1, 1)); }, 0,
     [](CanvasMouse& t, util::Point p) {
         EXPECT_EQ(t.canvas->state(), Canvas::StateDragging);
         EXPECT_EQ(t.canvas->carried(), CanvasMouse::piece(1, 1));
         EXPECT_TRUE(CanvasMouse::piece(1, 1)->hasShadow());
         EXPECT_EQ(t.canvas->downTime(), kPressTime);
         EXPECT_EQ(t.canvas->downPoint().x, p.x);
         EXPECT_EQ(t.canvas->downPoint().y, p.y);
         EXPECT_EQ(t.sounds, std::vector<int>{Canvas::SoundPickUp});
     }},
    // The grip starts the window's resize and is no press of the game.
    {"ResizeGrip",
     [](CanvasMouse& t) {
         t.playing();
         t.press(CanvasMouse::emptyTable(), 1234);
         ASSERT_EQ(t.canvas->downTime(), 1234);
     },
     [](CanvasMouse& t) { return CanvasMouse::at(nullptr, t.resizeGrip()); }, 0,
     [](CanvasMouse& t, util::Point) {
         EXPECT_EQ(
             platform::EventLoop::removePosted(window::kEventClassQvtz, window::kQvtzUserResize),
             1);
         EXPECT_EQ(t.canvas->downTime(), 1234);
         EXPECT_EQ(t.canvas->state(), Canvas::StatePlaying);
     }},
    {"CompletionClose", [](CanvasMouse& t) { t.startPuzzle(1, 1); },
     [](CanvasMouse& t) {
         return CanvasMouse::at(t.completedDialog(), t.completedDialog()->closeButton());
     },
     0,
     [](CanvasMouse& t, util::Point) {
         EXPECT_FALSE(t.completedDialog()->visible());
         EXPECT_TRUE(t.canvas->completionPicture()->visible());
         EXPECT_EQ(t.canvas->state(), Canvas::StateCompleted);
     }},
    // Presses wait while a save runs.
    {"IgnoredWhileSaving",
     [](CanvasMouse& t) {
         t.playing();
         t.menuItem(5);
         ASSERT_EQ(t.canvas->state(), Canvas::StateSaving);
     },
     [](CanvasMouse& t) { return CanvasMouse::at(t.menu(), t.menu()->tab()); }, 0,
     [](CanvasMouse& t, util::Point) {
         EXPECT_EQ(t.canvas->state(), Canvas::StateSaving);
         EXPECT_FALSE(t.menu()->isExpanded());
         EXPECT_TRUE(t.sounds.empty());
     }},
};

INSTANTIATE_TEST_SUITE_P(Canvas, PressOrder, testing::ValuesIn(kPressCases),
                         [](const testing::TestParamInfo<PressCase>& info) {
                             return info.param.name;
                         });

// --- A press while a group is carried -----------------------------------------------

// The second press is ignored, so the release is measured from the press
// that picked the group up: close by and soon after it, the group stays in
// hand.
TEST_F(CanvasMouse, APressWhileCarryingIsIgnored) {
    playing();
    PieceSprite* p = piece(1, 1);
    const util::Point g = grip(p);
    press(g, kPressTime);
    ASSERT_EQ(canvas->state(), Canvas::StateDragging);
    press(g.x + 200, g.y + 100, kPressTime + 5000);
    EXPECT_EQ(canvas->state(), Canvas::StateDragging);
    EXPECT_EQ(canvas->carried(), p);
    EXPECT_EQ(canvas->downTime(), kPressTime);
    EXPECT_EQ(canvas->downPoint().x, g.x);
    EXPECT_EQ(canvas->downPoint().y, g.y);
    release(g, kPressTime + 100);
    EXPECT_EQ(canvas->state(), Canvas::StateDragging);
}

// --- The quit screen's save and quit --------------------------------------------------

// Opened from the gallery there is no puzzle on the table: the game quits
// without a record. From play it saves the puzzle first.
TEST_F(CanvasMouse, SaveAndQuitFromTheGalleryWritesNoRecord) {
    struct Case {
        const char* name;
        std::function<void(CanvasMouse&)> openQuitScreen;
        int writes;
    };
    const Case cases[] = {
        {"fresh gallery",
         [](CanvasMouse& t) { t.press(t.galleryButton(GallerySprite::Button::Quit)); }, 0},
        {"gallery after a puzzle",
         [](CanvasMouse& t) {
             t.backInGallery();
             t.press(t.galleryButton(GallerySprite::Button::Quit));
         },
         0},
        {"play",
         [](CanvasMouse& t) {
             t.playing();
             t.menuItem(6);
         },
         1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        rebuild();
        c.openQuitScreen(*this);
        ASSERT_TRUE(exitDialog()->visible());
        const int before = recordWrites();
        press(at(exitDialog(), exitDialog()->saveQuitButton()));
        // The frame that shows what the canvas had to tell.
        frames(1);
        EXPECT_FALSE(exitDialog()->visible());
        EXPECT_EQ(recordWrites() - before, c.writes);
        EXPECT_TRUE(alerts.shown.empty()) << alerts.shown[0].text;
        // The frame was asked to quit.
        EXPECT_EQ(platform::EventLoop::removePosted(window::kEventClassQvtz, window::kQvtzDestroy),
                  1);
    }
}

// --- The reference picture ------------------------------------------------------------

// Its own close button and the menu item both store the choice and switch
// the same tips, so the next resume shows the picture as the player left
// it.
TEST_F(CanvasMouse, ClosingTheReferencePictureEitherWayIsRemembered) {
    Cut cut;
    cut.picture = true;
    startPuzzle(2, 2, cut);
    spreadPieces(300, 300);
    jigsaw::PictureSprite* picture = canvas->referencePicture();
    jigsaw::GameTips* tips = canvas->getGameTips();
    ASSERT_TRUE(picture->visible());
    auto expectShown = [&](bool shown) {
        EXPECT_EQ(picture->visible(), shown);
        EXPECT_EQ(options->ints["SHOWPREVIEW"], shown ? 1 : 0);
        EXPECT_EQ(tips->GetEnabled(kTipPictureHidden), !shown);
        EXPECT_EQ(tips->GetEnabled(kTipPictureShown), shown);
        EXPECT_EQ(menu()->icon(4)->getFrame(), shown ? 1 : 0);
        canvas->togglePause();
        canvas->togglePause();
        EXPECT_EQ(picture->visible(), shown) << "after a pause";
    };
    {
        SCOPED_TRACE("its close button");
        press(at(picture, picture->closeButton()));
        expectShown(false);
    }
    {
        SCOPED_TRACE("the menu, to show it");
        menuItem(4);
        expectShown(true);
    }
    {
        SCOPED_TRACE("the menu, to hide it");
        menuItem(4);
        expectShown(false);
    }
}

// --- The cursor a move shows ------------------------------------------------------------

TEST_F(CanvasMouse, MovesShowTheHandOverButtonsAndTheArrowElsewhere) {
    struct Case {
        const char* name;
        std::function<void(CanvasMouse&)> arrange;
        std::function<util::Point(CanvasMouse&)> over;
        window::Cursor* cursor;
        util::Point elsewhere;
    };
    const Case cases[] = {
        {"gallery button", nullptr,
         [](CanvasMouse& t) { return t.galleryButton(GallerySprite::Button::Quit); },
         &window::Cursor::hand, galleryBackdrop()},
        {"pause button", [](CanvasMouse& t) { t.playing(); },
         [](CanvasMouse& t) { return at(nullptr, t.canvas->pauseButton()); }, &window::Cursor::hand,
         emptyTable()},
        // A press anywhere ends the pause.
        {"paused",
         [](CanvasMouse& t) {
             t.playing();
             t.canvas->togglePause();
         },
         [](CanvasMouse&) { return emptyTable(); }, &window::Cursor::hand, util::Point(-1, -1)},
        {"cutting",
         [](CanvasMouse& t) {
             t.showStartDialog(0);
             PieceSprite::setPuzzleSize(2, 2);
             t.canvas->startGame(jigsaw::StartDialog::kResultStart);
         },
         [](CanvasMouse&) { return emptyTable(); }, &window::Cursor::wait, util::Point(-1, -1)},
        {"saving",
         [](CanvasMouse& t) {
             t.playing();
             t.menuItem(5);
         },
         [](CanvasMouse& t) { return at(t.menu(), t.menu()->tab()); }, &window::Cursor::wait,
         util::Point(-1, -1)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        rebuild();
        if (c.arrange) c.arrange(*this);
        move(1, 1);
        move(c.over(*this));
        EXPECT_EQ(canvas->cursor(), c.cursor);
        if (c.elsewhere.x < 0) continue;
        move(c.elsewhere);
        EXPECT_EQ(canvas->cursor(), &window::Cursor::normal);
    }
}

} // namespace
