// SPDX-License-Identifier: MIT
// The program in play: a puzzle chosen in the gallery, cut after the start
// dialog, and its pieces carried, turned, scattered and paused.
#include "GameDriver.h"

#include "jigsaw/PieceSprite.h"
#include "jigsaw/screens/BackgroundSprite.h"
#include "jigsaw/screens/GallerySprite.h"
#include "jigsaw/screens/OptionsDialog.h"
#include "jigsaw/screens/StartDialog.h"
#include "jigsaw/screens/ThumbnailSprite.h"
#include "sprite/ButtonSprite.h"
#include "sprite/NumberSprite.h"
#include "sprite/User.h"
#include "util/Vector.h"

#include <gtest/gtest.h>

namespace game_test {
namespace {

using jigsaw::JigsawCanvas;
using jigsaw::PieceSprite;

// The piece lying on top of all the others, whose middle nothing covers.
PieceSprite* topPiece(JigsawCanvas& canvas) {
    // Walks the table's children from the last index down, so the piece stacked highest is tried
    // first; children that are null or are not pieces are skipped before the cast.
    jigsaw::BackgroundSprite* table = canvas.table();
    for (int i = table->getChildCount() - 1; i >= 0; --i) {
        sprite::SpriteBase* child = table->elementAt(i);
        if (child && child->typeof(PieceSprite::type())) {
            auto* piece = static_cast<PieceSprite*>(child);
            // The first piece found whose middle is not covered wins, even if a piece above it
            // covers some other part of it.
            if (!canvas.isPieceUnderSomething(*piece)) return piece;
        }
    }
    // Reached when every piece is covered or none lies on the table; callers use the result
    // without a null check.
    return nullptr;
}

// A point of the piece that shows the picture: its grid cell's middle.
std::pair<int, int> grip(PieceSprite& piece) {
    return {piece.getCenterX(), piece.getCenterY()};
}

// Goes from the gallery through the start dialog to play, then carries, scatters, pauses and
// changes options. Steps that later ones cannot do without return early, with 1 before play starts
// and with the failure count after.
TEST(PlayRun, CutsCarriesTurnsScattersAndPauses) {
    Surroundings place;
    place.addPuzzle("Animals", "cat.jig", "Cat");

    const int code = runAsProgram([&] {
        place.enter();
        Checks check;
        Game game;
        // check.that gives back its condition, so a missing frame or gallery ends the run here.
        if (!check.that(game.frame && game.ready(), "the gallery comes up")) return 1;
        JigsawCanvas* canvas = game.canvas();
        jigsaw::GallerySprite* gallery = canvas->gallery();
        jigsaw::ThumbnailSprite* cat = gallery->getThumbnail(0);
        game.clickThumbnail(cat);
        auto* start =
            static_cast<jigsaw::StartDialog*>(canvas->layer(JigsawCanvas::LayerStartDialog));
        if (!check.that(game.pumpUntil([&] { return start->visible(); }), "the start dialog shows"))
            return 1;
        check.that(canvas->layer(JigsawCanvas::LayerPreview) != nullptr, "the cut preview shows");
        check.that(game.startDialogAtRest(start), "it comes to rest");
        // Rotation on, and few pieces: the knob at the track's left end.
        auto [rotX, rotY] = Game::at(start, start->rotationButton());
        game.click(rotX, rotY);
        check.that(PieceSprite::getRotationAllowed(), "rotation is allowed");
        const util::RectangleNM* knob = start->knob()->getBounding();
        // The knob's bounds are relative to the dialog, so the dialog's position is added; the
        // drag ends 400 pixels left of the knob's left edge, past the track's left end whatever
        // its length.
        game.drag(start->getX() + knob->x + knob->width / 2,
                  start->getY() + knob->y + knob->height / 2, start->getX() + knob->x - 400,
                  start->getY() + knob->y + knob->height / 2);
        // Rows and columns are static and read before the cut, so they give the count the cut
        // should make.
        const int rows = PieceSprite::getRows();
        const int cols = PieceSprite::getCols();
        check.that(rows * cols <= 12,
                   "the knob at the left gives few pieces: " + std::to_string(rows * cols));
        auto [startX, startY] = Game::at(start, start->startButton());
        game.click(startX, startY);
        // Cutting takes frames, so frames are pumped until the canvas reports play.
        if (!check.that(
                game.pumpUntil([&] { return canvas->state() == JigsawCanvas::StatePlaying; }),
                "the puzzle is cut and play starts"))
            return 1;
        check.that(canvas->pieces().size() == rows * cols, "every piece is on the table");
        check.that(!start->visible() && !gallery->visible(), "the dialogs are gone");

        // A piece dragged 200 pixels lands 200 pixels away, raised while
        // carried and lowered after.
        game.settle();
        PieceSprite* piece = topPiece(*canvas);
        auto [px, py] = grip(*piece);
        const int x0 = piece->getX();
        const int y0 = piece->getY();
        // Picks the direction that keeps the move on the canvas: on a 1024-wide canvas, px 300
        // gives toX 500 and px 700 gives toX 500.
        const int toX = px < canvas->getSize().width / 2 ? px + 200 : px - 200;
        game.move(px, py);
        game.button(SDL_MOUSEBUTTONDOWN, px, py);
        game.settle();
        check.that(canvas->state() == JigsawCanvas::StateDragging && piece->hasShadow(),
                   "the piece is picked up");
        // Eight steps of an eighth each: px 300 to toX 500 visits 325, 350 … 500, and i = 8 lands
        // exactly on toX.
        for (int i = 1; i <= 8; ++i)
            game.move(px + (toX - px) * i / 8, py, true);
        game.settle();
        // The space bar turns the carried group a quarter turn.
        const int turnedFrom = piece->getRotation();
        game.key(SDLK_SPACE, SDL_SCANCODE_SPACE, " ");
        // A quarter turn modulo 360: a piece at 270 goes to 0, and three more turns make a full
        // 360.
        check.that(piece->getRotation() == (turnedFrom + 90) % 360,
                   "space turns the carried piece");
        for (int i = 0; i < 3; ++i)
            game.key(SDLK_SPACE, SDL_SCANCODE_SPACE, " ");
        check.that(piece->getRotation() == turnedFrom, "four turns bring it back");
        // The pointer only moved sideways, so the piece should shift by toX - px alone: x0 280, px
        // 300, toX 500 gives x 480 and y unchanged.
        game.button(SDL_MOUSEBUTTONUP, toX, py);
        game.settle();
        check.that(canvas->state() == JigsawCanvas::StatePlaying, "the piece is dropped");
        check.that(!piece->hasShadow(), "no shadow once dropped");
        check.that(piece->getX() == x0 + (toX - px) && piece->getY() == y0,
                   "it lies where it was carried: " + std::to_string(piece->getX() - x0));

        // X scatters the loose pieces.
        std::vector<std::pair<int, int>> before;
        for (int i = 0; i < canvas->pieces().size(); ++i) {
            auto* p = static_cast<PieceSprite*>(canvas->pieces().elementAt(i));
            // Destinations rather than current places are recorded, since the comparison follows
            // the key with no frames pumped.
            before.emplace_back(p->getDestinationX(), p->getDestinationY());
        }
        game.key(SDLK_x, SDL_SCANCODE_X, "x");
        int moved = 0;
        for (int i = 0; i < canvas->pieces().size(); ++i) {
            auto* p = static_cast<PieceSprite*>(canvas->pieces().elementAt(i));
            // The comparison yields 0 or 1, so moved counts the pieces whose destination changed.
            moved += before[static_cast<size_t>(i)] !=
                     std::make_pair(p->getDestinationX(), p->getDestinationY());
        }
        check.that(moved > 0, "X scatters the pieces");

        // Pause hides the pieces and stops the clock.
        game.pump(1.2);
        sprite::ButtonSprite* pause = canvas->pauseButton();
        const util::RectangleNM* b = pause->getBounding();
        // The pause button's bounds are taken as canvas coordinates directly, without the offset
        // added for dialog parts.
        const int pauseX = b->x + b->width / 2;
        const int pauseY = b->y + b->height / 2;
        game.move(pauseX, pauseY);
        game.click(pauseX, pauseY);
        check.that(canvas->state() == JigsawCanvas::StatePaused, "the pause button pauses");
        check.that(!piece->visible(), "the pieces are hidden while paused");
        const int pausedAt = canvas->elapsed();
        game.pump(1.5);
        // 1.5 seconds of frames must leave the elapsed value exactly as it was at the pause.
        check.that(canvas->elapsed() == pausedAt, "the clock stands still while paused");
        // Any click on the middle of the canvas is expected to end the pause.
        game.click(canvas->getSize().width / 2, canvas->getSize().height / 2);
        check.that(canvas->state() == JigsawCanvas::StatePlaying && piece->visible(),
                   "a click resumes");

        // Options: no pattern, colour 1, the volume's right end.
        game.menuItem(1);
        auto* options =
            static_cast<jigsaw::OptionsDialog*>(canvas->layer(JigsawCanvas::LayerOptions));
        // From here failures return check.failures, so checks that failed earlier still count;
        // quit is not called on these paths.
        if (!check.that(options->visible() && canvas->state() == JigsawCanvas::StateOptions,
                        "the options open"))
            return check.failures;
        // Scans every point of the dialog, row by row, for the first one whose answer equals
        // wanted, and gives it in screen coordinates; nullopt if none matches.
        auto squareAt = [&](auto answer, int wanted) -> std::optional<std::pair<int, int>> {
            for (int y = 0; y < options->getHeight(); ++y)
                for (int x = 0; x < options->getWidth(); ++x)
                    if (answer(x, y) == wanted)
                        return std::make_pair(options->getX() + x, options->getY() + y);
            return std::nullopt;
        };
        const auto pattern4 =
            squareAt([&](int x, int y) { return options->patternSquare(x, y); }, 4);
        const auto colour1 = squareAt([&](int x, int y) { return options->colorSquare(x, y); }, 1);
        if (!check.that(pattern4 && colour1, "the dialog shows pattern 4 and colour 1"))
            return check.failures;
        game.click(pattern4->first, pattern4->second);
        game.click(colour1->first, colour1->second);
        // The choices are read back from the user's stored options, the default 0 telling nothing
        // was stored.
        check.that(canvas->GetUser()->getIntOption("BACKGROUND", 0) == 1, "colour 1 is stored");
        check.that(canvas->GetUser()->getIntOption("BACKGROUNDPATTERN", 0) == 4,
                   "pattern 4 is stored");
        auto [knobX, knobY] = Game::at(options, options->knob());
        // Dragging 200 pixels past knobMin should store 0; the default -1 tells a missing value
        // from 0.
        game.drag(knobX, knobY, options->getX() + options->knobMin() - 200, knobY);
        check.that(canvas->GetUser()->getIntOption("VOLUMEFX", -1) == 0,
                   "the volume's left end stores 0");
        // The knob is located again, as the first drag moved it.
        std::tie(knobX, knobY) = Game::at(options, options->knob());
        game.drag(knobX, knobY, options->getX() + options->knobMax() + 200, knobY);
        check.that(canvas->GetUser()->getIntOption("VOLUMEFX", -1) == 255,
                   "the volume's right end stores 255");
        game.clickOn(options, options->closeButton());
        check.that(canvas->state() == JigsawCanvas::StatePlaying,
                   "closing the options goes back to play");
        // A corner of the table that no piece or gadget covers is black.
        game.settle();
        // Scans rows 200 to 399 and columns from 10 pixels inside the right edge toward the
        // middle, in steps of 7. The first point with no piece and nothing over it decides, and
        // only its low 24 bits must be zero; if no such point exists the result is false.
        const bool black = game.read([&] {
            const int w = canvas->getSize().width;
            for (int y = 200; y < 400; y += 7)
                for (int x = w - 10; x > w / 2; x -= 7)
                    if (!Game::pieceAt(*canvas, x, y) && !canvas->isLocationUnderSomething(x, y))
                        return (game.window()->pixels().row(y)[x] & 0xFFFFFFu) == 0;
            return false;
        });
        check.that(black, "the table is black");

        // Any failed check or a nonzero result from quit makes the code nonzero and fails the
        // test.
        return check.failures + game.quit();
    });
    EXPECT_EQ(code, 0);
}

// The quit key while the largest puzzle is being cut: the cut is called off
// and joined, and the program ends as it should.
TEST(PlayRun, QuittingDuringALargeCutEndsCleanly) {
    Surroundings place;
    place.addPuzzle("Animals", "cat.jig", "Cat");
    const int code = runAsProgram([&] {
        place.enter();
        Checks check;
        Game game;
        if (!check.that(game.frame && game.ready(), "the gallery comes up")) return 1;
        JigsawCanvas* canvas = game.canvas();
        jigsaw::ThumbnailSprite* cat = canvas->gallery()->getThumbnail(0);
        game.clickThumbnail(cat);
        auto* start = static_cast<jigsaw::StartDialog*>(canvas->layer(JigsawCanvas::LayerStartDialog));
        if (!check.that(game.pumpUntil([&] { return start->visible(); }), "the start dialog shows"))
            return 1;
        check.that(game.startDialogAtRest(start), "it comes to rest");
        auto [kx, ky] = Game::at(start, start->knob());
        // Dragging the knob to the canvas's last column carries it past the track's right end,
        // which should give at least 900 pieces.
        game.drag(kx, ky, canvas->getSize().width - 1, ky);
        const int pieces = PieceSprite::getRows() * PieceSprite::getCols();
        check.that(pieces >= 900, "the knob's right end gives the most pieces: " + std::to_string(pieces));
        auto [startX, startY] = Game::at(start, start->startButton());
        game.move(startX, startY);
        // Press and release are sent apart, not through click, and frames are pumped only until
        // the cut begins, so quit arrives while the cut is still running.
        game.button(SDL_MOUSEBUTTONDOWN, startX, startY);
        game.button(SDL_MOUSEBUTTONUP, startX, startY);
        game.pumpUntil([&] { return canvas->state() == JigsawCanvas::StateCutting; });
        // The run counts as clean only if quit returns 0 with the cut under way.
        return check.failures + game.quit();
    });
    EXPECT_EQ(code, 0);
}

} // namespace
} // namespace game_test
