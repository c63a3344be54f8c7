// SPDX-License-Identifier: MIT
// The whole program, each run in a child process of its own as the game's
// tests run it (tests/game/GameDriver.h), with the shipped puzzles, under an
// X display: run it under Xvfb,
//   scripts/with-xvfb build/bench/pelmaroo_program_bench
// (`make bench` does). Without a display the benchmarks are skipped.
//
// - BM_ProgramStartToGallery: from the start of the process to the first
//   frame of the gallery on the screen, first_frame_ms, and the part of it
//   after the two-second splash, after_splash_ms; thumbnails_ms, from the
//   start until the thumbnails of the first page are decoded. binary_bytes
//   is the program's file, loaded_bytes what of it is loaded (its segments
//   without the debugging information). Goal: the gallery complete within
//   one second of the splash.
// - BM_ProgramMemoryThousandPieces: the program's resident memory on the
//   gallery (rss_gallery_mb) and in play with a puzzle of 1000 pieces (the
//   grid of the start dialog nearest to it) cut and on the screen
//   (rss_play_mb), and its peak over the run (hwm_mb). Goal: at most 150 MB.
// - BM_ProgramAtRest: the share of a core the program takes, measured from
//   outside over 30 s, on the gallery and in play (88 and 1200 pieces)
//   with nothing touched. Goal: at most 0.3%.
//
// A child's figures come back in a file of its surroundings; the times are
// the program's own clock, the one the game steps by.
#include "tests/game/GameDriver.h"

#include "jigsaw/screens/StartDialog.h"

#include <benchmark/benchmark.h>

#include <elf.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <thread>

#include <sys/wait.h>
#include <unistd.h>

namespace {

using game_test::Game;
using game_test::Surroundings;
using jigsaw::JigsawCanvas;
namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr int kPieces = 1000;

double millisecondsSince(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

long statusKilobytes(const char* field) {
    std::ifstream in("/proc/self/status");
    std::string line;
    const std::string prefix = std::string(field) + ":";
    while (std::getline(in, line))
        if (line.compare(0, prefix.size(), prefix) == 0)
            return std::atol(line.c_str() + prefix.size());
    return -1;
}

// Why the program cannot be run here, or "".
std::string cannotRun() {
#ifdef PELMAROO_RESOURCES_DIR
    setenv("PELMAROO_RESOURCES", PELMAROO_RESOURCES_DIR, 0);
#endif
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    if (!std::getenv("DISPLAY"))
        return "no X display: run under scripts/with-xvfb";
    if (game_test::buildResources().empty()) return "no Resources folder";
    return "";
}

// Surroundings whose puzzle folder holds the shipped categories.
void addShippedPuzzles(Surroundings& place) {
    for (const fs::directory_entry& e :
         fs::directory_iterator(fs::path(game_test::buildResources()) / "Puzzles"))
        if (e.is_directory())
            fs::create_directory_symlink(e.path(),
                                         place.resources / "Puzzles" / e.path().filename());
}

// name=value lines, as a child leaves its figures.
std::map<std::string, double> readFigures(const fs::path& file) {
    std::map<std::string, double> figures;
    std::ifstream in(file);
    std::string name;
    double value = 0;
    while (in >> name >> value)
        figures[name] = value;
    return figures;
}

// The sizes of the program's file and of its loadable segments.
void programSize(benchmark::State& state) {
#ifdef PELMAROO_PROGRAM
    std::ifstream in(PELMAROO_PROGRAM, std::ios::binary);
    Elf64_Ehdr header{};
    if (!in.read(reinterpret_cast<char*>(&header), sizeof header)) return;
    state.counters["binary_bytes"] = double(fs::file_size(PELMAROO_PROGRAM));
    double loaded = 0;
    for (int i = 0; i < header.e_phnum; ++i) {
        Elf64_Phdr segment{};
        in.seekg(std::streamoff(header.e_phoff + uint64_t(i) * header.e_phentsize));
        if (!in.read(reinterpret_cast<char*>(&segment), sizeof segment)) break;
        if (segment.p_type == PT_LOAD) loaded += double(segment.p_filesz);
    }
    state.counters["loaded_bytes"] = loaded;
#else
    (void)state;
#endif
}

bool thumbnailsDecoded(JigsawCanvas& canvas) {
    jigsaw::GallerySprite* gallery = canvas.gallery();
    if (!gallery) return false;
    for (int i = 0; i < gallery->getThumbnailCount(); ++i) {
        jigsaw::ThumbnailSprite* t = gallery->getThumbnail(i);
        if (t && t->visible() && !t->isImageLoaded()) return false;
    }
    return true;
}

void BM_ProgramStartToGallery(benchmark::State& state) {
    if (const std::string why = cannotRun(); !why.empty()) {
        state.SkipWithError(why.c_str());
        return;
    }
    std::map<std::string, double> sums;
    std::map<std::string, double> worst;
    for (auto _ : state) {
        Surroundings place;
        addShippedPuzzles(place);
        const fs::path figures = place.root / "figures.txt";
        const int code = game_test::runAsProgram([&] {
            const Clock::time_point start = Clock::now();
            place.enter();
            Game game;
            if (!game.frame) return 1;
            const double splash = millisecondsSince(start);
            JigsawCanvas* canvas = game.canvas();
            // The first frame of the gallery: the canvas started on the
            // gallery, a frame stepped and its update shown.
            if (!game.pumpUntil([&] {
                    return canvas->isStarted() && canvas->state() == JigsawCanvas::StateChooser &&
                           canvas->frameCounter() >= 1 && !canvas->updatePending();
                }))
                return 2;
            const double first = millisecondsSince(start);
            if (!game.pumpUntil([&] { return thumbnailsDecoded(*canvas); })) return 3;
            const double thumbnails = millisecondsSince(start);
            std::ofstream(figures)
                << "first_frame_ms " << first << "\nafter_splash_ms " << first - splash
                << "\nthumbnails_ms " << thumbnails << "\nthumbnails_after_splash_ms "
                << thumbnails - splash << "\n";
            return game.quit();
        });
        if (code != 0) {
            state.SkipWithError(
                ("the program's run failed with code " + std::to_string(code)).c_str());
            return;
        }
        for (auto [name, value] : readFigures(figures)) {
            sums[name] += value;
            worst[name] = std::max(worst[name], value);
        }
    }
    const double n = double(std::max<benchmark::IterationCount>(state.iterations(), 1));
    for (auto [name, value] : sums)
        state.counters[name] = value / n;
    state.counters["worst_after_splash_ms"] = worst["after_splash_ms"];
    state.counters["worst_thumbnails_after_splash_ms"] = worst["thumbnails_after_splash_ms"];
    programSize(state);
}
BENCHMARK(BM_ProgramStartToGallery)->Iterations(3)->Unit(benchmark::kMillisecond);

// From the gallery: the first puzzle, rotation as asked, the start dialog's
// knob moved until the grid comes nearest to `pieces`, and the start button.
bool startNear(Game& game, bool rotation, int pieces) {
    JigsawCanvas* c = game.canvas();
    jigsaw::ThumbnailSprite* thumbnail = c->gallery()->getThumbnail(0);
    if (!thumbnail) return false;
    game.click(thumbnail->getX() + 60, thumbnail->getY() + 40);
    auto* start = static_cast<jigsaw::StartDialog*>(c->layer(JigsawCanvas::LayerStartDialog));
    if (!start->visible()) return false;
    game.pump(0.4);
    if (jigsaw::PieceSprite::getRotationAllowed() != rotation)
        game.clickOn(start, start->rotationButton());
    auto count = [] { return jigsaw::PieceSprite::getRows() * jigsaw::PieceSprite::getCols(); };
    auto [kx, ky] = Game::at(start, start->knob());
    game.drag(kx, ky, 1, ky);
    auto [lx, ly] = Game::at(start, start->knob());
    game.move(lx, ly);
    game.button(SDL_MOUSEBUTTONDOWN, lx, ly);
    game.settle();
    int x = lx;
    int before = count();
    int beforeX = lx;
    for (; x < lx + 400 && count() < pieces; ++x) {
        if (count() != before) {
            before = count();
            beforeX = x - 1;
        }
        game.move(x, ly, true);
        game.pump(0.02);
        game.pumpUntil([&] { return c->eventQueue().size() == 0; }, 5);
    }
    if (std::abs(before - pieces) < std::abs(count() - pieces)) {
        game.move(beforeX, ly, true);
        game.settle();
        x = beforeX;
    }
    game.button(SDL_MOUSEBUTTONUP, x, ly);
    game.settle();
    game.clickOn(start, start->startButton());
    return game.pumpUntil([&] { return c->state() == JigsawCanvas::StatePlaying; }, 60);
}

void BM_ProgramMemoryThousandPieces(benchmark::State& state) {
    if (const std::string why = cannotRun(); !why.empty()) {
        state.SkipWithError(why.c_str());
        return;
    }
    const bool rotation = state.range(0) != 0;
    std::map<std::string, double> figures;
    for (auto _ : state) {
        Surroundings place;
        addShippedPuzzles(place);
        const fs::path file = place.root / "figures.txt";
        const int code = game_test::runAsProgram([&] {
            place.enter();
            Game game;
            if (!game.frame || !game.ready()) return 1;
            JigsawCanvas* canvas = game.canvas();
            game.pumpUntil([&] { return thumbnailsDecoded(*canvas); });
            game.pump(0.5);
            const long gallery = statusKilobytes("VmRSS");
            if (!startNear(game, rotation, kPieces)) return 2;
            // A second of play: the table drawn, the tips and the clock
            // going.
            game.pump(1.0);
            game.settle();
            std::ofstream(file) << "rss_gallery_mb " << gallery / 1024.0 << "\nrss_play_mb "
                                << statusKilobytes("VmRSS") / 1024.0 << "\nhwm_mb "
                                << statusKilobytes("VmHWM") / 1024.0 << "\npieces "
                                << canvas->pieces().size() << "\n";
            return game.quit();
        });
        if (code != 0) {
            state.SkipWithError(
                ("the program's run failed with code " + std::to_string(code)).c_str());
            return;
        }
        figures = readFigures(file);
    }
    for (auto [name, value] : figures)
        state.counters[name] = value;
    state.SetLabel(rotation ? "turning pieces" : "upright pieces");
}
BENCHMARK(BM_ProgramMemoryThousandPieces)
    ->Arg(0)
    ->Arg(1)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

// The processor time so far of every thread of process pid, in
// nanoseconds, from the scheduler's own count; -1 when it cannot be read.
double processorNanoseconds(pid_t pid) {
    const fs::path tasks = fs::path("/proc") / std::to_string(pid) / "task";
    std::error_code error;
    double sum = 0;
    bool any = false;
    for (const fs::directory_entry& e : fs::directory_iterator(tasks, error)) {
        std::ifstream in(e.path() / "schedstat");
        double onProcessor = 0;
        if (in >> onProcessor) {
            sum += onProcessor;
            any = true;
        }
    }
    return any ? sum : -1;
}

// utime + stime of process pid, all threads, in seconds, as top counts it.
double statSeconds(pid_t pid) {
    std::ifstream in(fs::path("/proc") / std::to_string(pid) / "stat");
    std::string line;
    if (!std::getline(in, line)) return -1;
    // The command's name may hold spaces: the fields after it are counted
    // from its closing parenthesis.
    std::istringstream fields(line.substr(line.rfind(')') + 2));
    std::string field;
    double utime = 0, stime = 0;
    for (int i = 3; i <= 15 && fields >> field; ++i) {
        if (i == 14) utime = std::atof(field.c_str());
        if (i == 15) stime = std::atof(field.c_str());
    }
    return (utime + stime) / double(sysconf(_SC_CLK_TCK));
}

constexpr double kRestSeconds = 30;

// The program at rest, measured from outside: the child brings the game to
// the scene, waits until the screen is up to date and then runs its event
// loop untouched; the parent reads the child's processor time over
// kRestSeconds, after a second for what the last input left to do.
// cpu_percent is that time as a share of one core (schedstat, all
// threads), stat_cpu_percent the same from utime + stime. Goal: at most 0.3.
void BM_ProgramAtRest(benchmark::State& state) {
    if (const std::string why = cannotRun(); !why.empty()) {
        state.SkipWithError(why.c_str());
        return;
    }
    const bool play = state.range(0) != 0;
    const int pieces = int(state.range(1));
    double cpu = 0, statCpu = 0, shown = 0;
    for (auto _ : state) {
        Surroundings place;
        addShippedPuzzles(place);
        const fs::path ready = place.root / "ready.txt";
        std::fflush(nullptr);
        const pid_t child = ::fork();
        if (child == 0) {
            place.enter();
            Game game;
            if (!game.frame || !game.ready()) std::_Exit(1);
            JigsawCanvas* canvas = game.canvas();
            game.pumpUntil([&] { return thumbnailsDecoded(*canvas); });
            if (play && !startNear(game, false, pieces)) std::_Exit(2);
            game.settle();
            // The pieces' glide after the scatter ends.
            game.pump(2.0);
            game.settle();
            // Nothing more comes from outside until the end.
            std::ofstream(ready) << (play ? canvas->pieces().size() : 0) << "\n";
            game.pump(kRestSeconds + 3);
            std::_Exit(game.quit());
        }
        while (!fs::exists(ready)) {
            int status = 0;
            if (::waitpid(child, &status, WNOHANG) == child) {
                const std::string why = "the program ended before it came to rest, code " +
                                        std::to_string(WIFEXITED(status) ? WEXITSTATUS(status)
                                                                         : 128 + WTERMSIG(status));
                state.SkipWithError(why.c_str());
                return;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        std::this_thread::sleep_for(std::chrono::seconds(1));
        const Clock::time_point start = Clock::now();
        const double before = processorNanoseconds(child);
        const double statBefore = statSeconds(child);
        std::this_thread::sleep_for(std::chrono::duration<double>(kRestSeconds));
        const double after = processorNanoseconds(child);
        const double statAfter = statSeconds(child);
        const double wall = millisecondsSince(start) / 1000;
        int status = 0;
        ::waitpid(child, &status, 0);
        cpu = 100 * (after - before) / 1e9 / wall;
        statCpu = 100 * (statAfter - statBefore) / wall;
        std::ifstream(ready) >> shown;
    }
    state.counters["cpu_percent"] = cpu;
    state.counters["stat_cpu_percent"] = statCpu;
    if (play) state.counters["pieces"] = shown;
    state.SetLabel(play ? "play" : "gallery");
}
BENCHMARK(BM_ProgramAtRest)
    ->Args({0, 0})
    ->Args({1, 88})
    ->Args({1, 1200})
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

} // namespace
