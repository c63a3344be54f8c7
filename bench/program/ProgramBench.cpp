// SPDX-License-Identifier: MIT
// The whole program under an X display, with the shipped puzzles and a
// configuration folder of its own: run it under Xvfb,
//   scripts/with-xvfb build/bench/pelmaroo_program_bench
// (`make bench` does). Without a display the benchmarks are skipped.
//
// - BM_ProgramStartToGallery: the built program itself (the file named by
//   PELMAROO_PROGRAM in the environment, else the build's own), started as
//   a player starts it and watched from outside, on the X screen: the
//   times run on this benchmark's clock from just before the fork, so that
//   loading the program and its libraries counts. window_ms: until the
//   window is on the screen, when the splash's two seconds begin;
//   splash_ms: until the splash's first frame is; first_frame_ms: until
//   the gallery's; splash_shown_ms: how long the splash was seen;
//   after_splash_ms: from the splash's end (two seconds after window_ms)
//   to the gallery's first frame, and after_splash_per_splash, that over
//   the splash's two seconds;
//   thumbnails_ms: until the window last changed, the thumbnails of the
//   first page decoded; rss_gallery_mb and hwm_mb: the program's resident
//   memory on the gallery at rest and its peak. Medians of the runs, and
//   worst_after_splash_ms. binary_bytes is the program's file,
//   loaded_bytes what of it is loaded (its segments without the debugging
//   information). Goal: the gallery within 0.1 s of the splash's end.
// - BM_ProgramMemoryThousandPieces: the resident memory of the game on the
//   gallery (rss_gallery_mb), in play with a puzzle of 1000 pieces (the
//   grid of the start dialog nearest to it) cut and on the screen
//   (rss_play_mb), and its peak (hwm_mb). Goal: at most 150 MB. The game is
//   driven to 1000 pieces from inside, so it runs in a new run of this
//   benchmark program (OwnProcess.h; not a fork, whose pages would count
//   this process's): the game's code run as the program's entry runs it,
//   plus the benchmark library and the driver. Its baseline is the program
//   itself on the gallery at rest, started as BM_ProgramStartToGallery
//   starts it in the same run (rss_gallery_program_mb), and
//   gallery_per_program is the driven process's gallery over it.
// - BM_ProgramAtRest: the share of a core the program takes, measured from
//   outside over 30 s, on the gallery and in play (88 and 1200 pieces)
//   with nothing touched. Goal: at most 0.3%.
//
// A child's figures come back in a file of its surroundings; the times are
// the program's own clock, the one the game steps by.
#include "bench/OwnProcess.h"
#include "tests/game/GameDriver.h"

#include "jigsaw/screens/StartDialog.h"

#include <benchmark/benchmark.h>

#include <elf.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

// Last: Xlib's macros (None, Bool, Status) would clash with the game's
// headers.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace {

using game_test::Game;
using game_test::Surroundings;
using jigsaw::JigsawCanvas;
namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr int kPieces = 1000;
constexpr double kSplashMs = 2000;
// The splash's background and the gallery's white border, as the corners of
// the window show them.
constexpr uint32_t kSplashCorner = 0x50504C;
constexpr uint32_t kGalleryCorner = 0xFFFFFF;

double millisecondsSince(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

long statusKilobytes(const std::string& file, const char* field) {
    std::ifstream in(file);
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
    if (!std::getenv("DISPLAY")) return "no X display: run under scripts/with-xvfb";
    if (game_test::buildResources().empty()) return "no Resources folder";
    return "";
}

std::string programFile() {
    if (const char* file = std::getenv("PELMAROO_PROGRAM")) return file;
#ifdef PELMAROO_PROGRAM
    return PELMAROO_PROGRAM;
#else
    return "";
#endif
}

// Surroundings whose puzzle folder holds the shipped categories.
void addShippedPuzzles(Surroundings& place) {
    for (const fs::directory_entry& e :
         fs::directory_iterator(fs::path(game_test::buildResources()) / "Puzzles"))
        if (e.is_directory())
            fs::create_directory_symlink(e.path(),
                                         place.resources / "Puzzles" / e.path().filename());
}

// The sizes of the program's file and of its loadable segments.
void programSize(benchmark::State& state) {
    const std::string file = programFile();
    std::ifstream in(file, std::ios::binary);
    Elf64_Ehdr header{};
    if (!in.read(reinterpret_cast<char*>(&header), sizeof header)) return;
    state.counters["binary_bytes"] = double(fs::file_size(file));
    double loaded = 0;
    for (int i = 0; i < header.e_phnum; ++i) {
        Elf64_Phdr segment{};
        in.seekg(std::streamoff(header.e_phoff + uint64_t(i) * header.e_phentsize));
        if (!in.read(reinterpret_cast<char*>(&segment), sizeof segment)) break;
        if (segment.p_type == PT_LOAD) loaded += double(segment.p_filesz);
    }
    state.counters["loaded_bytes"] = loaded;
}

double median(std::vector<double> values) {
    if (values.empty()) return 0;
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

// --- The X screen, seen from outside ---------------------------------------------

// What the X server shows, read by a client of its own: the program's
// window found by its process id, and the pixels on the screen there.
class Screen {
public:
    Screen() : m_display(XOpenDisplay(nullptr)) {
        // A window that goes away between finding it and reading it would
        // otherwise end this process.
        XSetErrorHandler([](Display*, XErrorEvent*) { return 0; });
    }
    ~Screen() {
        if (m_display) XCloseDisplay(m_display);
    }
    Screen(const Screen&) = delete;
    Screen& operator=(const Screen&) = delete;

    bool open() const { return m_display != nullptr; }

    // The viewable top-level window of process pid (SDL names its process in
    // _NET_WM_PID): its place on the screen. False while there is none.
    bool findWindow(pid_t pid) {
        const ::Window root = DefaultRootWindow(m_display);
        ::Window rootAgain = 0;
        ::Window parent = 0;
        ::Window* children = nullptr;
        unsigned count = 0;
        if (!XQueryTree(m_display, root, &rootAgain, &parent, &children, &count)) return false;
        bool found = false;
        for (unsigned i = 0; i < count && !found; ++i) {
            if (windowPid(children[i]) != pid) continue;
            XWindowAttributes a{};
            if (!XGetWindowAttributes(m_display, children[i], &a) || a.map_state != IsViewable ||
                a.c_class != InputOutput)
                continue;
            int x = 0;
            int y = 0;
            ::Window child = 0;
            XTranslateCoordinates(m_display, children[i], root, 0, 0, &x, &y, &child);
            m_x = x;
            m_y = y;
            m_width = a.width;
            m_height = a.height;
            found = m_width > 8 && m_height > 8;
        }
        if (children) XFree(children);
        return found;
    }

    // The 0xRRGGBB colours of a rectangle of the window (window
    // coordinates), as the screen shows them; empty when unreadable.
    std::vector<uint32_t> pixels(int x, int y, int w, int h) {
        std::vector<uint32_t> out;
        XImage* image = XGetImage(m_display, DefaultRootWindow(m_display), m_x + x, m_y + y,
                                  unsigned(w), unsigned(h), AllPlanes, ZPixmap);
        if (!image) return out;
        out.reserve(size_t(w) * size_t(h));
        for (int j = 0; j < h; ++j)
            for (int i = 0; i < w; ++i)
                out.push_back(uint32_t(XGetPixel(image, i, j)) & 0xFFFFFFu);
        XDestroyImage(image);
        return out;
    }

    // Whether the three corners of the window that nothing but the screen's
    // own edge covers (top left, top right, bottom left), 3 x 3 pixels
    // each, all show colour.
    bool cornersShow(uint32_t colour) {
        const int w = m_width;
        const int h = m_height;
        for (auto [x, y] : {std::pair{0, 0}, std::pair{w - 3, 0}, std::pair{0, h - 3}}) {
            const std::vector<uint32_t> p = pixels(x, y, 3, 3);
            if (p.size() != 9) return false;
            for (uint32_t c : p)
                if (c != colour) return false;
        }
        return true;
    }

    // Whether the splash is on the screen: its background at the corners
    // and its picture in the middle.
    bool showsSplash() {
        const std::vector<uint32_t> middle = pixels(m_width / 2, m_height / 2, 1, 1);
        return cornersShow(kSplashCorner) && middle.size() == 1 && middle[0] != kSplashCorner;
    }

    // A digest of the whole window as the screen shows it.
    uint64_t digest() {
        uint64_t h = 1469598103934665603ull;
        for (uint32_t c : pixels(0, 0, m_width, m_height))
            h = (h ^ c) * 1099511628211ull;
        return h;
    }

private:
    long windowPid(::Window w) {
        const Atom pidAtom = XInternAtom(m_display, "_NET_WM_PID", False);
        Atom type = 0;
        int format = 0;
        unsigned long items = 0;
        unsigned long after = 0;
        unsigned char* data = nullptr;
        long pid = -1;
        if (XGetWindowProperty(m_display, w, pidAtom, 0, 1, False, XA_CARDINAL, &type, &format,
                               &items, &after, &data) == Success &&
            data && items == 1 && format == 32)
            pid = long(*reinterpret_cast<unsigned long*>(data));
        if (data) XFree(data);
        return pid;
    }

    Display* m_display;
    int m_x = 0;
    int m_y = 0;
    int m_width = 0;
    int m_height = 0;
};

// The one connection of the run: an X server resets when its last client
// leaves, as it may between two runs of the program, and refuses clients
// while it does.
Screen& theScreen() {
    static Screen screen;
    return screen;
}

// --- One run of the program --------------------------------------------------------

struct StartFigures {
    double windowMs = 0;
    double splashMs = 0;
    double galleryMs = 0;
    double thumbnailsMs = 0;
    double rssGalleryMb = 0;
    double hwmMb = 0;
};

// The built program started with its own surroundings, as a player starts
// it, watched on the screen until the gallery is at rest, then asked to
// quit as the desktop asks (SIGTERM). Answers why it failed, or "".
std::string startProgram(StartFigures& figures) {
    const std::string program = programFile();
    if (program.empty() || ::access(program.c_str(), X_OK) != 0)
        return "no program to start: set PELMAROO_PROGRAM";
    Screen& screen = theScreen();
    if (!screen.open()) return "the X display cannot be opened";
    Surroundings place;
    addShippedPuzzles(place);

    // Made before the fork: the child only execs.
    std::vector<std::string> env;
    const std::map<std::string, std::string> own = {
        {"PELMAROO_RESOURCES", place.resources.string()},
        {"XDG_CONFIG_HOME", place.config.string()},
        {"XDG_CURRENT_DESKTOP", "GNOME"},
        {"PATH", place.bin.string() + ":" + (std::getenv("PATH") ? std::getenv("PATH") : "")},
        {"SDL_AUDIODRIVER", "dummy"},
    };
    for (char** e = environ; *e; ++e) {
        const std::string entry(*e);
        if (!own.count(entry.substr(0, entry.find('=')))) env.push_back(entry);
    }
    for (const auto& [name, value] : own)
        env.push_back(name + "=" + value);
    std::vector<char*> envp;
    for (std::string& e : env)
        envp.push_back(e.data());
    envp.push_back(nullptr);
    char* argv[] = {const_cast<char*>(program.c_str()), nullptr};

    std::fflush(nullptr);
    const Clock::time_point start = Clock::now();
    const pid_t child = ::fork();
    if (child == 0) {
        ::execve(argv[0], argv, envp.data());
        ::_exit(127);
    }
    if (child < 0) return "fork failed";

    auto ended = [&](int& status) { return ::waitpid(child, &status, WNOHANG) == child; };
    int status = 0;
    bool gone = false;
    std::string why;
    auto pollUntil = [&](const std::function<bool()>& seen, double seconds) {
        const Clock::time_point deadline =
            Clock::now() +
            std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(seconds));
        while (Clock::now() < deadline) {
            if (seen()) return true;
            if (ended(status)) {
                gone = true;
                return false;
            }
            std::this_thread::sleep_for(std::chrono::microseconds(500));
        }
        return false;
    };

    // The program shows its window and then counts the splash's two
    // seconds: they end two seconds after the window comes on the screen.
    if (!pollUntil([&] { return screen.findWindow(child); }, 30))
        why = "the window never came on the screen";
    figures.windowMs = millisecondsSince(start);
    if (why.empty() &&
        !pollUntil([&] { return screen.findWindow(child) && screen.showsSplash(); }, 30))
        why = "the splash never came on the screen";
    figures.splashMs = millisecondsSince(start);
    if (why.empty() &&
        !pollUntil([&] { return screen.findWindow(child) && screen.cornersShow(kGalleryCorner); },
                   30))
        why = "the gallery never came on the screen";
    figures.galleryMs = millisecondsSince(start);

    // The thumbnails are decoded one a frame: the gallery is complete when
    // the window stops changing.
    if (why.empty()) {
        uint64_t last = screen.digest();
        double changed = figures.galleryMs;
        while (!gone && millisecondsSince(start) - changed < 1000 &&
               millisecondsSince(start) < figures.galleryMs + 20000) {
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
            const uint64_t now = screen.digest();
            if (now != last) {
                last = now;
                changed = millisecondsSince(start);
            }
            gone = ended(status);
        }
        figures.thumbnailsMs = changed;
        const std::string proc = "/proc/" + std::to_string(child) + "/status";
        figures.rssGalleryMb = statusKilobytes(proc, "VmRSS") / 1024.0;
        figures.hwmMb = statusKilobytes(proc, "VmHWM") / 1024.0;
    }

    if (!gone) {
        ::kill(child, SIGTERM);
        if (!pollUntil([] { return false; }, 30) && !gone) {
            ::kill(child, SIGKILL);
            ::waitpid(child, &status, 0);
            if (why.empty()) why = "the program did not quit";
        }
    }
    if (why.empty() && !(WIFEXITED(status) && WEXITSTATUS(status) == 0))
        why = "the program ended with status " + std::to_string(status);
    return why;
}

void BM_ProgramStartToGallery(benchmark::State& state) {
    if (const std::string why = cannotRun(); !why.empty()) {
        state.SkipWithError(why.c_str());
        return;
    }
    std::map<std::string, std::vector<double>> runs;
    for (auto _ : state) {
        StartFigures f;
        if (const std::string why = startProgram(f); !why.empty()) {
            state.SkipWithError(why.c_str());
            return;
        }
        const double afterSplash = f.galleryMs - (f.windowMs + kSplashMs);
        runs["window_ms"].push_back(f.windowMs);
        runs["splash_ms"].push_back(f.splashMs);
        runs["splash_shown_ms"].push_back(f.galleryMs - f.splashMs);
        runs["first_frame_ms"].push_back(f.galleryMs);
        runs["after_splash_ms"].push_back(afterSplash);
        runs["after_splash_per_splash"].push_back(afterSplash / kSplashMs);
        runs["thumbnails_ms"].push_back(f.thumbnailsMs);
        runs["rss_gallery_mb"].push_back(f.rssGalleryMb);
        runs["hwm_mb"].push_back(f.hwmMb);
    }
    for (const auto& [name, values] : runs)
        state.counters[name] = median(values);
    const std::vector<double>& after = runs["after_splash_ms"];
    state.counters["worst_after_splash_ms"] = *std::max_element(after.begin(), after.end());
    programSize(state);
}
BENCHMARK(BM_ProgramStartToGallery)->Iterations(5)->Unit(benchmark::kMillisecond);

// --- 1000 pieces -------------------------------------------------------------------

bool thumbnailsDecoded(JigsawCanvas& canvas) {
    jigsaw::GallerySprite* gallery = canvas.gallery();
    if (!gallery) return false;
    for (int i = 0; i < gallery->getThumbnailCount(); ++i) {
        jigsaw::ThumbnailSprite* t = gallery->getThumbnail(i);
        if (t && t->visible() && !t->isImageLoaded()) return false;
    }
    return true;
}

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

// The game driven to 1000 pieces in this process, which has done nothing
// before: its figures go to file; answers the exit code of the run.
int driveToThousandPieces(bool rotation, const char* file) {
    Surroundings place;
    addShippedPuzzles(place);
    place.enter();
    Game game;
    if (!game.frame || !game.ready()) return 1;
    JigsawCanvas* canvas = game.canvas();
    game.pumpUntil([&] { return thumbnailsDecoded(*canvas); });
    game.pump(0.5);
    const long gallery = statusKilobytes("/proc/self/status", "VmRSS");
    if (!startNear(game, rotation, kPieces)) return 2;
    // A second of play: the table drawn, the tips and the clock going.
    game.pump(1.0);
    game.settle();
    bench::writeFigures(file,
                        {
                            {"rss_gallery_mb", gallery / 1024.0},
                            {"rss_play_mb", statusKilobytes("/proc/self/status", "VmRSS") / 1024.0},
                            {"hwm_mb", statusKilobytes("/proc/self/status", "VmHWM") / 1024.0},
                            {"pieces", double(canvas->pieces().size())},
                        });
    return game.quit();
}

void BM_ProgramMemoryThousandPieces(benchmark::State& state) {
    if (const std::string why = cannotRun(); !why.empty()) {
        state.SkipWithError(why.c_str());
        return;
    }
    const bool rotation = state.range(0) != 0;
    if (const char* file = bench::ownProcessFigures()) {
        // The game's run ends the process, as the program's would.
        std::fflush(nullptr);
        std::exit(driveToThousandPieces(rotation, file));
    }
    bench::Figures figures;
    StartFigures program;
    std::string why;
    // Connected before the driven run, whose end may leave the server
    // without a client.
    theScreen();
    for (auto _ : state) {
        figures = bench::runAlone(
            "BM_ProgramMemoryThousandPieces/" + std::to_string(state.range(0)), why);
        if (why.empty()) why = startProgram(program);
    }
    if (!why.empty()) {
        state.SkipWithError(why.c_str());
        return;
    }
    for (const auto& [name, value] : figures)
        state.counters[name] = value;
    state.counters["rss_gallery_program_mb"] = program.rssGalleryMb;
    if (program.rssGalleryMb > 0)
        state.counters["gallery_per_program"] = figures["rss_gallery_mb"] / program.rssGalleryMb;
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
