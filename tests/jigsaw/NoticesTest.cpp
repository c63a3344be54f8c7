// SPDX-License-Identifier: MIT
// The notices and small dialogs of the game: the resume dialog, the quit
// screen, the information panel, the completion screen and the saving
// notice, built from the shipped lists on a canvas of their own.
#include "GameMediaFixture.h"
#include "ScreenTestCanvas.h"

#include "jigsaw/screens/CompletedDialog.h"
#include "jigsaw/screens/ExitDialog.h"
#include "jigsaw/screens/InfoDialog.h"
#include "jigsaw/screens/RestartDialog.h"
#include "jigsaw/screens/SavingNotice.h"
#include "lang/TRelease.h"
#include "sprite/AnimateSprite.h"
#include "sprite/ButtonSprite.h"
#include "sprite/RichTTYSprite.h"
#include "util/RectangleNM.h"
#include "util/Region.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

using jigsaw::CompletedDialog;
using jigsaw::ExitDialog;
using jigsaw::InfoDialog;
using jigsaw::RestartDialog;
using jigsaw::SavingNotice;
using lang::TRelease;
using sprite::ButtonSprite;
using testsupport::ScreenTestCanvas;

namespace {

class Notices : public testsupport::GameMediaFixture {
protected:
    void SetUp() override {
        GameMediaFixture::SetUp();
        if (HasFatalFailure()) return;
        ASSERT_GE(m_images.length, 97);
        ASSERT_GE(m_ints.length, 167);
        m_canvas = new ScreenTestCanvas(800, 600);
    }
    void TearDown() override {
        if (m_canvas) m_canvas->release();
        GameMediaFixture::TearDown();
    }

    // The middle of a child of the screen, in canvas coordinates.
    static int middleX(sprite::Sprite& screen, sprite::Sprite& child) {
        return screen.getX() + child.getX() + child.getWidth() / 2;
    }
    static int middleY(sprite::Sprite& screen, sprite::Sprite& child) {
        return screen.getY() + child.getY() + child.getHeight() / 2;
    }

    ScreenTestCanvas* m_canvas = nullptr;
};

// A completion screen told by the test whether the desktop picture is
// allowed.
class TestCompletedDialog : public CompletedDialog {
public:
    using CompletedDialog::CompletedDialog;
    bool allowed = false;

protected:
    bool desktopPictureAllowed() override { return allowed; }
};

// A saving notice reading the test's percentage and counting its ends.
class TestSavingNotice : public SavingNotice {
public:
    using SavingNotice::SavingNotice;
    int percent = 0;
    int ends = 0;

protected:
    int canvasPercent() override { return percent; }
    void finished() override { ++ends; }
};

// Each dialog's buttons and the codes they answer, in one table: a press in
// a button's middle answers its code with one click; a press on the
// dialog's background or beside the dialog answers 0 without one.
TEST_F(Notices, EachDialogAnswersItsButtonsCodesWithOneClickEach) {
    struct Button {
        std::function<ButtonSprite*()> sprite;
        int code;
    };
    struct Case {
        const char* name;
        sprite::FancyContainer* screen;
        std::function<int(int, int)> down;
        std::vector<Button> buttons;
    };
    TRelease<RestartDialog> restart(new RestartDialog(m_canvas, m_images, m_ints));
    TRelease<ExitDialog> exit(new ExitDialog(m_canvas, m_images, m_ints));
    TRelease<InfoDialog> info(new InfoDialog(m_canvas, m_images, m_ints));
    TRelease<TestCompletedDialog> completed(new TestCompletedDialog(m_canvas, m_images, m_ints));
    completed->allowed = true;
    const std::vector<Case> cases = {
        {"restart",
         restart,
         [&](int x, int y) { return m_canvas->down(*restart, x, y); },
         {{[&] { return restart->newGameButton(); }, 3002},
          {[&] { return restart->resumeButton(); }, 3001},
          {[&] { return restart->galleryButton(); }, 3003}}},
        {"exit",
         exit,
         [&](int x, int y) { return m_canvas->down(*exit, x, y); },
         {{[&] { return exit->saveQuitButton(); }, 4001},
          {[&] { return exit->cancelButton(); }, 4003}}},
        {"info",
         info,
         [&](int x, int y) { return m_canvas->down(*info, x, y); },
         {{[&] { return info->closeButton(); }, 7001}}},
        {"completed",
         completed,
         [&](int x, int y) { return m_canvas->down(*completed, x, y); },
         {{[&] { return completed->closeButton(); }, 4001},
          {[&] { return completed->desktopButton(); }, 4003}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.screen->show(true);
        for (const Button& b : c.buttons) {
            ButtonSprite* button = b.sprite();
            ASSERT_NE(button, nullptr);
            const int before = m_canvas->clicks;
            EXPECT_EQ(c.down(middleX(*c.screen, *button), middleY(*c.screen, *button)), b.code);
            EXPECT_EQ(m_canvas->clicks, before + 1);
        }
        const int before = m_canvas->clicks;
        EXPECT_EQ(c.down(c.screen->getX() + 1, c.screen->getY() + 1), 0) << "background";
        EXPECT_EQ(c.down(c.screen->getX() - 5, c.screen->getY() - 5), 0) << "beside";
        EXPECT_EQ(m_canvas->clicks, before);
    }
}

TEST_F(Notices, RestartDialogTestsTheNewGameButtonFirst) {
    // The new-game and gallery buttons laid over the resume button.
    for (int i : {40, 42}) {
        m_ints[i] = m_ints[38];
        m_ints[i + 1] = m_ints[39];
    }
    TRelease<RestartDialog> restart(new RestartDialog(m_canvas, m_images, m_ints));
    restart->show(true);
    ButtonSprite* resume = restart->resumeButton();
    EXPECT_EQ(m_canvas->down(*restart, middleX(*restart, *resume), middleY(*restart, *resume)),
              RestartDialog::kNewGame);
    EXPECT_EQ(m_canvas->clicks, 1);
}

// Showing places each dialog; a resize followed by centre places it again
// on the new canvas the same way.
TEST_F(Notices, DialogsArePlacedOnShowingAndAgainAfterAResize) {
    TRelease<RestartDialog> restart(new RestartDialog(m_canvas, m_images, m_ints));
    TRelease<ExitDialog> exit(new ExitDialog(m_canvas, m_images, m_ints));
    TRelease<InfoDialog> info(new InfoDialog(m_canvas, m_images, m_ints));
    TRelease<CompletedDialog> completed(new CompletedDialog(m_canvas, m_images, m_ints));
    struct Case {
        const char* name;
        sprite::FancyContainer* screen;
        std::function<void()> centre;
        bool onBottomEdge;
    };
    const Case cases[] = {
        {"restart", restart, [&] { restart->centre(); }, true},
        {"exit", exit, [&] { exit->centre(); }, false},
        {"info", info, [&] { info->centre(); }, false},
        {"completed", completed, [&] { completed->centre(); }, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        m_canvas->setSize(800, 600);
        c.screen->show(true);
        EXPECT_TRUE(c.screen->visible());
        auto expectPlaced = [&](int cw, int ch) {
            EXPECT_EQ(c.screen->getX(), (cw - c.screen->getWidth()) / 2);
            EXPECT_EQ(c.screen->getY(), c.onBottomEdge ? ch - c.screen->getHeight()
                                                       : (ch - c.screen->getHeight()) / 2);
        };
        expectPlaced(800, 600);
        // Shrunk below the dialog's own size, then grown again.
        for (auto [cw, ch] : {std::pair{400, 300}, std::pair{1280, 1024}}) {
            m_canvas->setSize(cw, ch);
            c.centre();
            expectPlaced(cw, ch);
        }
        c.screen->show(false);
        EXPECT_FALSE(c.screen->visible());
    }
}

TEST_F(Notices, DialogsBuildHiddenButTheRestartDialog) {
    TRelease<RestartDialog> restart(new RestartDialog(m_canvas, m_images, m_ints));
    TRelease<ExitDialog> exit(new ExitDialog(m_canvas, m_images, m_ints));
    TRelease<InfoDialog> info(new InfoDialog(m_canvas, m_images, m_ints));
    TRelease<CompletedDialog> completed(new CompletedDialog(m_canvas, m_images, m_ints));
    TRelease<SavingNotice> saving(new SavingNotice(m_canvas, m_images, m_ints));
    // The canvas hides the restart dialog itself.
    EXPECT_TRUE(restart->visible());
    EXPECT_FALSE(exit->visible());
    EXPECT_FALSE(info->visible());
    EXPECT_FALSE(completed->visible());
    EXPECT_FALSE(saving->visible());
    EXPECT_EQ(saving->progress(), -1);
    for (sprite::FancyContainer* screen :
         {static_cast<sprite::FancyContainer*>(restart), static_cast<sprite::FancyContainer*>(exit),
          static_cast<sprite::FancyContainer*>(info),
          static_cast<sprite::FancyContainer*>(completed),
          static_cast<sprite::FancyContainer*>(saving)}) {
        auto* background = static_cast<sprite::Sprite*>(screen->elementAt(0));
        EXPECT_EQ(screen->getWidth(), background->getWidth());
        EXPECT_EQ(screen->getHeight(), background->getHeight());
    }
    EXPECT_TRUE(restart->typeof("restartdialog"));
    EXPECT_TRUE(exit->typeof("ExitDialog"));
    EXPECT_TRUE(info->typeof("INFODIALOG"));
    EXPECT_TRUE(completed->typeof("CompletedDialog"));
    EXPECT_TRUE(saving->typeof("SavingNotice"));
    EXPECT_TRUE(saving->typeof("FancyContainer"));
    EXPECT_FALSE(exit->typeof("InfoDialog"));
}

TEST_F(Notices, ShowingAgainClearsAHoverLeftOnTheButtons) {
    TRelease<ExitDialog> exit(new ExitDialog(m_canvas, m_images, m_ints));
    exit->show(true);
    ButtonSprite* cancel = exit->cancelButton();
    EXPECT_TRUE(m_canvas->move(*exit, middleX(*exit, *cancel), middleY(*exit, *cancel)));
    EXPECT_EQ(cancel->getFrame(), 1) << "hover cell";
    EXPECT_EQ(m_canvas->down(*exit, middleX(*exit, *cancel), middleY(*exit, *cancel)),
              ExitDialog::kCancel);
    exit->show(false);
    exit->show(true);
    EXPECT_EQ(cancel->getFrame(), 0) << "normal cell";
    // Away from every button the pointer is over nothing.
    EXPECT_FALSE(m_canvas->move(*exit, exit->getX() + 1, exit->getY() + 1));
}

// The desktop-picture button needs its image (97 or more) and the puzzle's
// permission; without either, only the close button answers.
TEST_F(Notices, CompletionScreenOffersTheDesktopPictureOnlyWhereAllowed) {
    struct Case {
        int images;
        bool allowed;
        bool offered;
    };
    const Case cases[] = {
        {97, true, true}, {97, false, false}, {96, true, false}, {96, false, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE("images " + std::to_string(c.images) + (c.allowed ? " allowed" : " refused"));
        m_images.setSize(c.images);
        TRelease<TestCompletedDialog> completed(
            new TestCompletedDialog(m_canvas, m_images, m_ints));
        completed->allowed = c.allowed;
        completed->show(true);
        EXPECT_EQ(completed->desktopButton() != nullptr, c.images >= 97);
        ButtonSprite* close = completed->closeButton();
        const int closeX = c.allowed ? m_ints[163] : m_ints[137];
        const int closeY = c.allowed ? m_ints[164] : m_ints[138];
        EXPECT_EQ(close->getX(), m_ints[135] + closeX);
        EXPECT_EQ(close->getY(), m_ints[136] + closeY);
        EXPECT_EQ(
            m_canvas->down(*completed, middleX(*completed, *close), middleY(*completed, *close)),
            CompletedDialog::kClose);

        // Where the desktop button stands when it is offered.
        const int x = completed->getX() + m_ints[135] + m_ints[165] + 100;
        const int y = completed->getY() + m_ints[136] + m_ints[166] + 20;
        const int before = m_canvas->clicks;
        EXPECT_EQ(m_canvas->down(*completed, x, y),
                  c.offered ? CompletedDialog::kDesktopPicture : 0);
        EXPECT_EQ(m_canvas->clicks, before + (c.offered ? 1 : 0));
        if (ButtonSprite* desktop = completed->desktopButton()) {
            EXPECT_EQ(desktop->visible(), c.offered);
            EXPECT_EQ(desktop->enabled(), c.offered);
        }
    }
}

TEST_F(Notices, CompletionScreenAsksTheCanvasAndShortListsReadNoFurther) {
    // The test canvas never allows the desktop picture: no puzzle file set
    // the permission.
    TRelease<CompletedDialog> completed(new CompletedDialog(m_canvas, m_images, m_ints));
    completed->show(true);
    ASSERT_NE(completed->desktopButton(), nullptr);
    EXPECT_FALSE(completed->desktopButton()->visible());

    // An integer list that ends before the places beside the desktop button.
    m_ints.setSize(164);
    TRelease<TestCompletedDialog> shortList(new TestCompletedDialog(m_canvas, m_images, m_ints));
    shortList->allowed = true;
    shortList->show(true);
    EXPECT_EQ(shortList->desktopButton()->getX(), m_ints[135]);
    EXPECT_EQ(shortList->desktopButton()->getY(), m_ints[136]);
}

TEST_F(Notices, CompletionAnimationsRunOnceShown) {
    TRelease<CompletedDialog> completed(new CompletedDialog(m_canvas, m_images, m_ints));
    completed->show(true);
    util::RectangleNM rect;
    util::Region region;
    std::vector<int> frames;
    for (int t = 0; t < 8; ++t) {
        completed->nextFrame(t, rect, region);
        frames.push_back(completed->animationA()->getFrame());
    }
    // One cell every second frame.
    EXPECT_EQ(frames.back() - frames.front(), 3);
    EXPECT_EQ(completed->animationB()->getFrame(), frames.back());
}

TEST_F(Notices, InfoPanelShowsOutsideTextLiterally) {
    TRelease<InfoDialog> info(new InfoDialog(m_canvas, m_images, m_ints));
    EXPECT_EQ(std::string(InfoDialog::literal("a`b\rc\nd``").c_str()), "a``b c d````");
    // As the canvas composes it: framing markup of its own around a puzzle
    // name that carries a command, a carriage return and a line break.
    info->setText(lang::String("`b") + InfoDialog::literal("Tom`s`l\rBay\n"));
    sprite::RichTTYSprite* text = info->textArea();
    const std::string expected = "Tom`s`l Bay ";
    for (int x = 0; x < static_cast<int>(expected.size()); ++x) {
        SCOPED_TRACE(x);
        EXPECT_EQ(text->getChar(x, 0), expected[x]);
        EXPECT_NE(text->getInt(x, 0) & sprite::RichTTYSprite::kBold, 0) << "framing markup acts";
    }
    EXPECT_EQ(text->getChar(0, 1), 0) << "one line only";

    // A new text replaces the old one.
    info->setText("Next");
    EXPECT_EQ(text->getChar(0, 0), 'N');
    EXPECT_EQ(text->getChar(4, 0), 0);
}

TEST_F(Notices, SavingNoticeStepsFiveAtATimeAndEndsPastOneHundred) {
    TRelease<TestSavingNotice> notice(new TestSavingNotice(m_canvas, m_images, m_ints));
    sprite::Sprite* bar = notice->bar();
    const int barWidth = bar->getWidth();
    util::RectangleNM rect;
    util::Region region;
    auto step = [&] { return notice->nextFrame(0, rect, region); };

    notice->percent = 101;
    notice->start();
    EXPECT_TRUE(notice->visible());
    EXPECT_EQ(notice->getX(), (800 - notice->getWidth()) / 2);
    for (int n = 1; n <= 20; ++n) {
        SCOPED_TRACE(n);
        ASSERT_TRUE(step());
        EXPECT_EQ(notice->progress(), 5 * n);
        EXPECT_TRUE(notice->visible());
        EXPECT_TRUE(bar->visible());
        TRelease<util::RectangleNM> clip(bar->getClip());
        ASSERT_NE(clip, nullptr);
        EXPECT_EQ(clip->width, barWidth * 5 * n / 100);
        EXPECT_EQ(clip->x, bar->getX());
    }
    EXPECT_EQ(notice->ends, 0);
    EXPECT_TRUE(step()) << "the 21st step ends it";
    EXPECT_EQ(notice->ends, 1);
    EXPECT_EQ(notice->progress(), -1);
    EXPECT_FALSE(notice->visible());
    // Idle and hidden: no further step, no second end.
    EXPECT_FALSE(step());
    EXPECT_EQ(notice->ends, 1);
}

TEST_F(Notices, SavingNoticeFollowsTheCanvasAndNeverRunsAhead) {
    TRelease<TestSavingNotice> notice(new TestSavingNotice(m_canvas, m_images, m_ints));
    util::RectangleNM rect;
    util::Region region;
    auto step = [&] { return notice->nextFrame(0, rect, region); };

    // Not started: idle, nothing happens whatever the canvas says.
    notice->percent = 101;
    EXPECT_FALSE(step());
    EXPECT_EQ(notice->ends, 0);

    // A canvas at 100 keeps the notice up for good.
    notice->percent = 100;
    notice->start();
    for (int n = 0; n < 50; ++n)
        step();
    EXPECT_EQ(notice->progress(), 100);
    EXPECT_TRUE(notice->visible());
    EXPECT_EQ(notice->ends, 0);

    // A bar at 97 with the canvas at 101 ends without showing 100.
    notice->start();
    notice->percent = 97;
    std::vector<int> shown;
    for (int n = 0; n < 25; ++n) {
        step();
        shown.push_back(notice->progress());
    }
    EXPECT_EQ(shown.back(), 97);
    notice->percent = 101;
    EXPECT_TRUE(step());
    EXPECT_EQ(notice->progress(), -1);
    EXPECT_EQ(notice->ends, 1);

    // Hidden by someone else while saving: no step, the progress stays.
    notice->percent = 50;
    notice->start();
    step();
    notice->show(false);
    EXPECT_FALSE(step());
    EXPECT_EQ(notice->progress(), 5);

    // A canvas below 0 leaves the bar empty but the notice working, so that
    // the end still comes.
    notice->percent = -1;
    notice->start();
    for (int n = 0; n < 3; ++n)
        EXPECT_TRUE(step());
    EXPECT_EQ(notice->progress(), 0);
    notice->percent = 101;
    for (int n = 0; n < 21; ++n)
        step();
    EXPECT_EQ(notice->ends, 2);
}

} // namespace
