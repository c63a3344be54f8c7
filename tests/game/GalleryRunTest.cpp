// SPDX-License-Identifier: MIT
// The program from its start to its end, on the gallery: the splash, the
// gallery of a puzzle folder made here, a tab, the information panel, a link
// and the quit screen's save-and-quit.
#include "GameDriver.h"

#include "jigsaw/screens/ExitDialog.h"
#include "jigsaw/screens/GallerySprite.h"
#include "jigsaw/screens/InfoDialog.h"
#include "jigsaw/screens/ThumbnailSprite.h"
#include "sprite/ButtonSprite.h"
#include "sprite/RichTTYSprite.h"
#include "sprite/User.h"

#include <gtest/gtest.h>

#include <chrono>

namespace game_test {
namespace {

using jigsaw::JigsawCanvas;

// The text of a rich-text sprite's stored lines, one after another.
std::string textOf(sprite::RichTTYSprite& text) {
    std::string all;
    for (int y = 0; text.getLine(y); ++y)
        for (int x = 0; text.getChar(x, y); ++x)
            all += text.getChar(x, y);
    return all;
}

// Where to press a button of a screen: the middle of its bounds, in the
// canvas's coordinates.
std::pair<int, int> at(sprite::Sprite* screen, sprite::Sprite* button) {
    const util::RectangleNM* b = button->getBounding();
    return {screen->getX() + b->x + b->width / 2, screen->getY() + b->y + b->height / 2};
}

TEST(GalleryRun, OpensOnTheGalleryAndQuitsWithoutSavingAnything) {
    Surroundings place;
    place.addPuzzle("Animals", "cat.jig", "Cat `l on a mat");
    place.addPuzzle("Animals", "dog.jig", "Dog");
    place.addPuzzle("Birds", "owl.jig", "Owl", false, "Patterns/honeycomb.jig");
    // One broken puzzle file among the good ones.
    writeFile(place.resources / "Puzzles" / "Animals" / "broken.jig",
              "JIGC this is not a puzzle file");

    const int code = runAsProgram([&] {
        place.enter();
        Checks check;
        const auto opening = std::chrono::steady_clock::now();
        Game game;
        const std::chrono::duration<double> opened = std::chrono::steady_clock::now() - opening;
        if (!check.that(game.frame != nullptr, "the game opens") ||
            !check.that(game.ready(), "the gallery comes up"))
            return 1;
        JigsawCanvas* canvas = game.canvas();
        // Two seconds of the clock, however few of its ticks a busy machine
        // lets through.
        check.that(opened.count() >= 1.99 && game.frame->ticks() >= 1,
                   "the splash stays up for two seconds: " + std::to_string(opened.count()) +
                       " s, " + std::to_string(game.frame->ticks()) + " ticks");
        check.that(game.pumpUntil([&] { return game.frame->loadingImage() == nullptr; }),
                   "the loading pictures are let go");
        check.that(canvas->layerShown(JigsawCanvas::LayerGallery), "the gallery is shown");
        jigsaw::GallerySprite* gallery = canvas->gallery();
        check.that(gallery->getCategoryCount() == 2, "two categories");
        check.that(gallery->getThumbnailCount() == 2, "the broken file is skipped");
        check.that(game.pumpUntil([&] {
            return gallery->getThumbnail(0)->isImageLoaded() &&
                   gallery->getThumbnail(1)->isImageLoaded();
        }),
                   "every thumbnail is decoded");

        // A tab changes the category and is remembered.
        auto [tabX, tabY] = at(gallery, gallery->getTab(1));
        game.click(tabX, tabY);
        check.that(gallery->getCurCategory() == 1, "the second tab selects the second category");
        check.that(canvas->GetUser()->getIntOption("category", 0) == 1, "the category is stored");
        game.click(at(gallery, gallery->getTab(0)).first, at(gallery, gallery->getTab(0)).second);

        // The information button of the first thumbnail (names sort: Cat
        // first) shows its name, backquote and all.
        jigsaw::ThumbnailSprite* cat = gallery->getThumbnail(0);
        const util::RectangleNM* info = cat->infoButton()->getBounding();
        const int infoX = cat->getX() + info->x + info->width / 2;
        const int infoY = cat->getY() + info->y + info->height / 2;
        game.move(infoX, infoY);
        game.click(infoX, infoY);
        auto* panel = static_cast<jigsaw::InfoDialog*>(canvas->layer(JigsawCanvas::LayerInfo));
        check.that(panel->visible(), "the information panel shows");
        const std::string text = textOf(*panel->textArea());
        check.that(text.find("Cat `l on a mat") != std::string::npos,
                   "the panel shows the name as it stands: " + text);
        game.screenshot(place.root / "shots", "information");
        auto [closeX, closeY] = at(panel, panel->closeButton());
        game.click(closeX, closeY);
        check.that(!panel->visible(), "the close button hides the panel");

        // A link opens its address in the browser.
        auto [linkX, linkY] = at(gallery, gallery->getButton(jigsaw::GallerySprite::Button::Link1));
        game.click(linkX, linkY);
        check.that(game.pumpUntil([&] {
            return place.launched().find("xdg-open https://") != std::string::npos;
        }),
                   "the link's address reaches the browser");

        // Quit, then save and quit: nothing was on the table.
        auto [quitX, quitY] = at(gallery, gallery->getButton(jigsaw::GallerySprite::Button::Quit));
        game.click(quitX, quitY);
        auto* quit = static_cast<jigsaw::ExitDialog*>(canvas->layer(JigsawCanvas::LayerExit));
        check.that(quit->visible(), "the quit screen shows");
        auto [saveX, saveY] = at(quit, quit->saveQuitButton());
        game.click(saveX, saveY);
        platform::EventLoop::run();
        const int exitCode = game.frame->exitCode();
        return check.failures + exitCode;
    });
    EXPECT_EQ(code, 0);
    const std::string prefs = readFile(place.preferences());
    EXPECT_EQ(storedInt(prefs, "NORMALEXIT", 0), 1) << prefs;
    EXPECT_EQ(prefs.find("Animals:"), std::string::npos) << "no saved puzzle was written";
}

TEST(GalleryRun, WithoutResourcesTheProgramSaysSoAndEndsWithOne) {
    Surroundings place;
    const int code = runAsProgram([&] {
        place.enter();
        setenv("PELMAROO_RESOURCES", (place.root / "nowhere").c_str(), 1);
        Game game;
        return game.frame ? 0 : game.startCode;
    });
    EXPECT_EQ(code, 1);
}

} // namespace
} // namespace game_test
