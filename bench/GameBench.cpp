// SPDX-License-Identifier: MIT
// The game's own canvas at 1024 x 768 with a puzzle of 1000 pieces (the
// start dialog's grid nearest to it: 27 x 37 = 999 for the first shipped
// puzzle), built and played as the game does (GameScene.h). Each benchmark
// runs with upright pieces (argument 0) and, where it matters, with turning
// ones (1). Goals, with the frame period of 40 ms:
//
// - BM_GameFrameCarrying: one frame (nextFrame and the screen update) while
//   a group of 100 pieces is carried, at most 4 ms, at 1000 pieces and at
//   1200 (the second argument); its baseline,
//   BM_GameFrameFullRepaint, repaints the whole of the same scene each
//   frame. Counter move_us: the input thread's work for the pointer's move
//   (not in the frame's time). BM_GameFrameCarryingOnScreen and
//   BM_GameFrameFullRepaintOnScreen: the same frames up to their present to
//   the X screen, as the game's frames end (under Xvfb, as `make bench`
//   runs this; skipped without an X display).
// - BM_GameDropCompletingGroup: dropping the group of every piece but the
//   last beside the last piece, which snaps, joins, restacks the group and
//   completes the puzzle (saving the completed record), under one frame. Counters:
//   pickup_ms (picking the group up), worst_frame_after_ms (the frames of
//   the slide into place that follow).
// - BM_GameScatter: scattering the loose pieces, under one frame, at 1000
//   pieces and at 88 and 1200 (the second argument), growing linearly with
//   them: scatter_us_per_piece stays flat. Counters: glide_worst_frame_ms
//   and glide_mean_frame_ms, the ten frames of the glide that follow, each
//   at most 4 ms; BM_GameScatterOnScreen, the same with the glide's frames
//   up to their present to the X screen.
// - BM_GameSave: saving the puzzle in play to the options store (the record
//   written and synced to disk), under 50 ms. Counter record_bytes.
// - BM_GameResumeAgainstCut: resuming the saved puzzle up to the first
//   frame of play no slower than cutting it anew up to the same frame, the
//   two timed in turns.
// - BM_GameSceneMemory: the resident memory of a process of its own (a new
//   run of this program, OwnProcess.h) that builds the scene and cuts the
//   puzzle: rss_before_scene_mb before the scene, rss_gallery_mb with the
//   gallery shown, rss_table_mb with the puzzle on the table, hwm_mb its
//   peak; the same in a full run as alone (the whole program's memory is
//   measured by pelmaroo_program_bench).
//
// Each benchmark times only its own operation (manual time); the set-up of
// each iteration is not counted.
#include "GameScene.h"
#include "OwnProcess.h"

#include "jigsaw/PieceSprite.h"
#include "jigsaw/screens/BackgroundSprite.h"
#include "jigsaw/screens/StartDialog.h"
#include "lang/ByteArray.h"
#include "lang/System.h"
#include "lang/TRelease.h"
#include "sprite/User.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdlib>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

namespace {

using bench::Clock;
using bench::GameScene;
using bench::millisecondsSince;
using jigsaw::JigsawCanvas;
using jigsaw::PieceSprite;

constexpr int kPieces = 1000;
constexpr int kGroupSide = 10;
constexpr int kGlideFrames = 10;

// The scene, made once for the run with the puzzle chosen and cut.
struct SceneRun {
    SceneRun() {
        if (scene.error.empty()) scene.cutNewPuzzle(kPieces, bench::Rotation::Off);
    }
    GameScene scene;
};

SceneRun& sceneRun() {
    static SceneRun run;
    return run;
}

bench::Rotation rotationOf(benchmark::State& state) {
    return state.range(0) != 0 ? bench::Rotation::On : bench::Rotation::Off;
}

// Sets the start dialog's grid nearest to pieces, for the cuts that follow.
void gridNear(GameScene& s, int pieces) {
    auto* start =
        static_cast<jigsaw::StartDialog*>(s.canvas->layer(JigsawCanvas::LayerStartDialog));
    start->piecesFromSlider(GameScene::knobNear(start, pieces));
}

// While it lives the cuts that follow are of the grid nearest pieces; the
// scene's own grid comes back after, with a table cut from it, as the run
// made it. The table is cleared at each change, as its pieces belong to the
// grid in force.
class GridFor {
public:
    GridFor(GameScene& s, int pieces) : m_scene(s), m_changed(pieces != kPieces) {
        if (m_changed && s.error.empty()) {
            s.clearTable();
            gridNear(s, pieces);
        }
    }
    ~GridFor() {
        if (m_changed && m_scene.error.empty()) {
            m_scene.clearTable();
            gridNear(m_scene, kPieces);
            m_scene.cutAgain(bench::Rotation::Off);
        }
    }
    GridFor(const GridFor&) = delete;
    GridFor& operator=(const GridFor&) = delete;

private:
    GameScene& m_scene;
    bool m_changed;
};

// A fresh table of loose pieces of the chosen puzzle, cut with rotation as
// the benchmark's argument says: each benchmark's starting point.
GameScene* freshTable(benchmark::State& state) {
    GameScene* s = &sceneRun().scene;
    if (s->error.empty()) {
        s->clearTable();
        s->cutAgain(rotationOf(state));
        state.SetLabel(rotationOf(state) == bench::Rotation::On ? "turning pieces"
                                                                : "upright pieces");
    }
    if (!s->error.empty()) {
        state.SkipWithError(s->error.c_str());
        return nullptr;
    }
    return s;
}

// Every piece's grid place when (1, 1) lies at (x, y).
std::pair<int, int> placeOf(int row, int col, int x, int y) {
    return {x + (col - 1) * PieceSprite::getPieceWidth(),
            y + (row - 1) * PieceSprite::getPieceHeight()};
}

// The top left of (1, 1) with the whole puzzle centred on the table above
// the gadgets' strip.
std::pair<int, int> puzzleOrigin(JigsawCanvas& canvas) {
    const int w = PieceSprite::getCols() * PieceSprite::getPieceWidth();
    const int h = PieceSprite::getRows() * PieceSprite::getPieceHeight();
    return {(canvas.getSize().width - w) / 2 - PieceSprite::getMaxLobe(),
            (canvas.getSize().height - 60 - h) / 2 - PieceSprite::getMaxLobe()};
}

// The scene built, the puzzle cut and a frame of play drawn, in this
// process, which has done nothing before; answers why it failed, or "".
std::string measureSceneMemory(bench::Rotation rotation, bench::Figures& figures) {
    const long before = bench::statusKilobytes("VmRSS");
    GameScene scene;
    if (!scene.error.empty()) return scene.error;
    const long gallery = bench::statusKilobytes("VmRSS");
    if (!scene.cutNewPuzzle(kPieces, rotation)) return scene.error;
    scene.canvas->changed(nullptr);
    scene.step();
    figures["pieces"] = GameScene::pieceCount();
    figures["rss_before_scene_mb"] = before / 1024.0;
    figures["rss_gallery_mb"] = gallery / 1024.0;
    figures["rss_table_mb"] = bench::statusKilobytes("VmRSS") / 1024.0;
    figures["hwm_mb"] = bench::statusKilobytes("VmHWM") / 1024.0;
    return "";
}

void BM_GameSceneMemory(benchmark::State& state) {
    bench::Figures figures;
    std::string why;
    if (const char* file = bench::ownProcessFigures()) {
        why = measureSceneMemory(rotationOf(state), figures);
        if (why.empty()) bench::writeFigures(file, figures);
    } else {
        figures = bench::runAlone("BM_GameSceneMemory/" + std::to_string(state.range(0)), why);
    }
    for (auto _ : state) {
    }
    if (!why.empty()) {
        state.SkipWithError(why.c_str());
        return;
    }
    for (const auto& [name, value] : figures)
        state.counters[name] = value;
    state.SetLabel(rotationOf(state) == bench::Rotation::On ? "turning pieces" : "upright pieces");
}
BENCHMARK(BM_GameSceneMemory)->Arg(0)->Arg(1)->Iterations(1)->Unit(benchmark::kMillisecond);

// The carried block of 100 pieces, picked up in the middle of the table.
struct Carry {
    explicit Carry(GameScene& s) : scene(s) {
        JigsawCanvas& canvas = *s.canvas;
        const int x = (canvas.getSize().width - kGroupSide * PieceSprite::getPieceWidth()) / 2 -
                      PieceSprite::getMaxLobe();
        const int y = (canvas.getSize().height - kGroupSide * PieceSprite::getPieceHeight()) / 2 -
                      PieceSprite::getMaxLobe();
        const int row0 = PieceSprite::getRows() / 2 - kGroupSide / 2;
        const int col0 = PieceSprite::getCols() / 2 - kGroupSide / 2;
        GameScene::joinBlock(row0, col0, kGroupSide, kGroupSide, x, y);
        PieceSprite* anchor = PieceSprite::getPiece(row0, col0);
        PieceSprite::bringGroupToFront(anchor->getGroup(), *canvas.table());
        canvas.changed(nullptr);
        s.step();
        std::tie(gripX, gripY) = GameScene::gripOf(*PieceSprite::getPiece(row0 + 1, col0 + 1));
        downTime = lang::System::currentTimeMillis();
        s.press(gripX, gripY, downTime);
        s.step();
        if (!canvas.carried() || canvas.carried()->getGroup() != anchor->getGroup() ||
            anchor->piecesInGroup() != kGroupSide * kGroupSide)
            error = "the group of 100 was not picked up";
    }
    ~Carry() {
        scene.release(gripX, gripY, downTime + 1000);
        scene.step();
    }
    // The pointer goes back and forth along a diagonal, 8 pixels a frame,
    // as a hand carrying a group at an easy pace.
    void move(int frame) {
        const int d = (frame % 8 < 4 ? frame % 8 : 8 - frame % 8) * 8;
        scene.drag(gripX + d, gripY + d, downTime + 40 * frame);
    }
    GameScene& scene;
    std::string error;
    int gripX = 0;
    int gripY = 0;
    int32_t downTime = 0;
};

enum class Repaint { DirtyAreas, Full };
enum class Present { No, ToScreen };

void carryingFrames(benchmark::State& state, Repaint repaint, Present present = Present::No) {
    if (present == Present::ToScreen && !bench::hasScreen()) {
        state.SkipWithError("no X display: run under scripts/with-xvfb");
        return;
    }
    GridFor grid(sceneRun().scene, int(state.range(1)));
    GameScene* s = freshTable(state);
    if (!s) return;
    std::optional<bench::ToScreen> toScreen;
    if (present == Present::ToScreen) toScreen.emplace();
    std::optional<Carry> carry(std::in_place, *s);
    if (!carry->error.empty()) state.SkipWithError(carry->error.c_str());
    double moveMs = 0;
    int frame = 0;
    for (auto _ : state) {
        const Clock::time_point moved = Clock::now();
        carry->move(++frame);
        moveMs += millisecondsSince(moved);
        const Clock::time_point start = Clock::now();
        if (repaint == Repaint::Full) s->canvas->changed(nullptr);
        s->step();
        state.SetIterationTime(millisecondsSince(start) / 1000.0);
    }
    state.counters["move_us"] =
        1000.0 * moveMs / double(std::max<benchmark::IterationCount>(state.iterations(), 1));
    state.counters["pieces"] = GameScene::pieceCount();
}

// Each frame benchmark, upright and turning, at 1000 pieces and at the
// slider's largest count.
void framesOfPlay(benchmark::internal::Benchmark* b) {
    for (int pieces : {kPieces, 1200})
        for (int turning : {0, 1})
            b->Args({turning, pieces});
    b->UseManualTime()->Unit(benchmark::kMicrosecond);
}

void BM_GameFrameCarrying(benchmark::State& state) {
    carryingFrames(state, Repaint::DirtyAreas);
}
BENCHMARK(BM_GameFrameCarrying)->Apply(framesOfPlay);

void BM_GameFrameFullRepaint(benchmark::State& state) {
    carryingFrames(state, Repaint::Full);
}
BENCHMARK(BM_GameFrameFullRepaint)->Apply(framesOfPlay);

void BM_GameFrameCarryingOnScreen(benchmark::State& state) {
    carryingFrames(state, Repaint::DirtyAreas, Present::ToScreen);
}
BENCHMARK(BM_GameFrameCarryingOnScreen)->Apply(framesOfPlay);

void BM_GameFrameFullRepaintOnScreen(benchmark::State& state) {
    carryingFrames(state, Repaint::Full, Present::ToScreen);
}
BENCHMARK(BM_GameFrameFullRepaintOnScreen)->Apply(framesOfPlay);

void BM_GameDropCompletingGroup(benchmark::State& state) {
    GameScene* s = freshTable(state);
    if (!s) return;
    JigsawCanvas& canvas = *s->canvas;
    const int rows = PieceSprite::getRows();
    const int cols = PieceSprite::getCols();
    // The puzzle whole in its place but for the last piece, which lies a
    // little off its own place, within the snapping tolerances; saved, so
    // that each iteration resumes it afresh.
    auto [x0, y0] = puzzleOrigin(canvas);
    GameScene::joinBlock(1, 1, rows - 1, cols, x0, y0);
    auto [xl, yl] = placeOf(rows, 1, x0, y0);
    GameScene::joinBlock(rows, 1, 1, cols - 1, xl, yl);
    PieceSprite::changeGroup(PieceSprite::getPiece(rows, 1)->getGroup(),
                             PieceSprite::getPiece(1, 1)->getGroup());
    PieceSprite* last = PieceSprite::getPiece(rows, cols);
    for (int turns = 0; turns < 4 && last->getRotation() != 0; ++turns)
        last->rotate(last->getCenterX(), last->getCenterY(), true);
    auto [x, y] = placeOf(rows, cols, x0, y0);
    last->setPosition(x + 3, y - 2);
    for (int row = 1; row <= rows; ++row)
        for (int col = 1; col <= cols; ++col)
            PieceSprite::getPiece(row, col)->calcConnected();
    const lang::String key = s->recordKey();
    lang::ByteArray record;
    if (!canvas.savePuzzle(false) || !s->user->getLargeDataOption(key, record)) {
        state.SkipWithError("the puzzle could not be saved");
        return;
    }
    double pickupMs = 0;
    double worstAfter = 0;
    for (auto _ : state) {
        s->user->setLargeDataOption(key, record);
        s->clearTable();
        if (!s->resume()) {
            state.SkipWithError(s->error.c_str());
            return;
        }
        auto [gx, gy] = GameScene::gripOf(*PieceSprite::getPiece(rows / 2, cols / 2));
        const int32_t down = lang::System::currentTimeMillis();
        const Clock::time_point pressed = Clock::now();
        s->press(gx, gy, down);
        pickupMs += millisecondsSince(pressed);
        PieceSprite* carried = canvas.carried();
        if (!carried || carried->piecesInGroup() != rows * cols - 1) {
            state.SkipWithError("the group of all but the last piece was not picked up");
            return;
        }
        s->drag(gx + 2, gy + 1, down + 400);
        s->drag(gx, gy, down + 800);
        s->step();

        const Clock::time_point start = Clock::now();
        s->release(gx, gy, down + 1000);
        state.SetIterationTime(millisecondsSince(start) / 1000.0);

        if (!canvas.completed()) {
            state.SkipWithError("the drop did not complete the puzzle");
            return;
        }
        for (int i = 0; i < 6; ++i) {
            const Clock::time_point frame = Clock::now();
            s->step();
            worstAfter = std::max(worstAfter, millisecondsSince(frame));
        }
    }
    const double n = double(std::max<benchmark::IterationCount>(state.iterations(), 1));
    state.counters["pickup_ms"] = pickupMs / n;
    state.counters["worst_frame_after_ms"] = worstAfter;
    state.counters["pieces"] = GameScene::pieceCount();
}
BENCHMARK(BM_GameDropCompletingGroup)
    ->Arg(0)
    ->Arg(1)
    ->UseManualTime()
    ->Iterations(10)
    ->Unit(benchmark::kMillisecond);

void scatterAndGlide(benchmark::State& state, Present present) {
    if (present == Present::ToScreen && !bench::hasScreen()) {
        state.SkipWithError("no X display: run under scripts/with-xvfb");
        return;
    }
    GridFor grid(sceneRun().scene, int(state.range(1)));
    GameScene* s = freshTable(state);
    if (!s) return;
    std::optional<bench::ToScreen> toScreen;
    if (present == Present::ToScreen) toScreen.emplace();
    // The table as the player saw it before scattering: on the screen, when
    // the frames go there, so that the window's first trip to the X server
    // is not taken for a frame of the glide.
    s->canvas->changed(nullptr);
    s->step();
    double worst = 0;
    double glide = 0;
    double scatter = 0;
    int frames = 0;
    for (auto _ : state) {
        const Clock::time_point start = Clock::now();
        s->canvas->scatterPieces();
        const double took = millisecondsSince(start);
        scatter += took;
        state.SetIterationTime(took / 1000.0);
        for (int i = 0; i < kGlideFrames; ++i) {
            const Clock::time_point frame = Clock::now();
            s->step();
            const double took = millisecondsSince(frame);
            worst = std::max(worst, took);
            glide += took;
            ++frames;
        }
    }
    state.counters["glide_worst_frame_ms"] = worst;
    state.counters["glide_mean_frame_ms"] = frames > 0 ? glide / frames : 0;
    state.counters["pieces"] = GameScene::pieceCount();
    // Flat across the piece counts when scattering grows linearly.
    state.counters["scatter_us_per_piece"] =
        1000 * scatter / double(std::max<benchmark::IterationCount>(state.iterations(), 1)) /
        GameScene::pieceCount();
}

void BM_GameScatter(benchmark::State& state) {
    scatterAndGlide(state, Present::No);
}
BENCHMARK(BM_GameScatter)
    ->Args({0, kPieces})
    ->Args({0, 88})
    ->Args({0, 1200})
    ->UseManualTime()
    ->Iterations(20)
    ->Unit(benchmark::kMillisecond);

void BM_GameScatterOnScreen(benchmark::State& state) {
    scatterAndGlide(state, Present::ToScreen);
}
BENCHMARK(BM_GameScatterOnScreen)
    ->Args({0, 1200})
    ->Args({1, 1200})
    ->UseManualTime()
    ->Iterations(20)
    ->Unit(benchmark::kMillisecond);

void BM_GameSave(benchmark::State& state) {
    GameScene* s = freshTable(state);
    if (!s) return;
    for (auto _ : state) {
        const Clock::time_point start = Clock::now();
        const bool saved = s->canvas->savePuzzle(true);
        state.SetIterationTime(millisecondsSince(start) / 1000.0);
        if (!saved) {
            state.SkipWithError("the puzzle could not be saved");
            return;
        }
    }
    lang::ByteArray record;
    s->user->getLargeDataOption(s->recordKey(), record);
    state.counters["record_bytes"] = record.length;
    state.counters["pieces"] = GameScene::pieceCount();
}
BENCHMARK(BM_GameSave)->Arg(0)->UseManualTime()->Iterations(50)->Unit(benchmark::kMillisecond);

// Cutting and resuming the same puzzle one after the other, each on the
// table the other left, so that both meet the same machine: the time is the
// resume's; counters cut_ms and resume_ms are the medians, resume_over_cut
// their ratio.
void BM_GameResumeAgainstCut(benchmark::State& state) {
    GameScene* s = freshTable(state);
    if (!s) return;
    if (!s->canvas->savePuzzle(false)) {
        state.SkipWithError("the puzzle could not be saved");
        return;
    }
    std::vector<double> cuts;
    std::vector<double> resumes;
    for (auto _ : state) {
        s->clearTable();
        Clock::time_point start = Clock::now();
        const bool cut = s->cutAgain(rotationOf(state));
        cuts.push_back(millisecondsSince(start));
        s->clearTable();
        start = Clock::now();
        const bool resumed = s->resume();
        resumes.push_back(millisecondsSince(start));
        state.SetIterationTime(resumes.back() / 1000.0);
        if (!cut || !resumed) {
            state.SkipWithError(s->error.c_str());
            return;
        }
    }
    auto median = [](std::vector<double> v) {
        std::nth_element(v.begin(), v.begin() + v.size() / 2, v.end());
        return v[v.size() / 2];
    };
    if (cuts.empty()) return;
    state.counters["cut_ms"] = median(cuts);
    state.counters["resume_ms"] = median(resumes);
    state.counters["resume_over_cut"] = median(resumes) / median(cuts);
    state.counters["pieces"] = GameScene::pieceCount();
}
BENCHMARK(BM_GameResumeAgainstCut)
    ->Arg(0)
    ->Arg(1)
    ->UseManualTime()
    ->Iterations(15)
    ->Unit(benchmark::kMillisecond);

} // namespace
