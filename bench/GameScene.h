// SPDX-License-Identifier: MIT
#pragma once

// The game's own canvas for the benchmarks, built as the game builds it: a
// window with the game canvas, the data file "+datfile" read by InitCanvas,
// the shipped images handed to setImages, a puzzle chosen in the gallery and
// cut through the start dialog, the cut itself (startGame, newPuzzle,
// startedGame) run on the benchmark's thread with the canvas's threads off.
// Frames are stepped by hand: nextFrame, then the screen update, which on
// the main task (the benchmark's thread) draws at once.
//
// Needs the built Resources folder; the options store lives in a private
// configuration folder on the same disk as the build, removed at the end.
// Everything here runs on the benchmark's thread, which is also the main
// task, so the scene needs no lock beyond what the canvas takes itself.

#include "ToScreen.h"

#include "jigsaw/JigsawCanvas.h"
#include "jigsaw/PieceSprite.h"
#include "jigsaw/screens/BackgroundSprite.h"
#include "jigsaw/screens/CompletedDialog.h"
#include "jigsaw/screens/GallerySprite.h"
#include "jigsaw/screens/StartDialog.h"
#include "jigsaw/screens/ThumbnailSprite.h"
#include "lang/ByteArray.h"
#include "lang/ObjectArray.h"
#include "lang/ResourceFile.h"
#include "lang/System.h"
#include "lang/TRelease.h"
#include "platform/Alert.h"
#include "platform/EventLoop.h"
#include "sprite/ButtonSprite.h"
#include "sprite/User.h"
#include "tests/jigsaw/LoadedGameMedia.h"
#include "util/RectangleNM.h"
#include "window/Event.h"
#include "window/Frame.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <utility>

namespace bench {

using Clock = std::chrono::steady_clock;

inline double millisecondsSince(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// A figure of /proc/self/status in kilobytes ("VmRSS", "VmHWM"), or -1.
inline long statusKilobytes(const char* field) {
    std::ifstream in("/proc/self/status");
    std::string line;
    const std::string prefix = std::string(field) + ":";
    while (std::getline(in, line))
        if (line.compare(0, prefix.size(), prefix) == 0)
            return std::atol(line.c_str() + prefix.size());
    return -1;
}

enum class Rotation { Off, On };

class GameScene {
public:
    static constexpr int kWidth = 1024;
    static constexpr int kHeight = 768;

    GameScene() {
#ifdef PELMAROO_RESOURCES_DIR
        setenv("PELMAROO_RESOURCES", PELMAROO_RESOURCES_DIR, 0);
#endif
        bench::chooseVideo();
        // Frames end at the window's pixels, but where a benchmark
        // times them on the screen.
        bench::drawOnly();
        // On an X display an alert would wait for a player; the scene's are
        // answered at once and told on standard error at its end.
        m_previousAlerts = platform::Alert::setBackend(&m_alerts);
        setenv("SDL_AUDIODRIVER", "dummy", 0);
        media = testsupport::gameMedia();
        if (!media || media->images.length < jigsaw::JigsawCanvas::kMinImages) {
            error = "no Resources folder: build the resources target first";
            return;
        }
        // The store is written with a sync, as the player's would be: on the
        // disk the benchmark runs from (where the build is), else in the
        // temporary folder.
        for (const std::filesystem::path& where :
             {std::filesystem::current_path(), std::filesystem::temp_directory_path()}) {
            std::string pattern = (where / "pelmaroo-bench-XXXXXX").string();
            if (mkdtemp(pattern.data())) {
                configRoot = pattern;
                break;
            }
        }
        if (configRoot.empty()) {
            error = "no private configuration folder";
            return;
        }
        setenv("XDG_CONFIG_HOME", configRoot.c_str(), 1);
        // The application's resource file stays open for the run: the game
        // reads its texts while it plays.
        lang::setResourceDLL(lang::String("Jigsaw.dll"));

        frame = new window::Frame();
        frame->create(nullptr, util::RectangleNM(0, 0, kWidth, kHeight));
        user = new sprite::User();
        user->loadOptions(lang::String("Jigsaw"));
        canvas = new jigsaw::JigsawCanvas();
        canvas->setThreadsEnabled(false);
        canvas->create(frame, util::RectangleNM(0, 0, kWidth, kHeight));
        canvas->InitCanvas(lang::String(media->folder.c_str()), user, lang::String("+datfile"), -1);
        frame->show(true);
        settleWindow();
        if (!canvas->initGame()) {
            error = "the data file is incomplete";
            return;
        }
        // No sound clips: the mixer is no part of what is measured.
        lang::ObjectArray clips;
        canvas->setImages(media->images, clips);
        canvas->start();
        settleWindow();
        step();
    }

    ~GameScene() {
        if (canvas) {
            // Nothing is saved at the end: the scene's store goes with it,
            // and the game's one set of pieces may by now be one that a
            // later benchmark of the run cut, which this scene's puzzle
            // does not describe. The game saves no table that is hidden.
            if (auto* table = canvas->layer(jigsaw::JigsawCanvas::LayerTable)) table->show(false);
            canvas->destroy();
            canvas->release();
        }
        if (frame) frame->release();
        if (user) user->release();
        platform::Alert::setBackend(m_previousAlerts);
        for (const platform::AlertRequest& alert : m_alerts.shown)
            std::fprintf(stderr, "%s\n", alert.text.c_str());
        std::error_code ignored;
        if (!configRoot.empty()) std::filesystem::remove_all(configRoot, ignored);
    }
    GameScene(const GameScene&) = delete;
    GameScene& operator=(const GameScene&) = delete;

    // One frame as the render thread runs it: the step, then the update of
    // the screen (done at once, on this thread, the main task).
    void step() {
        canvas->nextFrame();
        canvas->doUpdate();
    }
    void settleWindow() {
        while (platform::EventLoop::dispatchOne(0.02)) {
        }
    }

    // A mouse event as the window hands it to the input thread, handled as
    // the input thread handles it.
    window::Event* mouse(int id, int x, int y, int32_t when) {
        auto* e = new window::Event(canvas, id, canvas);
        e->x = x;
        e->y = y;
        e->when = when;
        return e;
    }
    bool press(int x, int y, int32_t when) {
        lang::TRelease<window::Event> e(mouse(window::Event::MOUSE_DOWN, x, y, when));
        return canvas->handleMouseDown(e);
    }
    void drag(int x, int y, int32_t when) {
        lang::TRelease<window::Event> e(mouse(window::Event::MOUSE_DRAG, x, y, when));
        canvas->handleMouseMove(e);
    }
    void release(int x, int y, int32_t when) {
        lang::TRelease<window::Event> e(mouse(window::Event::MOUSE_UP, x, y, when));
        canvas->handleMouseUp(e);
    }

    // From the gallery: presses the first puzzle of the first category, sets the
    // start dialog's knob to the grid nearest to `pieces` pieces and presses
    // the start button, then cuts and enters play as the piece
    // thread does. Answers false, with error set, when a step fails.
    bool cutNewPuzzle(int pieces, Rotation rotation) {
        jigsaw::GallerySprite* gallery = canvas->gallery();
        if (!gallery || !gallery->visible()) return fail("the gallery is not shown");
        jigsaw::ThumbnailSprite* t = gallery->getThumbnail(0);
        if (!t) return fail("no puzzle in the gallery");
        const int32_t now = lang::System::currentTimeMillis();
        press(gallery->getX() + t->getX() + 60, gallery->getY() + t->getY() + 40, now);
        auto* start = static_cast<jigsaw::StartDialog*>(
            canvas->layer(jigsaw::JigsawCanvas::LayerStartDialog));
        if (!start || !start->visible())
            return fail("no start dialog after the press on the puzzle");
        jigsaw::PieceSprite::setRotationAllowed(rotation == Rotation::On);
        user->setIntOption("ROTATION", rotation == Rotation::On ? 1 : 0);
        start->piecesFromSlider(knobNear(start, pieces));
        // The start dialog rises from below the canvas: it takes presses once
        // it stands.
        for (int i = 0; i < 20; ++i)
            step();
        sprite::ButtonSprite* button = start->startButton();
        const util::RectangleNM* b = button->getBounding();
        press(start->getX() + b->x + b->width / 2, start->getY() + b->y + b->height / 2, now);
        if (canvas->state() != jigsaw::JigsawCanvas::StateCutting)
            return fail("the start button did not start a cut");
        if (!canvas->newPuzzle()) return fail("the cut was cancelled");
        canvas->startedGame();
        step();
        if (canvas->state() != jigsaw::JigsawCanvas::StatePlaying)
            return fail("play did not begin");
        return true;
    }

    // The table cleared as the return to the gallery clears it.
    void clearTable() {
        canvas->removePieces();
        if (auto* done = canvas->layer(jigsaw::JigsawCanvas::LayerCompleted)) done->show(false);
    }

    // Cuts the chosen puzzle again with the settings in force (rotation as
    // asked), as a new game of the same puzzle on a cleared table:
    // startGame, newPuzzle and startedGame, and the first frame of play.
    bool cutAgain(Rotation rotation) {
        jigsaw::PieceSprite::setRotationAllowed(rotation == Rotation::On);
        canvas->startGame(2001);
        if (!canvas->newPuzzle()) return fail("the cut was cancelled");
        canvas->startedGame();
        step();
        return canvas->state() == jigsaw::JigsawCanvas::StatePlaying || fail("play did not begin");
    }

    // Resumes the chosen puzzle from its record in the options store on a
    // cleared table, as the resume button and the piece thread do, up to the
    // first frame of play.
    bool resume() {
        canvas->startGame(3001);
        if (!canvas->loadPuzzle(canvas->puzzlePath())) return fail("the resume was cancelled");
        canvas->startedGame();
        step();
        return canvas->state() == jigsaw::JigsawCanvas::StatePlaying || fail("play did not begin");
    }

    // Turns the pieces of the block of cells from (row0, col0), rows x cols
    // of them, upright, puts them in their places with the block's first
    // piece at (x, y) and joins them into that piece's group, as joins made
    // by the player would leave them.
    static void joinBlock(int row0, int col0, int rows, int cols, int x, int y) {
        using jigsaw::PieceSprite;
        PieceSprite* anchor = PieceSprite::getPiece(row0, col0);
        for (int row = row0; row < row0 + rows; ++row)
            for (int col = col0; col < col0 + cols; ++col) {
                PieceSprite* piece = PieceSprite::getPiece(row, col);
                for (int turns = 0; turns < 4 && piece->getRotation() != 0; ++turns)
                    piece->rotate(piece->getCenterX(), piece->getCenterY(), true);
                piece->setPosition(x + (col - col0) * PieceSprite::getPieceWidth(),
                                   y + (row - row0) * PieceSprite::getPieceHeight());
                PieceSprite::changeGroup(piece->getGroup(), anchor->getGroup());
            }
        for (int row = row0; row < row0 + rows; ++row)
            for (int col = col0; col < col0 + cols; ++col)
                PieceSprite::getPiece(row, col)->calcConnected();
    }

    // Where a press picks up the piece's group: the centre of the piece,
    // which the outline never cuts away.
    static std::pair<int, int> gripOf(jigsaw::PieceSprite& piece) {
        return {piece.getCenterX(), piece.getCenterY()};
    }

    // The options key of the chosen puzzle's record: "folder:file.jig".
    lang::String recordKey() {
        jigsaw::GallerySprite* gallery = canvas->gallery();
        const lang::String* folder = gallery->getCurFolder();
        const lang::String* file = gallery->getCurFile();
        return folder && file ? *folder + ":" + *file : lang::String();
    }

    static int pieceCount() {
        return jigsaw::PieceSprite::getRows() * jigsaw::PieceSprite::getCols();
    }

    // The knob position whose grid comes nearest to `pieces` pieces (the
    // grids grow by a row or a column at a time); leaves the dialog's grid
    // at the track's end.
    static int knobNear(jigsaw::StartDialog* start, int pieces) {
        const util::RectangleNM& track = start->track();
        int best = track.x;
        int bestCount = 0;
        for (int x = track.x; x <= track.x + track.width; ++x) {
            start->piecesFromSlider(x);
            if (std::abs(pieceCount() - pieces) < std::abs(bestCount - pieces)) {
                best = x;
                bestCount = pieceCount();
            }
        }
        return best;
    }

    bool fail(const char* why) {
        error = why;
        return false;
    }

    testsupport::LoadedGameMedia* media = nullptr;
    window::Frame* frame = nullptr;
    sprite::User* user = nullptr;
    jigsaw::JigsawCanvas* canvas = nullptr;
    std::string configRoot;
    std::string error;

private:
    platform::ScriptedAlertBackend m_alerts;
    platform::AlertBackend* m_previousAlerts = nullptr;
};

} // namespace bench
