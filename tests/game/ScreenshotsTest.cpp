// SPDX-License-Identifier: MIT
// Every screen of the game, as a picture for people to look at: one run of
// the program per window size walks from the splash through the gallery, a
// puzzle in play with each of its gadgets, a finished puzzle and the quit
// screen, writing <size>/<screen>.png into the folder PELMAROO_SCREENSHOTS
// names (`make screenshots`). Without that folder the test is skipped, so
// that a run of every game test does not spend its time here.
#include "GameDriver.h"

#include "jigsaw/screens/CompletedDialog.h"
#include "jigsaw/screens/ExitDialog.h"
#include "jigsaw/screens/GameTips.h"
#include "jigsaw/screens/InfoDialog.h"
#include "jigsaw/screens/OptionsDialog.h"
#include "jigsaw/screens/SavingNotice.h"
#include "lang/Lock.h"

#include <gtest/gtest.h>

namespace game_test {
namespace {

using jigsaw::JigsawCanvas;

// The banner's tip with the longest text, bold words and all.
constexpr int kLongestTip = 50003;

const char* const kScreens[] = {"loading", "information", "start",   "picture",
                                "menu",    "magnifier",   "tips",    "options",
                                "saving",  "completed",   "gallery", "quit"};

struct WindowSize {
    int width;
    int height;
    const char* name;
};

// Whether every thumbnail the gallery shows has its picture.
bool thumbnailsShown(jigsaw::GallerySprite& gallery) {
    for (int i = 0; i < gallery.getThumbnailCount(); ++i) {
        jigsaw::ThumbnailSprite* t = gallery.getThumbnail(i);
        if (t && t->visible() && !t->isImageLoaded()) return false;
    }
    return true;
}

// The middle of a piece that nothing covers there, or the table's middle.
std::pair<int, int> uncoveredPieceMiddle(JigsawCanvas& canvas) {
    for (int i = 0; i < canvas.pieces().size(); ++i) {
        auto* piece = static_cast<jigsaw::PieceSprite*>(canvas.pieces().elementAt(i));
        const int x = piece->getCenterX();
        const int y = piece->getCenterY();
        if (Game::pieceAt(canvas, x, y) == piece) return {x, y};
    }
    return {canvas.getSize().width / 2, canvas.getSize().height / 2};
}

// One run of the program at a window size, writing its pictures into dir.
void everyScreen(const WindowSize& size, const fs::path& dir) {
    fs::remove_all(dir);

    // The build's own puzzles, as a player finds them.
    Surroundings place;
    for (const fs::directory_entry& e :
         fs::directory_iterator(fs::path(buildResources()) / "Puzzles"))
        fs::create_directory_symlink(e.path(), place.resources / "Puzzles" / e.path().filename());

    const int code = runAsProgram([&] {
        place.enter();
        Checks check;
        // A screen just large enough for a window of the wanted size (the
        // frame leaves 4 pixels of air on a screen it fills, and there is no
        // window manager to add a border), so that the window opens at it and
        // the splash is composed for it from the start; the pulsing overlay
        // is at its fullest about 1.2 s in.
        static platform::Window::Size screenSize;
        screenSize = platform::Window::Size{size.width, size.height};
        platform::Window::setScreenBoundsSource([] {
            return platform::Box{0, 0, screenSize.width + 4, screenSize.height + 4};
        });
        std::vector<SplashStep> splash;
        const platform::Window::Size wanted{size.width, size.height};
        splash.push_back({1.2, [&](platform::Window& w) {
                              check.that(w.size() == wanted, "the splash has the window's size");
                              check.that(writePng(w, dir / "loading.png"),
                                         "the loading screen is written");
                          }});
        Game game(std::move(splash));
        if (!check.that(game.frame != nullptr, "the game opens")) return 1;
        check.that(game.splashStepsLeft == 0, "the splash lasts long enough for its pictures");
        if (!check.that(game.ready(), "the gallery comes up")) return 1;
        JigsawCanvas* canvas = game.canvas();
        jigsaw::GallerySprite* gallery = canvas->gallery();
        check.that(game.resizeWindow(size.width, size.height), "the window has its size");
        check.that(game.pumpUntil([&] { return thumbnailsShown(*gallery); }),
                   "the thumbnails are decoded");

        // The information panel of the first puzzle.
        jigsaw::ThumbnailSprite* first = gallery->getThumbnail(0);
        if (!check.that(first != nullptr, "the gallery lists puzzles")) return 1;
        game.clickOn(first, first->infoButton());
        auto* info = static_cast<jigsaw::InfoDialog*>(canvas->layer(JigsawCanvas::LayerInfo));
        check.that(info->visible(), "the information panel shows");
        game.screenshot(dir, "information");
        game.clickOn(info, info->closeButton());

        // The start dialog of the second puzzle, with the cut preview, as it
        // opens; then play with the fewest pieces.
        jigsaw::ThumbnailSprite* second = gallery->getThumbnail(1);
        game.clickThumbnail(second);
        auto* start =
            static_cast<jigsaw::StartDialog*>(canvas->layer(JigsawCanvas::LayerStartDialog));
        if (!check.that(start->visible(), "the start dialog shows")) return 1;
        check.that(game.startDialogAtRest(start), "it comes to rest");
        check.that(canvas->layerShown(JigsawCanvas::LayerPreview), "the cut preview shows");
        game.screenshot(dir, "start");
        auto [kx, ky] = Game::at(start, start->knob());
        game.drag(kx, ky, 1, ky);
        game.clickOn(start, start->startButton());
        if (!check.that(
                game.pumpUntil([&] { return canvas->state() == JigsawCanvas::StatePlaying; }),
                "play begins"))
            return 1;
        game.piecesAtRest();
        check.that(canvas->referencePicture()->visible(),
                   "the reference picture shows at the start");
        game.screenshot(dir, "picture");

        jigsaw::MenuSprite* menu = canvas->menu();
        game.clickOn(menu, menu->tab());
        game.pumpUntil([&] { return menu->isExpanded() && menu->glideFrames() == 0; }, 5);
        check.that(menu->isExpanded(), "the menu opens");
        game.screenshot(dir, "menu");
        game.clickOn(menu, menu->tab());
        game.pumpUntil([&] { return menu->glideFrames() == 0; }, 5);
        check.that(!menu->isExpanded(), "the menu closes");

        // The magnifier while shift and the button are held over the middle
        // of a piece.
        auto [mx, my] = uncoveredPieceMiddle(*canvas);
        SDL_SetModState(KMOD_LSHIFT);
        game.move(mx, my);
        game.button(SDL_MOUSEBUTTONDOWN, mx, my);
        game.settle();
        check.that(canvas->layerShown(JigsawCanvas::LayerMagnifier),
                   "shift and a press show the magnifier");
        game.screenshot(dir, "magnifier");
        game.button(SDL_MOUSEBUTTONUP, mx, my);
        game.settle();
        SDL_SetModState(KMOD_NONE);
        check.that(!canvas->layerShown(JigsawCanvas::LayerMagnifier), "letting go hides it");

        // The tips banner, asked for the longest tip.
        jigsaw::GameTips* tips = canvas->getGameTips();
        {
            lang::Lock hold(*canvas, lang::Lock::NoRef);
            tips->SetCurrTip(kLongestTip, true);
        }
        check.that(game.pumpUntil(
                       [&] {
                           lang::Lock hold(*canvas, lang::Lock::NoRef);
                           return tips->expanded() && tips->slideSteps() == 0;
                       },
                       10),
                   "the tip slides up");
        game.screenshot(dir, "tips");

        game.menuItem(1);
        auto* options =
            static_cast<jigsaw::OptionsDialog*>(canvas->layer(JigsawCanvas::LayerOptions));
        check.that(options->visible(), "the options screen shows");
        game.screenshot(dir, "options");
        game.clickOn(options, options->closeButton());
        check.that(!options->visible(), "the options screen closes");

        // The saving notice half way, its bar following the save.
        auto* saving = static_cast<jigsaw::SavingNotice*>(canvas->layer(JigsawCanvas::LayerSaving));
        game.menuItem(2);
        check.that(
            game.pumpUntil([&] { return saving->visible() && saving->progress() >= 40; }, 10),
            "the saving notice shows");
        game.pump(0.05);
        check.that(writePng(*game.window(), dir / "saving.png"), "the saving notice is written");
        check.that(game.pumpUntil([&] {
            return !saving->visible() && canvas->state() == JigsawCanvas::StatePlaying;
        }),
                   "the notice goes once saved");

        // Back to the gallery, leaving the second puzzle half done, and the
        // first one finished.
        game.menuItem(5);
        check.that(game.pumpUntil([&] { return gallery->visible(); }), "back in the gallery");
        if (!check.that(game.startPuzzle(0, false), "the first puzzle starts")) return 1;
        check.that(game.assemble() == 0, "every piece joins");
        check.that(
            game.pumpUntil([&] { return canvas->state() == JigsawCanvas::StateCompleted; }, 5),
            "the puzzle completes");
        auto* done =
            static_cast<jigsaw::CompletedDialog*>(canvas->layer(JigsawCanvas::LayerCompleted));
        check.that(done->visible(), "the completion screen shows");
        // The finished picture fades in.
        game.pump(2.0);
        game.screenshot(dir, "completed");
        game.clickOn(done, done->closeButton());
        game.menuItem(5);
        check.that(game.pumpUntil([&] { return gallery->visible() && thumbnailsShown(*gallery); }),
                   "back in the gallery");
        check.that(gallery->getThumbnail(0)->getState() == 15 &&
                       gallery->getThumbnail(1)->getState() == 1,
                   "one puzzle done, one in progress");
        game.screenshot(dir, "gallery");

        auto [qx, qy] = Game::at(gallery, gallery->getButton(jigsaw::GallerySprite::Button::Quit));
        game.move(qx, qy);
        game.click(qx, qy);
        auto* quit = static_cast<jigsaw::ExitDialog*>(canvas->layer(JigsawCanvas::LayerExit));
        check.that(quit->visible(), "the quit screen shows");
        game.screenshot(dir, "quit");
        game.clickOn(quit, quit->saveQuitButton());
        platform::EventLoop::run();
        return check.failures + game.frame->exitCode();
    });
    EXPECT_EQ(code, 0);
    for (const char* screen : kScreens) {
        SCOPED_TRACE(screen);
        EXPECT_TRUE(fs::exists(dir / (std::string(screen) + ".png")));
    }
}

TEST(Screenshots, EveryScreenAtEachSize) {
    const char* folder = std::getenv("PELMAROO_SCREENSHOTS");
    if (!folder || !*folder)
        GTEST_SKIP() << "PELMAROO_SCREENSHOTS names no folder for the pictures";
    for (const WindowSize& size :
         {WindowSize{1024, 768, "1024x768"}, WindowSize{640, 480, "640x480"}}) {
        SCOPED_TRACE(size.name);
        everyScreen(size, fs::absolute(fs::path(folder) / size.name));
    }
}

} // namespace
} // namespace game_test
