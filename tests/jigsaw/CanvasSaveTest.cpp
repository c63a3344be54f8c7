// SPDX-License-Identifier: MIT
// Saving and resuming: what the record of a puzzle in play holds, when the
// canvas writes one, a save that fails or that the store never tries, the
// table a resumed record rebuilds, and a damaged record.
#include "CanvasFixture.h"

#include "base/PlatformTestSupport.h"
#include "jigsaw/PieceThread.h"
#include "jigsaw/SavedPuzzleRecord.h"
#include "jigsaw/screens/RestartDialog.h"
#include "jigsaw/screens/SavingNotice.h"
#include "platform/Clock.h"
#include "platform/InstanceLock.h"
#include "platform/Preferences.h"
#include "sprite/NumberSprite.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <thread>

namespace {

using namespace canvas_test;
using jigsaw::SavedPuzzleRecord;
using testsupport::ScopedEnv;
using testsupport::TempFolder;

class CanvasSave : public CanvasFixture {
public:
    SavedPuzzleRecord savedRecord() {
        const std::vector<uint8_t> bytes = options->block(savedKey());
        SavedPuzzleRecord record;
        const char* why = SavedPuzzleRecord::decode(bytes.data(), bytes.size(), record);
        EXPECT_EQ(why, nullptr) << why;
        return record;
    }
    jigsaw::SavingNotice* notice() {
        return static_cast<jigsaw::SavingNotice*>(canvas->layer(Canvas::LayerSaving));
    }
    jigsaw::RestartDialog* restartDialog() {
        return static_cast<jigsaw::RestartDialog*>(canvas->layer(Canvas::LayerRestartDialog));
    }
    // The frames of the saving notice, until it has ended, and those until
    // the canvas is done saving.
    void finishNotice() {
        for (int i = 0; i < 100 && notice()->visible(); ++i)
            canvas->nextFrame();
        finishSaving();
    }
    // From the gallery, the resume dialog's resume and the work of the
    // piece thread, done on this thread.
    void resume() {
        chooseThumbnail(0);
        ASSERT_TRUE(restartDialog()->visible());
        press(at(restartDialog(), restartDialog()->resumeButton()));
        ASSERT_EQ(canvas->state(), Canvas::StateCutting);
        lang::TRelease<jigsaw::PieceThread> work(
            new jigsaw::PieceThread(*canvas, false, canvas->puzzlePath()));
        work->run();
    }

    // The table as a record sees it, and the outlines besides.
    struct Laid {
        int row, col, x, y, group, rotation, cornerDx, cornerDy;
        std::vector<Points> sides;
        bool operator==(const Laid&) const = default;
    };
    // Lowest first.
    std::vector<Laid> table() {
        std::vector<Laid> out;
        for (PieceSprite* p : stacking()) {
            Laid l{p->getRow(),      p->getCol(),      p->getX(),        p->getY(), p->getGroup(),
                   p->getRotation(), p->getCornerDx(), p->getCornerDy(), {}};
            for (int k = 0; k < 4; ++k)
                l.sides.push_back(pointsOf(p->getSide(k)));
            out.push_back(l);
        }
        return out;
    }
};

// --- What the record holds ----------------------------------------------------------------

// Every piece on the table, hidden or not, once, lowest first; a piece still
// sliding into a join where it comes to rest.
TEST_F(CanvasSave, TheRecordHoldsEveryPieceInStackingOrder) {
    Cut cut;
    cut.rotation = true;
    startPuzzle(3, 3, cut);
    spreadPieces();
    for (PieceSprite* p : pieces())
        while (p->getRotation() != 0)
            p->rotate(p->getCenterX(), p->getCenterY(), true);
    piece(3, 3)->rotate(piece(3, 3)->getCenterX(), piece(3, 3)->getCenterY(), true);
    carryTo(piece(1, 2), piece(1, 1));
    ASSERT_EQ(piece(1, 2)->getGroup(), piece(1, 1)->getGroup());
    ASSERT_TRUE(piece(1, 2)->Animating());
    ASSERT_NE(piece(1, 2)->getX(), piece(1, 2)->getDestinationX());
    EXPECT_TRUE(key('e'));
    ASSERT_FALSE(piece(2, 2)->visible());

    ASSERT_TRUE(canvas->savePuzzle(false));
    const SavedPuzzleRecord record = savedRecord();
    EXPECT_FALSE(record.completed);
    EXPECT_EQ(record.rows, 3);
    EXPECT_EQ(record.cols, 3);
    EXPECT_EQ(record.seed, canvas->seed());
    const std::vector<PieceSprite*> order = stacking();
    ASSERT_EQ(record.pieces.size(), 9u);
    for (size_t k = 0; k < order.size(); ++k) {
        const SavedPuzzleRecord::Piece& saved = record.pieces[k];
        PieceSprite* p = order[k];
        SCOPED_TRACE(testing::Message() << "piece " << p->getRow() << ", " << p->getCol());
        EXPECT_EQ(saved.row, p->getRow());
        EXPECT_EQ(saved.col, p->getCol());
        EXPECT_EQ(saved.x, p->getDestinationX());
        EXPECT_EQ(saved.y, p->getDestinationY());
        EXPECT_EQ(saved.group, p->getGroup());
        EXPECT_EQ(saved.quarterTurns, p->getRotation() / 90);
    }
    EXPECT_EQ(record.pieces.back().row, 1) << "the carried group lies on top";
}

// 2 + 4 + 1 + 16 + 20 + 1 + 24 + 1 + 4 + 4 x 11 + 4 + 1 bytes.
TEST_F(CanvasSave, ARecordOfTwoByTwoIs122Bytes) {
    startPuzzle(2, 2);
    ASSERT_TRUE(canvas->savePuzzle(false));
    const std::vector<uint8_t> bytes = options->block(savedKey());
    ASSERT_EQ(bytes.size(), 122u);
    EXPECT_EQ(bytes[0], 6);
    EXPECT_EQ(bytes[1], 1);
    EXPECT_EQ(bytes.back(), 't');
}

// --- When the canvas writes one --------------------------------------------------------------

// At the end of the run only a puzzle on the table is saved, silently; a
// finished one as finished.
TEST_F(CanvasSave, DestroySavesOnlyAPuzzleOnTheTable) {
    struct Case {
        const char* name;
        std::function<void(CanvasSave&)> arrange;
        std::vector<uint8_t> record; // empty: nothing written
    };
    const std::vector<uint8_t> inProgress{6, 1};
    const std::vector<uint8_t> done{6, 15, 't'};
    const Case cases[] = {
        {"gallery at start", nullptr, {}},
        {"start dialog", [](CanvasSave& t) { t.chooseThumbnail(0); }, {}},
        {"gallery after a puzzle",
         [](CanvasSave& t) {
             t.startPuzzle(2, 2);
             t.leaveForGallery();
         },
         {}},
        {"resume dialog after a puzzle",
         [](CanvasSave& t) {
             t.startPuzzle(2, 2);
             t.leaveForGallery();
             t.chooseThumbnail(0);
         },
         {}},
        // The finished puzzle is no longer on the table; nor is it the
        // one the gallery has chosen since.
        {"gallery after a finished puzzle",
         [](CanvasSave& t) {
             t.startPuzzle(1, 1);
             t.leaveForGallery();
         },
         {}},
        {"start dialog after a finished puzzle",
         [](CanvasSave& t) {
             t.startPuzzle(1, 1);
             t.leaveForGallery();
             t.chooseThumbnail(1);
         },
         {}},
        {"play", [](CanvasSave& t) { t.startPuzzle(2, 2); }, inProgress},
        {"paused",
         [](CanvasSave& t) {
             t.startPuzzle(2, 2);
             t.canvas->togglePause();
         },
         inProgress},
        {"completed", [](CanvasSave& t) { t.startPuzzle(1, 1); }, done},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        rebuild();
        if (c.arrange) c.arrange(*this);
        ASSERT_FALSE(HasFatalFailure());
        const std::string key = savedKey();
        const int before = recordWrites();
        canvas->destroy();
        const std::vector<std::string> writes(options->blockWrites.begin() + before,
                                              options->blockWrites.end());
        if (c.record.empty()) {
            EXPECT_TRUE(writes.empty());
            continue;
        }
        EXPECT_EQ(writes, std::vector<std::string>{key});
        const std::vector<uint8_t> bytes = options->block(key);
        ASSERT_GE(bytes.size(), c.record.size());
        EXPECT_EQ(
            std::vector<uint8_t>(bytes.begin(), bytes.begin() + static_cast<long>(c.record.size())),
            c.record);
        if (c.record == done) {
            EXPECT_EQ(bytes, done);
        }
    }
}

// A save the options store refuses (a read-only configuration folder) ends
// the notice, tells the player, and never leaves the game saving.
TEST_F(CanvasSave, AFailedSaveEndsTheNoticeAndTellsThePlayer) {
    struct Case {
        const char* name;
        int menuItem;
        bool toGallery;
    };
    for (const Case& c :
         {Case{"save from the menu", 2, false}, Case{"back to the gallery", 5, true}}) {
        SCOPED_TRACE(c.name);
        rebuild();
        startPuzzle(2, 2);
        options->failBlockWrites = true;
        menuItem(c.menuItem);
        EXPECT_TRUE(notice()->visible());
        finishNotice();
        EXPECT_FALSE(notice()->visible());
        EXPECT_NE(canvas->state(), Canvas::StateSaving);
        EXPECT_EQ(canvas->state(), Canvas::StatePlaying);
        EXPECT_EQ(canvas->gallery()->visible(), c.toGallery);
        ASSERT_EQ(alerts.shown.size(), 1u);
        EXPECT_NE(alerts.shown[0].text.find("could not be saved"), std::string::npos)
            << alerts.shown[0].text;
        EXPECT_TRUE(options->blocks.empty());
    }
}

// Where the settings folder cannot be locked the options store writes
// nothing in the whole run: the question at quit gives that reason, not a
// write that failed, for none was tried.
TEST_F(CanvasSave, WithoutTheSettingsLockTheQuitQuestionSaysWhy) {
    TempFolder config;
    ASSERT_FALSE(config.path().empty());
    ScopedEnv configEnv("XDG_CONFIG_HOME", config.path().c_str());
    platform::InstanceLock otherCopy(platform::Preferences::folder());
    ASSERT_EQ(otherCopy.outcome(), platform::InstanceLock::Outcome::Held);
    testing::internal::CaptureStderr();
    lang::TRelease<sprite::User> store(new sprite::User());
    store->loadOptions(lang::String("Jigsaw"));
    startPuzzle(2, 2);
    // The options as the loader hands them over: the player's own store.
    canvas->InitCanvas(lang::String(platform::resourcesFolder().c_str()), store,
                       lang::String("+datfile"), -1);
    alerts.answers = {platform::AlertButton::Cancel};
    const bool quits = canvas->readyToQuit();
    testing::internal::GetCapturedStderr();
    EXPECT_FALSE(quits);
    ASSERT_EQ(alerts.shown.size(), 1u);
    EXPECT_EQ(alerts.shown[0].caption, "Quit without saving the puzzle?");
    EXPECT_EQ(alerts.shown[0].text,
              "The puzzle could not be saved: the settings folder could not be locked, so this "
              "run saves nothing. If you quit now, the puzzle on the table is lost.");
}

namespace {

std::atomic<int32_t> gClock{0};
int32_t testClock() {
    return gClock.load();
}

// A player who takes their time over every alert.
class SlowReader : public platform::ScriptedAlertBackend {
public:
    platform::AlertButton show(const platform::AlertRequest& request) override {
        gClock += kReading;
        return ScriptedAlertBackend::show(request);
    }
    static constexpr int32_t kReading = 24000;
};

} // namespace

// The player reading a message is not playing: the time the alert is up
// never shows on the puzzle's clock, which goes on once it is answered.
TEST_F(CanvasSave, TheTimeAnAlertIsUpIsNotCountedAsPlay) {
    SlowReader reader;
    struct Borrowed {
        platform::ClockSource clock;
        platform::AlertBackend* alerts;
        ~Borrowed() {
            platform::setClockSource(clock);
            platform::Alert::setBackend(alerts);
        }
    } borrowed{platform::setClockSource(&testClock), platform::Alert::setBackend(&reader)};
    gClock = 100000;
    startPuzzle(2, 2);
    gClock += 3000;
    frames(1);
    ASSERT_EQ(canvas->timer()->getNumber(), 3);

    options->failBlockWrites = true;
    menuItem(2);
    finishNotice();
    frames(2);
    EXPECT_EQ(reader.shown.size(), 1u);
    EXPECT_EQ(canvas->state(), Canvas::StatePlaying);
    EXPECT_EQ(canvas->timer()->getNumber(), 3);
    EXPECT_LT(canvas->elapsed(), 4000);

    gClock += 2000;
    frames(1);
    EXPECT_EQ(canvas->timer()->getNumber(), 5);
}

// --- Resuming ---------------------------------------------------------------------------------

// The record rebuilds the table as it was left: places, turns, groups,
// stacking, outlines, and the time played.
TEST_F(CanvasSave, AResumedRecordRebuildsTheSameTable) {
    Cut cut;
    cut.rotation = true;
    startPuzzle(3, 4, cut);
    spreadPieces();
    for (PieceSprite* p : pieces())
        while (p->getRotation() != 0)
            p->rotate(p->getCenterX(), p->getCenterY(), true);
    makeGroup({{1, 1}, {1, 2}, {2, 1}});
    piece(3, 4)->rotate(piece(3, 4)->getCenterX(), piece(3, 4)->getCenterY(), true);
    carryBy(piece(2, 3), 20, 10);
    // Some time played, over frames.
    for (int i = 0; i < 1000 && canvas->elapsed() < 50; ++i) {
        canvas->nextFrame();
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    const std::vector<Laid> before = table();
    leaveForGallery();
    ASSERT_TRUE(canvas->gallery()->visible());
    ASSERT_TRUE(pieces().empty());
    const int elapsed = savedRecord().elapsed;
    ASSERT_GE(elapsed, 50);

    resume();
    ASSERT_EQ(canvas->state(), Canvas::StatePlaying);
    EXPECT_TRUE(table() == before);
    EXPECT_EQ(canvas->elapsed(), elapsed);
    EXPECT_TRUE(PieceSprite::getRotationAllowed());
    for (PieceSprite* p : pieces())
        EXPECT_EQ(p->isConnected(), p->getGroup() == piece(1, 1)->getGroup())
            << p->getRow() << ", " << p->getCol();
}

// A damaged record cannot be resumed: the game says so and goes back to the
// gallery with nothing changed, and the record stays for the player to
// replace.
TEST_F(CanvasSave, ADamagedRecordChangesNothingAndIsKept) {
    struct Case {
        const char* name;
        std::function<void(std::vector<uint8_t>&)> damage;
    };
    const Case cases[] = {
        {"cut short", [](std::vector<uint8_t>& b) { b.resize(b.size() - 9); }},
        {"no end mark", [](std::vector<uint8_t>& b) { b.back() = 'x'; }},
        {"a cell outside the grid", [](std::vector<uint8_t>& b) { b[b.size() - 5 - 2] = 9; }},
        {"a negative time played", [](std::vector<uint8_t>& b) { b[b.size() - 5] = 0x80; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        rebuild();
        startPuzzle(2, 3);
        leaveForGallery();
        const std::string key = savedKey();
        std::vector<uint8_t> damaged = options->block(key);
        c.damage(damaged);
        options->blocks[key] = damaged;
        // The gallery reads the records again.
        canvas->gallery()->setCurCategory(canvas->gallery()->getCurCategory());
        chooseThumbnail(0);
        ASSERT_TRUE(restartDialog()->visible());
        press(at(restartDialog(), restartDialog()->resumeButton()));
        ASSERT_EQ(canvas->state(), Canvas::StateCutting);
        const int rows = PieceSprite::getRows();
        const int cols = PieceSprite::getCols();
        const int width = PieceSprite::getPieceWidth();
        const int children = canvas->table()->getChildCount();
        const int writes = recordWrites();

        lang::TRelease<jigsaw::PieceThread> work(
            new jigsaw::PieceThread(*canvas, false, canvas->puzzlePath()));
        work->run();
        frames(1);
        EXPECT_EQ(canvas->state(), Canvas::StateChooser);
        EXPECT_TRUE(canvas->gallery()->visible());
        EXPECT_FALSE(canvas->layerShown(Canvas::LayerProgressBar));
        EXPECT_TRUE(pieces().empty());
        EXPECT_EQ(canvas->table()->getChildCount(), children);
        EXPECT_EQ(PieceSprite::getRows(), rows);
        EXPECT_EQ(PieceSprite::getCols(), cols);
        EXPECT_EQ(PieceSprite::getPieceWidth(), width);
        EXPECT_EQ(recordWrites(), writes);
        EXPECT_EQ(options->block(key), damaged);
        ASSERT_EQ(alerts.shown.size(), 1u);
        EXPECT_NE(alerts.shown[0].text.find("cannot be resumed"), std::string::npos)
            << alerts.shown[0].text;
    }
}

} // namespace
