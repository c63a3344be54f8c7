// SPDX-License-Identifier: MIT
// Saving and resuming across two runs of the program: the second run finds
// the puzzle where the first left it, piece for piece, and finishes it.
#include "GameDriver.h"

#include "jigsaw/screens/CompletedDialog.h"
#include "jigsaw/screens/RestartDialog.h"
#include "sprite/User.h"

#include <gtest/gtest.h>

#include <csignal>

#include <fcntl.h>

namespace game_test {
namespace {

using jigsaw::JigsawCanvas;
using jigsaw::PieceSprite;

// What the table shows of a puzzle: every piece's cell, place, turn,
// group and outline, in stacking order from the lowest, and the time.
std::string tableOf(JigsawCanvas& canvas) {
    std::ostringstream out;
    jigsaw::BackgroundSprite* table = canvas.table();
    for (int i = 0; i < table->getChildCount(); ++i) {
        sprite::SpriteBase* child = table->elementAt(i);
        if (!child || !child->typeof(PieceSprite::type())) continue;
        auto* p = static_cast<PieceSprite*>(child);
        out << p->getRow() << ',' << p->getCol() << " at " << p->getDestinationX() << ','
            << p->getDestinationY() << " turned " << p->getRotation() << " group " << p->getGroup()
            << " outline";
        for (int k = 0; k < 4; ++k) {
            const jigsaw::Side& side = p->getSide(k);
            for (int j = 0; j < side.getBezierCount(); ++j)
                out << ' ' << side.getBezierPoints()[j].x << ':' << side.getBezierPoints()[j].y;
        }
        out << '\n';
    }
    return out.str();
}

TEST(SaveResumeRun, AHalfDonePuzzleIsResumedAsItWasLeftAndFinished) {
    Surroundings place;
    place.addPuzzle("Animals", "cat.jig", "Cat");
    place.addPuzzle("Animals", "dog.jig", "Dog", false, "Patterns/honeycomb.jig");
    const fs::path snapshot = place.root / "table.txt";

    // First run: the first puzzle finished, the second cut with rotation
    // and left half done.
    const int first = runAsProgram([&] {
        place.enter();
        Checks check;
        Game game;
        if (!check.that(game.frame && game.ready(), "the gallery comes up")) return 1;
        JigsawCanvas* canvas = game.canvas();
        check.that(game.resizeWindow(640, 480), "the window is 640 x 480");
        if (!check.that(game.startPuzzle(0, true, 12), "a 12-piece puzzle with rotation starts"))
            return 1;
        // The pieces are as large as the small table allows; a larger
        // table leaves room to put them together.
        check.that(game.resizeWindow(1024, 768), "the window is 1024 x 768 again");
        check.that(game.assemble() == 0, "every piece joins, turned as it must");
        check.that(game.pumpUntil([&] { return canvas->state() == JigsawCanvas::StateCompleted; }),
                   "the puzzle completes");
        auto* done =
            static_cast<jigsaw::CompletedDialog*>(canvas->layer(JigsawCanvas::LayerCompleted));
        check.that(done->visible(), "the completion screen shows");
        game.clickOn(done, done->closeButton());
        game.menuItem(5);
        check.that(game.pumpUntil([&] { return canvas->gallery()->visible(); }),
                   "back in the gallery when done");
        check.that(canvas->gallery()->getThumbnail(0)->getState() == 15,
                   "the first puzzle is done");

        check.that(game.resizeWindow(640, 480), "the window is 640 x 480 for the cut");
        if (!check.that(game.startPuzzle(1, true, 12), "the second puzzle starts")) return 1;
        check.that(game.resizeWindow(1024, 768), "and 1024 x 768 for play");
        check.that(game.assemble(5) == 0, "five pieces are put together");
        game.pump(1.2);
        // What the table holds as it is left.
        writeFile(snapshot,
                  tableOf(*canvas) + "elapsed " + std::to_string(canvas->elapsed()) + "\n");
        game.menuItem(5);
        check.that(game.pumpUntil([&] { return canvas->gallery()->visible(); }),
                   "back in the gallery");
        check.that(canvas->gallery()->getThumbnail(1)->getState() == 1,
                   "the second puzzle is in progress");
        return check.failures + game.quit();
    });
    ASSERT_EQ(first, 0);

    // Second run, in a window of the size the first one played in:
    // resumed exactly, the clock going on, and finished.
    const int second = runAsProgram([&] {
        place.enter();
        Checks check;
        Game game;
        if (!check.that(game.frame && game.ready(), "the gallery comes up")) return 1;
        JigsawCanvas* canvas = game.canvas();
        jigsaw::ThumbnailSprite* dog = canvas->gallery()->getThumbnail(1);
        check.that(dog->getState() == 1, "the in-progress badge");
        game.clickThumbnail(dog);
        auto* restart =
            static_cast<jigsaw::RestartDialog*>(canvas->layer(JigsawCanvas::LayerRestartDialog));
        if (!check.that(game.pumpUntil([&] { return restart->visible(); }), "resume is offered"))
            return 1;
        game.clickOn(restart, restart->resumeButton());
        if (!check.that(
                game.pumpUntil([&] { return canvas->state() == JigsawCanvas::StatePlaying; }),
                "resumed"))
            return 1;
        const std::string saved = readFile(snapshot);
        const std::string table = tableOf(*canvas);
        check.that(saved.compare(0, table.size(), table) == 0,
                   "the same table:\n" + table + "---\n" + saved);
        const int savedElapsed = std::atoi(saved.c_str() + saved.rfind("elapsed ") + 8);
        check.that(canvas->elapsed() >= savedElapsed, "the time goes on from where it stopped");
        check.that(game.assemble() == 0, "the rest joins");
        check.that(game.pumpUntil([&] { return canvas->state() == JigsawCanvas::StateCompleted; }),
                   "and the puzzle completes");
        return check.failures + game.quit();
    });
    EXPECT_EQ(second, 0);
}

TEST(SaveResumeRun, ADamagedRecordLeadsBackToTheGalleryAndIsKept) {
    Surroundings place;
    place.addPuzzle("Animals", "cat.jig", "Cat");
    const int code = runAsProgram([&] {
        place.enter();
        Checks check;
        Game game;
        if (!check.that(game.frame && game.ready(), "the gallery comes up")) return 1;
        JigsawCanvas* canvas = game.canvas();
        // A record that claims to be in progress and ends there.
        lang::ByteArray damaged(4);
        damaged[0] = 6;
        damaged[1] = 1;
        canvas->GetUser()->setLargeDataOption("Animals:cat.jig", damaged);
        canvas->gallery()->setCurCategory(0);
        jigsaw::ThumbnailSprite* cat = canvas->gallery()->getThumbnail(0);
        game.clickThumbnail(cat);
        auto* restart =
            static_cast<jigsaw::RestartDialog*>(canvas->layer(JigsawCanvas::LayerRestartDialog));
        check.that(game.pumpUntil([&] { return restart->visible(); }), "resume is offered");
        game.clickOn(restart, restart->resumeButton());
        check.that(game.pumpUntil(
                       [&] { return canvas->gallery()->visible() && !game.alerts.shown.empty(); }),
                   "back in the gallery, with a message");
        check.that(canvas->state() == JigsawCanvas::StateChooser, "the gallery's state");
        lang::ByteArray kept;
        check.that(canvas->GetUser()->getLargeDataOption("Animals:cat.jig", kept) &&
                       kept.length == 4,
                   "the record is kept as it was");
        check.that(canvas->pieces().size() == 0, "nothing is left on the table");
        return check.failures + game.quit();
    });
    EXPECT_EQ(code, 0);
}

// A save interrupted by the end of the process never loses the puzzle
// saved before it: the preferences file is replaced whole or not at all.
TEST(SaveResumeRun, KillingTheProgramWhileItSavesKeepsTheEarlierSave) {
    Surroundings place;
    place.addPuzzle("Animals", "cat.jig", "Cat");
    const int first = runAsProgram([&] {
        place.enter();
        Checks check;
        Game game;
        if (!check.that(game.frame && game.ready() && game.startPuzzle(0, false), "play begins"))
            return 1;
        game.menuItem(2);
        game.pump(1.0);
        return check.failures + game.quit();
    });
    ASSERT_EQ(first, 0);
    const std::string before = readFile(place.preferences());
    ASSERT_NE(before.find("Animals:cat.jig"), std::string::npos);
    for (int attempt = 0; attempt < 2; ++attempt) {
        SCOPED_TRACE(attempt);
        runAndKill(
            [&] {
                place.enter();
                Game game;
                if (!game.frame || !game.ready() || !game.startPuzzle(0, false)) return 1;
                // Saves as fast as it can until it is killed.
                for (;;)
                    game.canvas()->savePuzzle(false);
            },
            7.0 + 0.3 * attempt);
        const std::string after = readFile(place.preferences());
        EXPECT_NE(after.find("Animals:cat.jig"), std::string::npos);
        EXPECT_NE(after.find("</plist>"), std::string::npos) << "the file is whole";
    }
}

// A run of the program that goes on beside the test until told to quit:
// it signals `ready` once its gallery is up, and quits when a byte comes
// on `quit`. Answers its process id.
pid_t startIdleRun(const Surroundings& place, int ready, int quit) {
    std::fflush(nullptr);
    const pid_t child = ::fork();
    if (child != 0) return child;
    place.enter();
    Checks check;
    int code = 1;
    {
        Game game;
        const bool up = check.that(game.frame && game.ready(), "the first copy comes up");
        if (::write(ready, up ? "y" : "n", 1) == 1 && up) {
            ::fcntl(quit, F_SETFL, O_NONBLOCK);
            char byte = 0;
            check.that(Game::waitFor([&] { return ::read(quit, &byte, 1) == 1; }, 600),
                       "the first copy is told to quit");
            code = check.failures + game.quit();
        }
    }
    std::fflush(nullptr);
    std::exit(code);
}

// Two copies started on one configuration folder (a double click on a
// launcher is enough): the second ends at once, before it reads the
// preferences, and tells the player why; so no copy ever writes back a
// store that lacks what the other saved.
void expectSecondCopyEndsAtOnce(const Surroundings& place) {
    int ready[2];
    int quit[2];
    ASSERT_EQ(::pipe(ready), 0);
    ASSERT_EQ(::pipe(quit), 0);
    const pid_t first = startIdleRun(place, ready[1], quit[0]);
    ::close(ready[1]);
    ::close(quit[0]);
    char up = 0;
    ASSERT_EQ(::read(ready[0], &up, 1), 1);
    ASSERT_EQ(up, 'y');
    const std::string before = readFile(place.preferences());

    const int second = runAsProgram([&] {
        place.enter();
        Checks check;
        Game game;
        if (!game.frame) {
            check.that(game.alerts.shown.size() == 1 && game.alerts.shown[0].caption.find(
                                                            "already running") != std::string::npos,
                       "the second copy says that the game is already running");
            return check.failures + game.startCode;
        }
        // Where it may run, the second copy plays and saves a puzzle.
        if (game.ready() && game.startPuzzle(0, false)) game.quit();
        return 0;
    });
    EXPECT_EQ(second, 1) << "the second copy ends with 1";
    const std::string between = readFile(place.preferences());
    EXPECT_EQ(between, before) << "the second copy leaves the preferences alone";

    ASSERT_EQ(::write(quit[1], "q", 1), 1);
    int status = 0;
    ::waitpid(first, &status, 0);
    ::close(ready[0]);
    ::close(quit[1]);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the first copy's run";
    const std::string after = readFile(place.preferences());
    if (between.find("Animals:cat.jig") != std::string::npos) {
        EXPECT_NE(after.find("Animals:cat.jig"), std::string::npos)
            << "the puzzle the second copy saved is lost";
    }
}

TEST(SaveResumeRun, ASecondCopyOnTheSameSettingsEndsAtOnceAndNothingIsLost) {
    Surroundings place;
    place.addPuzzle("Animals", "cat.jig", "Cat");
    expectSecondCopyEndsAtOnce(place);
}

// The same with something else where the lock file belongs, which neither
// copy can lock: the folder itself keeps the second copy out, and what
// stands there is left alone.
TEST(SaveResumeRun, ASecondCopyEndsAtOnceWhateverStandsInPlaceOfTheLockFile) {
    const struct {
        const char* name;
        bool link; // else a folder
    } cases[] = {{"a link to a missing file", true}, {"a folder", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Surroundings place;
        place.addPuzzle("Animals", "cat.jig", "Cat");
        const fs::path lockFile = place.preferences().parent_path() / "instance.lock";
        const fs::path missing = place.root / "missing";
        fs::create_directories(lockFile.parent_path());
        if (c.link)
            fs::create_symlink(missing, lockFile);
        else
            fs::create_directory(lockFile);
        expectSecondCopyEndsAtOnce(place);
        EXPECT_FALSE(fs::exists(missing)) << "nothing is made where the link points";
        EXPECT_EQ(fs::is_symlink(fs::symlink_status(lockFile)), c.link);
    }
}

} // namespace
} // namespace game_test
