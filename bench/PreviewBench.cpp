// SPDX-License-Identifier: MIT
// The cut preview on the game's own canvas at 1024 x 768 (GameScene.h), at
// the start dialog's grids nearest to 250, 1000 and 1200 pieces (for the
// first shipped puzzle 13 x 18 = 234, 27 x 37 = 999 and 30 x 40 = 1200; the
// counter pieces says which). Goals:
//
// - BM_PreviewStripCompose: composing a frame whose changed area is a
//   200 x 30 strip across the middle of the preview with its outlines, as
//   the progress bar changes it while a puzzle is cut: nextFrame and the
//   screen update (to the headless display, so the present costs next to
//   nothing). Its baseline, measured in the same run, is a full repaint of
//   the table in play with the same pieces. Counter strip_over_full_table,
//   the ratio of the medians: at most 1. Counter
//   first_frame_over_full_table: the same for the frames after a move of
//   the slider to this grid from the one beside it, the preview's update
//   handled as the input thread handles it (the update under the canvas's
//   monitor, then the rest of its event), up to the frame that shows the
//   new outlines: the dearest of them. The updates are not timed: they are
//   the input thread's, and the frames go on meanwhile.
// - BM_PreviewCutAsPlayed: the cut as the game runs it, from the press on
//   the start button to the first frame of play, with the canvas's real
//   input and render threads (a frame every 40 ms, its screen update
//   served by this thread as the main task) and the real piece thread;
//   once with the preview shown, as the game shows it, and once with it
//   hidden, in turns. Counter shown_over_hidden, the ratio of the medians:
//   at most 1.2.
//
// Each benchmark reports its own figure as manual time (the strip frame,
// the cut with the preview shown); the ratios are the goals.
#include "GameScene.h"

#include "jigsaw/PieceSprite.h"
#include "jigsaw/screens/PreviewSprite.h"
#include "jigsaw/screens/RestartDialog.h"
#include "lang/Lock.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <functional>
#include <map>
#include <vector>

namespace {

using bench::Clock;
using bench::GameScene;
using bench::millisecondsSince;
using jigsaw::JigsawCanvas;
using jigsaw::PieceSprite;

constexpr int kStripWidth = 200;
constexpr int kStripHeight = 30;
constexpr int kFrames = 40;
constexpr int kCutRounds = 11;

double median(std::vector<double> v) {
    if (v.empty()) return 0;
    std::nth_element(v.begin(), v.begin() + v.size() / 2, v.end());
    return v[v.size() / 2];
}

// A scene of its own, so that the grids chosen here never reach another
// file's benchmarks.
GameScene& scene() {
    static GameScene s;
    return s;
}

// Drives the scene either as the benchmarks of GameBench do, every step on
// this thread (threads off), or as the game runs: the canvas's input and
// render threads on, presses queued for the input thread and this thread
// serving the main task's calls while it waits.
class Driver {
public:
    enum class Threads { Off, On };

    Driver(GameScene& s, Threads threads) : m_scene(s), m_canvas(*s.canvas), m_threads(threads) {
        if (threads == Threads::On) {
            m_canvas.setThreadsEnabled(true);
            m_canvas.start();
            m_scene.settleWindow();
        }
    }
    ~Driver() {
        if (m_threads == Threads::On) {
            m_canvas.stop();
            m_canvas.setThreadsEnabled(false);
            m_canvas.start();
            m_scene.settleWindow();
        }
    }
    Driver(const Driver&) = delete;
    Driver& operator=(const Driver&) = delete;

    void press(int x, int y) {
        const int32_t now = lang::System::currentTimeMillis();
        if (m_threads == Threads::Off) {
            m_scene.press(x, y, now);
            return;
        }
        lang::TRelease<window::Event> e(m_scene.mouse(window::Event::MOUSE_DOWN, x, y, now));
        m_canvas.setEvent(e);
    }
    void press(sprite::Sprite& parent, sprite::Sprite& button) {
        const util::RectangleNM* b = button.getBounding();
        press(parent.getX() + b->x + b->width / 2, parent.getY() + b->y + b->height / 2);
    }

    // Frames until done answers true (asked under the canvas's monitor),
    // at most for the given time; answers whether it came.
    bool until(const std::function<bool()>& done, double seconds = 20.0) {
        const Clock::time_point start = Clock::now();
        for (;;) {
            {
                lang::Lock canvas(m_canvas, lang::Lock::NoRef);
                if (done()) return true;
            }
            if (millisecondsSince(start) > seconds * 1000.0) return false;
            if (m_threads == Threads::Off)
                m_scene.step();
            else
                platform::EventLoop::dispatchOne(0.001);
        }
    }
    // n frames: stepped here (threads off), or the time the render thread
    // takes for them (threads on).
    void frames(int n) {
        if (m_threads == Threads::Off) {
            for (int i = 0; i < n; ++i)
                m_scene.step();
            return;
        }
        const Clock::time_point start = Clock::now();
        until([&] { return millisecondsSince(start) > 40.0 * n; });
    }

    // The start dialog with the grid nearest to `pieces` pieces and the
    // preview cut for it, from wherever the last round left the game: play
    // is left for the gallery as the menu leaves it (which saves the
    // puzzle), the puzzle pressed, and the saved game it now has set aside
    // for a new one.
    bool openStartDialog(int pieces) {
        jigsaw::GallerySprite* gallery = m_canvas.gallery();
        auto* start =
            static_cast<jigsaw::StartDialog*>(m_canvas.layer(JigsawCanvas::LayerStartDialog));
        auto* restart =
            static_cast<jigsaw::RestartDialog*>(m_canvas.layer(JigsawCanvas::LayerRestartDialog));
        if (!gallery || !start || !restart) return m_scene.fail("the scene is incomplete");
        if (!gallery->visible() && !start->visible()) {
            m_canvas.showGallery();
            if (!until([&] {
                    return gallery->visible() && m_canvas.state() != JigsawCanvas::StateSaving;
                }))
                return m_scene.fail("play was not left for the gallery");
        }
        if (!start->visible()) {
            jigsaw::ThumbnailSprite* t = gallery->getThumbnail(0);
            if (!t) return m_scene.fail("no puzzle in the gallery");
            press(gallery->getX() + t->getX() + 60, gallery->getY() + t->getY() + 40);
            if (!until([&] { return start->visible() || restart->visible(); }))
                return m_scene.fail("the puzzle's press opened no dialog");
            if (restart->visible()) {
                press(*restart, *restart->newGameButton());
                if (!until([&] { return start->visible(); }))
                    return m_scene.fail("the new game's press opened no start dialog");
            }
        }
        jigsaw::PieceSprite::setRotationAllowed(false);
        moveKnob(*start, pieces);
        const int rows = PieceSprite::getRows();
        const int cols = PieceSprite::getCols();
        if (!until([&] {
                jigsaw::PreviewSprite* p = preview();
                return p && p->getHeldRows() == rows && p->getHeldCols() == cols;
            }))
            return m_scene.fail("the preview was not cut");
        // The dialog rises in 8 frames, and the preview is drawn.
        frames(12);
        return true;
    }

    // The knob to the position whose grid comes nearest to `pieces` (the
    // grids grow by a row or a column at a time), and, threads off, the
    // preview's update as the input thread handles its event: under the
    // canvas's monitor, then the rest of the event with the monitor let go.
    void moveKnob(jigsaw::StartDialog& start, int pieces) {
        {
            lang::Lock canvas(m_canvas, lang::Lock::NoRef);
            auto known = m_knobs.find(pieces);
            if (known == m_knobs.end())
                known = m_knobs.emplace(pieces, GameScene::knobNear(&start, pieces)).first;
            start.piecesFromSlider(known->second);
            if (m_threads == Threads::Off) m_canvas.updateCut();
        }
        if (m_threads == Threads::Off) m_canvas.drawPreviewOutlines();
    }

    // Presses the start button, and waits for play with the puzzle's pieces
    // on the table.
    bool cut() {
        auto* start =
            static_cast<jigsaw::StartDialog*>(m_canvas.layer(JigsawCanvas::LayerStartDialog));
        const int n = GameScene::pieceCount();
        press(*start, *start->startButton());
        if (m_threads == Threads::Off) {
            if (!m_canvas.newPuzzle()) return m_scene.fail("the cut was cancelled");
            m_canvas.startedGame();
            m_scene.step();
        }
        if (!until(
                [&] {
                    return m_canvas.state() == JigsawCanvas::StatePlaying &&
                           m_canvas.pieces().size() == n &&
                           !m_canvas.layerShown(JigsawCanvas::LayerStartDialog);
                },
                60.0))
            return m_scene.fail("play did not begin");
        return true;
    }

    // The knob position found for `pieces`.
    int knob(int pieces) const { return m_knobs.at(pieces); }

    jigsaw::PreviewSprite* preview() {
        return static_cast<jigsaw::PreviewSprite*>(m_canvas.layer(JigsawCanvas::LayerPreview));
    }

private:
    GameScene& m_scene;
    JigsawCanvas& m_canvas;
    Threads m_threads;
    // The knob position of each piece count asked for.
    std::map<int, int> m_knobs;
};

bool ready(benchmark::State& state, GameScene& s) {
    if (s.error.empty()) return true;
    state.SkipWithError(s.error.c_str());
    return false;
}

void BM_PreviewStripCompose(benchmark::State& state) {
    GameScene& s = scene();
    if (!ready(state, s)) return;
    Driver game(s, Driver::Threads::Off);
    const int pieces = static_cast<int>(state.range(0));
    std::vector<double> firsts;
    std::vector<double> strips;
    std::vector<double> fulls;
    for (auto _ : state) {
        if (!game.openStartDialog(pieces)) {
            state.SkipWithError(s.error.c_str());
            return;
        }
        jigsaw::PreviewSprite* preview = game.preview();
        if (!preview || !preview->visible()) {
            state.SkipWithError("no preview shown");
            return;
        }
        util::RectangleNM strip(preview->getX() + (preview->getWidth() - kStripWidth) / 2,
                                preview->getY() + (preview->getHeight() - kStripHeight) / 2,
                                kStripWidth, kStripHeight);
        // To the grid beside this one and back, as the slider moves: the
        // frames after the move back are timed, up to the one that shows
        // the new outlines.
        auto* start =
            static_cast<jigsaw::StartDialog*>(s.canvas->layer(JigsawCanvas::LayerStartDialog));
        const int n = GameScene::pieceCount();
        game.moveKnob(*start, pieces * 3 / 4);
        if (GameScene::pieceCount() == n) {
            state.SkipWithError("no grid beside this one");
            return;
        }
        game.frames(2);
        {
            lang::Lock canvas(*s.canvas, lang::Lock::NoRef);
            start->piecesFromSlider(game.knob(pieces));
            s.canvas->updateCut();
        }
        const Clock::time_point first = Clock::now();
        s.step();
        double dearest = millisecondsSince(first);
        if (preview->getOrderedOutlines()) {
            s.canvas->drawPreviewOutlines();
            window::Image* handed = preview->getOutlineImage();
            const Clock::time_point shown = Clock::now();
            s.step();
            dearest = std::max(dearest, millisecondsSince(shown));
            if (!handed || preview->getOutlineImage() != handed) {
                state.SkipWithError("the frame drew the outlines handed over again");
                return;
            }
        }
        if (preview->getOrderedOutlines() || !preview->getOutlineImage() ||
            preview->getHeldRows() * preview->getHeldCols() != n) {
            state.SkipWithError("the preview does not show the new cut's outlines");
            return;
        }
        firsts.push_back(dearest);
        std::vector<double> these;
        for (int i = 0; i < kFrames; ++i) {
            s.canvas->changed(strip);
            const Clock::time_point start = Clock::now();
            s.step();
            these.push_back(millisecondsSince(start));
        }
        strips.insert(strips.end(), these.begin(), these.end());
        state.SetIterationTime(median(these) / 1000.0);

        if (!game.cut()) {
            state.SkipWithError(s.error.c_str());
            return;
        }
        for (int i = 0; i < kFrames; ++i) {
            s.canvas->changed(nullptr);
            const Clock::time_point start = Clock::now();
            s.step();
            fulls.push_back(millisecondsSince(start));
        }
    }
    state.counters["pieces"] = GameScene::pieceCount();
    state.counters["strip_ms"] = median(strips);
    state.counters["full_table_ms"] = median(fulls);
    state.counters["strip_over_full_table"] = median(strips) / median(fulls);
    state.counters["first_frame_ms"] = median(firsts);
    state.counters["first_frame_over_full_table"] = median(firsts) / median(fulls);
}
BENCHMARK(BM_PreviewStripCompose)
    ->Arg(250)
    ->Arg(1000)
    ->Arg(1200)
    ->UseManualTime()
    ->Iterations(3)
    ->Unit(benchmark::kMillisecond);

void BM_PreviewCutAsPlayed(benchmark::State& state) {
    GameScene& s = scene();
    if (!ready(state, s)) return;
    Driver game(s, Driver::Threads::On);
    const int pieces = static_cast<int>(state.range(0));
    std::vector<double> shown;
    std::vector<double> hidden;
    // The first cut of a grid also finds its knob position and warms the
    // caches: it is not counted.
    if (!game.openStartDialog(pieces) || !game.cut()) {
        state.SkipWithError(s.error.c_str());
        return;
    }
    int round = 0;
    for (auto _ : state) {
        // In turns, each first in every other round.
        for (int k = 0; k < 2; ++k) {
            const bool show = (round + k) % 2 == 0;
            if (!game.openStartDialog(pieces)) {
                state.SkipWithError(s.error.c_str());
                return;
            }
            if (!show) {
                {
                    lang::Lock canvas(*s.canvas, lang::Lock::NoRef);
                    game.preview()->show(false);
                }
                game.frames(2);
            }
            const Clock::time_point start = Clock::now();
            if (!game.cut()) {
                state.SkipWithError(s.error.c_str());
                return;
            }
            (show ? shown : hidden).push_back(millisecondsSince(start));
        }
        state.SetIterationTime(shown.back() / 1000.0);
        ++round;
    }
    state.counters["pieces"] = GameScene::pieceCount();
    state.counters["shown_ms"] = median(shown);
    state.counters["hidden_ms"] = median(hidden);
    state.counters["shown_over_hidden"] = median(shown) / median(hidden);
}
BENCHMARK(BM_PreviewCutAsPlayed)
    ->Arg(250)
    ->Arg(1000)
    ->Arg(1200)
    ->UseManualTime()
    ->Iterations(kCutRounds)
    ->Unit(benchmark::kMillisecond);

} // namespace
