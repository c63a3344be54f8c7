// SPDX-License-Identifier: MIT
// The program from a cut to the finished puzzle: every piece dropped a few
// pixels beside its neighbours joins, the last join completes the puzzle,
// the completion screen offers the desktop picture where the puzzle allows
// it, and the gallery shows the puzzle as done.
#include "GameDriver.h"

#include "jigsaw/screens/CompletedDialog.h"
#include "jigsaw/screens/OptionsDialog.h"

#include <gtest/gtest.h>

namespace game_test {
namespace {

using jigsaw::JigsawCanvas;
using jigsaw::PieceSprite;

struct Finish {
    const char* name;
    bool desktopPicture;
};

class CompletionRun : public testing::TestWithParam<Finish> {};

TEST_P(CompletionRun, EveryPieceJoinsAndThePuzzleCompletes) {
    const Finish finish = GetParam();
    Surroundings place;
    place.addPuzzle("Animals", "cat.jig", "Cat", finish.desktopPicture);

    const int code = runAsProgram([&] {
        place.enter();
        Checks check;
        Game game;
        if (!check.that(game.frame && game.ready(), "the gallery comes up")) return 1;
        JigsawCanvas* canvas = game.canvas();
        if (!check.that(game.startPuzzle(0, false), "play begins")) return 1;
        check.that(PieceSprite::getRows() * PieceSprite::getCols() == 6, "a 2 x 3 puzzle");
        check.that(game.assemble() == 0, "every piece joins its neighbours");
        check.that(game.pumpUntil([&] { return canvas->state() == JigsawCanvas::StateCompleted; }),
                   "the last join completes the puzzle");
        auto* done =
            static_cast<jigsaw::CompletedDialog*>(canvas->layer(JigsawCanvas::LayerCompleted));
        check.that(done->visible(), "the completion screen shows");
        check.that(canvas->completionPicture()->visible(), "the finished picture fades in");
        sprite::ButtonSprite* desktop = done->desktopButton();
        check.that(desktop && desktop->visible() == finish.desktopPicture,
                   "the desktop button shows exactly when the puzzle allows it");
        if (finish.desktopPicture) {
            game.clickOn(done, desktop);
            const fs::path kept = place.pictures / "Pelmaroo.jpeg";
            check.that(game.pumpUntil([&] { return fs::exists(kept); }), "the picture is written");
            check.that(game.pumpUntil([&] {
                return place.launched().find(kept.string()) != std::string::npos;
            }),
                       "the desktop is asked to show it: " + place.launched());
        } else {
            // A press where the hidden button would be does nothing.
            const std::string before = place.launched();
            if (desktop) {
                auto [x, y] = Game::at(done, desktop);
                game.click(x, y);
            }
            check.that(place.launched() == before, "no desktop request without permission");
        }
        game.clickOn(done, done->closeButton());
        check.that(!done->visible(), "the completion screen closes");

        // Back to the gallery: the puzzle is marked done.
        game.menuItem(5);
        check.that(game.pumpUntil([&] { return canvas->gallery()->visible(); }),
                   "the gallery comes back");
        jigsaw::ThumbnailSprite* cat = canvas->gallery()->getThumbnail(0);
        check.that(cat && cat->getState() == 15, "the thumbnail shows the done badge");
        return check.failures + game.quit();
    });
    EXPECT_EQ(code, 0);
    EXPECT_NE(readFile(place.preferences()).find("Animals:cat.jig"), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(Desktop, CompletionRun,
                         testing::Values(Finish{"WithDesktopPicture", true},
                                         Finish{"WithoutDesktopPicture", false}),
                         [](const testing::TestParamInfo<Finish>& info) {
                             return info.param.name;
                         });

} // namespace
} // namespace game_test
