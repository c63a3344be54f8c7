// SPDX-License-Identifier: MIT
// The whole program under a virtual display, driven as a player would: a
// folder of resources with puzzles of the test's own, a private
// configuration folder, a recording browser and desktop, and mouse and key
// events handed to SDL exactly as the desktop would deliver them.
//
// Each run of the game happens in a child process of its own, as the
// program would run, so that a second run starts from nothing but what the
// first left on disk, and the exit code is the program's own. The child
// reports what it checked on standard error and through its exit code; the
// parent asserts on that code.
#pragma once

#include "jigsaw/JigsawCanvas.h"
#include "jigsaw/JigsawFrame.h"
#include "jigsaw/PieceSprite.h"
#include "jigsaw/Startup.h"
#include "jigsaw/jighandler/JigInfo.h"
#include "jigsaw/screens/BackgroundSprite.h"
#include "jigsaw/screens/GallerySprite.h"
#include "jigsaw/screens/MenuSprite.h"
#include "jigsaw/screens/PictureSprite.h"
#include "jigsaw/screens/StartDialog.h"
#include "jigsaw/screens/ThumbnailSprite.h"
#include "lang/ByteArray.h"
#include "lang/Lock.h"
#include "platform/Alert.h"
#include "platform/EventLoop.h"
#include "platform/Window.h"
#include "sprite/ButtonSprite.h"
#include "sprite/Sprite.h"
#include "util/Vector.h"

#include <SDL.h>
#include <png.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <tuple>
#include <utility>
#include <vector>

namespace game_test {

namespace fs = std::filesystem;

// Puzzle files are packed by the build's own tool, as a player adding a
// puzzle would.
inline std::string jigpack() {
    return PELMAROO_JIGPACK;
}

inline std::string buildResources() {
    const char* r = std::getenv("PELMAROO_RESOURCES");
    return r ? r : "";
}

inline void writeFile(const fs::path& path, const std::string& text) {
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << text;
}

inline std::string readFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// An integer option as the preferences file holds it; def when absent.
inline int storedInt(const std::string& prefs, const std::string& key, int def) {
    const std::string tag = "<key>" + key + "</key>";
    const size_t at = prefs.find(tag);
    if (at == std::string::npos) return def;
    const size_t value = prefs.find("<integer>", at);
    if (value == std::string::npos) return def;
    return std::atoi(prefs.c_str() + value + 9);
}

// A test's surroundings: a resources folder holding the build's media and a
// puzzle folder of its own, a configuration folder, and a PATH whose
// xdg-open and gsettings only record what they were asked.
class Surroundings {
public:
    Surroundings() {
        root = fs::temp_directory_path() /
               ("pelmaroo-game-" + std::to_string(::getpid()) + "-" + std::to_string(s_count++));
        fs::remove_all(root);
        resources = root / "Resources";
        config = root / "config";
        bin = root / "bin";
        pictures = root / "Pictures";
        fs::create_directories(resources / "Puzzles");
        fs::create_directories(config);
        fs::create_directories(bin);
        for (const fs::directory_entry& e : fs::directory_iterator(buildResources())) {
            if (e.path().filename() == "Puzzles") continue;
            fs::create_symlink(e.path(), resources / e.path().filename());
        }
        for (const char* tool : {"xdg-open", "gsettings"}) {
            const fs::path script = bin / tool;
            writeFile(script, std::string("#!/bin/sh\necho \"") + tool + " $*\" >> \"" +
                                  (root / "launched.txt").string() + "\"\n");
            fs::permissions(script, fs::perms::owner_all);
        }
        writeFile(config / "user-dirs.dirs", "XDG_PICTURES_DIR=\"" + pictures.string() + "\"\n");
    }
    ~Surroundings() {
        std::error_code ignored;
        fs::permissions(config, fs::perms::owner_all, fs::perm_options::add, ignored);
        fs::remove_all(root, ignored);
    }
    Surroundings(const Surroundings&) = delete;
    Surroundings& operator=(const Surroundings&) = delete;

    // Packs a puzzle of a picture from the build's own puzzles (their
    // pictures are realistic) into a category folder.
    void addPuzzle(const std::string& category, const std::string& file, const std::string& name,
                   bool desktopPicture = false,
                   const std::string& source = "Landscapes/mountain-lake.jig") {
        const fs::path folder = resources / "Puzzles" / category;
        fs::create_directories(folder);
        if (!fs::exists(folder / "categoryName.png"))
            fs::copy_file(fs::path(buildResources()) / "Puzzles" / "Landscapes" /
                              "categoryName.png",
                          folder / "categoryName.png");
        const fs::path pictures = root / "pictures";
        fs::create_directories(pictures);
        const fs::path from = fs::path(buildResources()) / "Puzzles" / source;
        const std::string picture = extract(from, pictures / (file + ".picture"), Part::Picture);
        const std::string thumbnail =
            extract(from, pictures / (file + ".thumbnail"), Part::Thumbnail);
        const std::string command =
            "'" + jigpack() + "' --name '" + name + "' --pack-id test --pack-name 'Test pack'" +
            " --description 'A puzzle of the tests.' --desktop-picture " +
            (desktopPicture ? "yes" : "no") + " --thumbnail '" + thumbnail + "' --picture '" +
            picture + "' '" + (folder / file).string() + "'";
        if (std::system(command.c_str()) != 0)
            std::fprintf(stderr, "jigpack failed: %s\n", command.c_str());
    }

    // The environment a run of the game sees.
    void enter() const {
        setenv("PELMAROO_RESOURCES", resources.c_str(), 1);
        setenv("XDG_CONFIG_HOME", config.c_str(), 1);
        setenv("XDG_CURRENT_DESKTOP", "GNOME", 1);
        const std::string path =
            bin.string() + ":" + (std::getenv("PATH") ? std::getenv("PATH") : "");
        setenv("PATH", path.c_str(), 1);
    }

    std::string launched() const { return readFile(root / "launched.txt"); }
    fs::path preferences() const { return config / "pelmaroo" / "tallowick.Jigsaw.plist"; }

    fs::path root, resources, config, bin, pictures;

private:
    enum class Part { Picture, Thumbnail };
    // A picture of an existing puzzle file, as a picture file of its own.
    static std::string extract(const fs::path& source, const fs::path& out, Part part) {
        const lang::String path(source.c_str());
        lang::ByteArray bytes;
        if (part == Part::Picture) {
            jighandler::JigInfo::GetJPEG(path, bytes);
        } else {
            jighandler::JigInfo info;
            info.ReadInfo(path);
            const std::string all = readFile(source);
            bytes.setSize(info.thumbLength);
            std::memcpy(bytes.data, all.data() + info.thumbOffset,
                        static_cast<size_t>(info.thumbLength));
        }
        std::ofstream(out, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data), bytes.length);
        return out.string();
    }
    static inline int s_count = 0;
};

// Runs body as one run of the program, in a child process; answers its exit
// code, or 128 + the signal that ended it.
inline int runAsProgram(const std::function<int()>& body) {
    std::fflush(nullptr);
    const pid_t child = ::fork();
    if (child == 0) {
        const int code = body();
        std::fflush(nullptr);
        std::exit(code);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    if (WIFEXITED(status)) return WEXITSTATUS(status);
    return 128 + WTERMSIG(status);
}

// Runs body as a run of the program and kills it after seconds, as a power
// cut would.
inline void runAndKill(const std::function<int()>& body, double seconds) {
    std::fflush(nullptr);
    const pid_t child = ::fork();
    if (child == 0) std::_Exit(body());
    std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
    ::kill(child, SIGKILL);
    int status = 0;
    ::waitpid(child, &status, 0);
}

// The checks of a child: failures go to standard error and count.
struct Checks {
    int failures = 0;
    bool that(bool ok, const std::string& what) {
        if (!ok) {
            ++failures;
            std::fprintf(stderr, "CHECK FAILED: %s\n", what.c_str());
        }
        return ok;
    }
};

// Writes what the window shows to file, as an opaque PNG. Main task.
inline bool writePng(platform::Window& window, const fs::path& file) {
    platform::PixelBuffer pixels = window.pixels();
    if (pixels.isEmpty()) return false;
    fs::create_directories(file.parent_path());
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = static_cast<png_uint_32>(pixels.width);
    image.height = static_cast<png_uint_32>(pixels.height);
    image.format = PNG_FORMAT_BGRA;
    std::vector<uint32_t> opaque(static_cast<size_t>(pixels.width) * pixels.height);
    for (int y = 0; y < pixels.height; ++y)
        for (int x = 0; x < pixels.width; ++x)
            opaque[static_cast<size_t>(y) * pixels.width + x] = pixels.row(y)[x] | 0xFF000000u;
    return png_image_write_to_file(&image, file.c_str(), 0, opaque.data(), 0, nullptr) != 0;
}

// Something done to the window while the splash runs, `at` seconds after the
// splash first reached the screen. The splash cannot end while a step runs,
// so a step may run the event loop (Game::waitFor) to wait for what it
// caused.
struct SplashStep {
    double at;
    std::function<void(platform::Window&)> action;
};

// Runs splash steps while it lives. The splash runs inside the game's
// opening, before the test knows the frame or its window, so the window is
// found where its pixels go to the screen (which this then does itself), and
// the steps run from a timer of the event loop the splash runs. Main task.
class SplashWatch {
public:
    explicit SplashWatch(std::vector<SplashStep> steps) : m_steps(std::move(steps)) {
        if (m_steps.empty()) return;
        s_window = nullptr;
        s_mapped = false;
        m_previous = platform::Window::setScreenUpdate(&shown);
        SDL_AddEventWatch(&mapped, nullptr);
        m_timer = platform::EventLoop::addTimer(0.05, 0.05, [this] { runDue(); });
    }
    ~SplashWatch() {
        if (m_steps.empty()) return;
        platform::EventLoop::removeTimer(m_timer);
        SDL_DelEventWatch(&mapped, nullptr);
        platform::Window::setScreenUpdate(m_previous);
        s_window = nullptr;
    }
    SplashWatch(const SplashWatch&) = delete;
    SplashWatch& operator=(const SplashWatch&) = delete;

    // How many steps the splash ended before.
    int left() const { return static_cast<int>(m_steps.size() - m_done); }
    // When the splash first reached the screen and when it ended, counted
    // from the opening, for the messages of a splash that ended early.
    std::string timing() const {
        using Seconds = std::chrono::duration<double>;
        const auto now = std::chrono::steady_clock::now();
        if (!s_window)
            return "never on screen, ended after " +
                   std::to_string(Seconds(now - m_opened).count()) + " s";
        return "on screen after " + std::to_string(Seconds(s_firstShown - m_opened).count()) +
               " s, ended after " + std::to_string(Seconds(now - m_opened).count()) + " s";
    }

private:
    static void shown(platform::Window& window, const platform::Box* boxes, int count) {
        if (!s_window) {
            s_window = &window;
            s_firstShown = std::chrono::steady_clock::now();
        }
        std::vector<SDL_Rect> rects;
        for (int i = 0; i < count; ++i)
            rects.push_back({boxes[i].left, boxes[i].top, boxes[i].right - boxes[i].left,
                             boxes[i].bottom - boxes[i].top});
        if (SDL_Window* sdl = SDL_GetWindowFromID(window.sdlId()))
            SDL_UpdateWindowSurfaceRects(sdl, rects.data(), count);
    }
    // The window was shown: the splash has begun.
    static int mapped(void*, SDL_Event* event) {
        if (event->type == SDL_WINDOWEVENT && event->window.event == SDL_WINDOWEVENT_SHOWN)
            s_mapped = true;
        return 0;
    }
    void runDue() {
        // A busy machine may bring the splash to the screen only in the last
        // turn of its loop: once its window is shown, the splash is held here
        // (it cannot end while this runs) until its first picture is on
        // screen, so that the steps get their time.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(300);
        while (!s_window && s_mapped && std::chrono::steady_clock::now() < deadline)
            platform::EventLoop::dispatchOne(0.01);
        if (!s_window) return;
        const double since =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - s_firstShown).count();
        while (m_done < m_steps.size() && m_steps[m_done].at <= since)
            m_steps[m_done++].action(*s_window);
    }

    std::vector<SplashStep> m_steps;
    const std::chrono::steady_clock::time_point m_opened = std::chrono::steady_clock::now();
    size_t m_done = 0;
    platform::EventLoop::TimerId m_timer = 0;
    platform::Window::ScreenUpdate m_previous = nullptr;
    static inline platform::Window* s_window = nullptr;
    static inline bool s_mapped = false;
    static inline std::chrono::steady_clock::time_point s_firstShown;
};

// One run of the game, in the process of a child.
class Game {
public:
    // Whether the alerts are the scripted ones of `alerts` or the real ones
    // the player gets on the display.
    enum class Alerts { Scripted, Real };

    // The steps run while the splash is up; those it ended before are
    // counted in splashStepsLeft.
    explicit Game(std::vector<SplashStep> duringSplash = {}, Alerts kind = Alerts::Scripted) {
        if (kind == Alerts::Scripted) platform::Alert::setBackend(&alerts);
        SplashWatch watch(std::move(duringSplash));
        frame = jigsaw::openGame(startCode);
        splashStepsLeft = watch.left();
        if (splashStepsLeft > 0) std::fprintf(stderr, "splash: %s\n", watch.timing().c_str());
    }
    ~Game() {
        // A run that ends early, on a failed check, ends the game as a quit
        // does, so that none of its threads outlives what this run gave it
        // (the scripted alerts).
        if (jigsaw::JigsawCanvas* c = canvas(); c && c->isStarted() && !c->isStopped()) {
            frame->quit();
            waitFor([] { return platform::EventLoop::quitRequested(); });
        }
        platform::EventLoop::discardPosted();
        if (frame) frame->release();
        platform::Alert::setBackend(nullptr);
    }

    jigsaw::JigsawCanvas* canvas() const {
        return frame ? static_cast<jigsaw::JigsawCanvas*>(frame->canvas()) : nullptr;
    }
    platform::Window* window() const { return frame ? frame->topLevelWindow() : nullptr; }

    // Runs f with the game's state held still: the canvas's monitor, under
    // which the game's threads change it.
    template <class F> auto read(F f) {
        jigsaw::JigsawCanvas* c = canvas();
        if (!c) return f();
        lang::Lock hold(*c, lang::Lock::NoRef);
        return f();
    }
    bool eventsHandled() { return !canvas()->eventsPending(); }

    // How long any wait of the driver may last before it counts as a
    // fault: never a pause, and generous enough for a sanitizer's build
    // on a busy machine of two cores.
    static constexpr double kBound = 300;

    // Runs the event loop until done holds; false after seconds. Also from
    // a splash step, where it runs nested in the splash's own loop and no
    // game state exists yet to be held still.
    static bool waitFor(const std::function<bool()>& done, double seconds = kBound) {
        const auto deadline =
            std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
        while (!done()) {
            if (std::chrono::steady_clock::now() >= deadline) return false;
            platform::EventLoop::dispatchOne(0.01);
        }
        return true;
    }

    // Runs the event loop until done holds (asked with the game's state
    // held still); false after seconds.
    bool pumpUntil(const std::function<bool()>& done, double seconds = kBound) {
        const auto deadline =
            std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
        while (!read(done)) {
            if (std::chrono::steady_clock::now() >= deadline) return false;
            platform::EventLoop::dispatchOne(0.01);
        }
        return true;
    }
    static void pump(double seconds) { platform::EventLoop::runFor(seconds); }

    // Loaded, started and showing the gallery, with the keyboard. The
    // loading thread starts the canvas before it shows it, and a hidden
    // canvas takes no press: a busy machine may keep the two apart.
    bool ready() {
        if (!pumpUntil([&] {
                return canvas() && canvas()->isStarted() && canvas()->visible() &&
                       canvas()->state() == jigsaw::JigsawCanvas::StateChooser;
            }))
            return false;
        SDL_Event focus{};
        focus.type = SDL_WINDOWEVENT;
        focus.window.windowID = window()->sdlId();
        focus.window.event = SDL_WINDOWEVENT_FOCUS_GAINED;
        SDL_PushEvent(&focus);
        return pumpUntil([&] { return window()->isActive(); });
    }
    // Every event sent so far has reached the game and been handled, and a
    // frame drawn since is on the screen. The bound only ends a run that
    // went wrong: a busy machine may take long for either.
    bool settle() {
        jigsaw::JigsawCanvas* c = canvas();
        const bool handled = pumpUntil([&] { return inputHandled(); });
        const int32_t frame = c->frameCounter();
        const bool drawn = pumpUntil([&] {
            return !c->isStarted() || c->isStopped() ||
                   (c->frameCounter() > frame && !c->updatePending());
        });
        if (!handled || !drawn)
            std::fprintf(stderr, "settle: %s after %.0f s\n",
                         handled ? "no frame reached the screen" : "events still wait", kBound);
        return handled && drawn;
    }
    // Whether all input sent to the window has left SDL's queue, where the
    // game knows nothing of it yet, and the game has handled it.
    bool inputHandled() {
        return !SDL_HasEvents(SDL_KEYDOWN, SDL_MOUSEWHEEL) && !SDL_HasEvent(SDL_WINDOWEVENT) &&
               eventsHandled();
    }

    // The window has the keyboard, as after the player's first click: a
    // press in an inactive window would only activate it. A virtual display
    // without a window manager may take the focus away at any time.
    void focus() {
        if (window()->isActive()) return;
        SDL_Event focus{};
        focus.type = SDL_WINDOWEVENT;
        focus.window.windowID = window()->sdlId();
        focus.window.event = SDL_WINDOWEVENT_FOCUS_GAINED;
        SDL_PushEvent(&focus);
        waitFor([&] { return window()->isActive(); });
    }
    void button(Uint32 type, int x, int y, Uint8 which = SDL_BUTTON_LEFT) {
        if (type == SDL_MOUSEBUTTONDOWN) focus();
        SDL_Event e{};
        e.type = type;
        e.button.windowID = window()->sdlId();
        e.button.button = which;
        e.button.clicks = 1;
        e.button.state = type == SDL_MOUSEBUTTONDOWN ? SDL_PRESSED : SDL_RELEASED;
        e.button.x = x;
        e.button.y = y;
        SDL_PushEvent(&e);
    }
    void move(int x, int y, bool held = false) {
        SDL_Event e{};
        e.type = SDL_MOUSEMOTION;
        e.motion.windowID = window()->sdlId();
        e.motion.state = held ? SDL_BUTTON_LMASK : 0;
        e.motion.x = x;
        e.motion.y = y;
        SDL_PushEvent(&e);
    }
    void click(int x, int y) {
        move(x, y);
        button(SDL_MOUSEBUTTONDOWN, x, y);
        button(SDL_MOUSEBUTTONUP, x, y);
        settle();
    }
    // Presses at from, moves there in steps and lets go at to.
    void drag(int fromX, int fromY, int toX, int toY, int steps = 8) {
        move(fromX, fromY);
        button(SDL_MOUSEBUTTONDOWN, fromX, fromY);
        settle();
        for (int i = 1; i <= steps; ++i)
            move(fromX + (toX - fromX) * i / steps, fromY + (toY - fromY) * i / steps, true);
        settle();
        button(SDL_MOUSEBUTTONUP, toX, toY);
        settle();
    }
    // A key as the desktop sends it: the key, then its text.
    void key(SDL_Keycode sym, SDL_Scancode code, const char* text, Uint16 mod = KMOD_NONE) {
        SDL_Event down{};
        down.type = SDL_KEYDOWN;
        down.key.windowID = window()->sdlId();
        down.key.state = SDL_PRESSED;
        down.key.keysym.sym = sym;
        down.key.keysym.scancode = code;
        down.key.keysym.mod = mod;
        SDL_PushEvent(&down);
        if (text) {
            SDL_Event typed{};
            typed.type = SDL_TEXTINPUT;
            typed.text.windowID = window()->sdlId();
            std::snprintf(typed.text.text, sizeof typed.text.text, "%s", text);
            SDL_PushEvent(&typed);
        }
        SDL_Event up = down;
        up.type = SDL_KEYUP;
        up.key.state = SDL_RELEASED;
        SDL_PushEvent(&up);
        settle();
    }

    // The player drags the window to a new size.
    bool resizeWindow(int w, int h) {
        SDL_SetWindowSize(SDL_GetWindowFromID(window()->sdlId()), w, h);
        return pumpUntil(
            [&] { return canvas()->getSize().width == w && canvas()->getSize().height == h; });
    }

    // The desktop's quit key, then the event loop until the program ends;
    // answers the program's exit code.
    int quit() {
        key(SDLK_q, SDL_SCANCODE_Q, nullptr, KMOD_LCTRL);
        platform::EventLoop::run();
        return frame->exitCode();
    }

    // The centre of a sprite, in the canvas's coordinates.
    static std::pair<int, int> centre(sprite::Sprite* s) {
        const util::RectangleNM* b = s->getBounding();
        return {b->x + b->width / 2, b->y + b->height / 2};
    }

    // Where to press a sprite inside a screen: the middle of its bounds, in
    // the canvas's coordinates.
    static std::pair<int, int> at(sprite::Sprite* screen, sprite::Sprite* child) {
        const util::RectangleNM* b = child->getBounding();
        const int x = screen ? screen->getX() : 0;
        const int y = screen ? screen->getY() : 0;
        return {x + b->x + b->width / 2, y + b->y + b->height / 2};
    }
    // A screen may still be sliding in, however long a busy machine makes
    // that: the press goes where the button has stood still for a few
    // frames, or, past the bound, where it is then.
    void clickOn(sprite::Sprite* screen, sprite::Sprite* child) {
        const auto where = [&] { return read([&] { return at(screen, child); }); };
        const auto deadline =
            std::chrono::steady_clock::now() + std::chrono::duration<double>(kBound);
        std::pair<int, int> spot = where();
        for (int still = 0; still < 3 && std::chrono::steady_clock::now() < deadline;) {
            pump(0.04);
            const std::pair<int, int> now = where();
            still = now == spot ? still + 1 : 0;
            spot = now;
        }
        move(spot.first, spot.second);
        click(spot.first, spot.second);
    }

    // Clicks the middle of a thumbnail's picture.
    void clickThumbnail(jigsaw::ThumbnailSprite* thumbnail) {
        click(thumbnail->getX() + 60, thumbnail->getY() + 40);
    }

    // The start dialog glides up from the bottom edge; a press meant for
    // one of its buttons would miss it on the way.
    bool startDialogAtRest(jigsaw::StartDialog* start) {
        jigsaw::JigsawCanvas* c = canvas();
        return pumpUntil([&] { return start->getY() + start->getHeight() == c->getSize().height; });
    }

    // From the gallery: the puzzle thumbnail i of the current category,
    // then the start dialog with rotation as asked and the knob at the
    // track's left end (the fewest pieces), or moved right until the grid
    // has `pieces` pieces; answers whether play began.
    bool startPuzzle(int i, bool rotation, int pieces = 0) {
        jigsaw::JigsawCanvas* c = canvas();
        jigsaw::ThumbnailSprite* thumbnail = c->gallery()->getThumbnail(i);
        if (!thumbnail) return false;
        clickThumbnail(thumbnail);
        auto* start =
            static_cast<jigsaw::StartDialog*>(c->layer(jigsaw::JigsawCanvas::LayerStartDialog));
        // A large picture takes a while to fit for the preview.
        if (!pumpUntil([&] { return start->visible(); })) {
            std::fprintf(
                stderr,
                "startPuzzle: no start dialog (state %d, gallery %s, %zu alerts, window %s, "
                "thumbnail %s at %d,%d)\n",
                static_cast<int>(c->state()), c->gallery()->visible() ? "shown" : "hidden",
                alerts.shown.size(), window()->isActive() ? "active" : "inactive",
                thumbnail->visible() ? "shown" : "hidden", thumbnail->getX(), thumbnail->getY());
            return false;
        }
        if (!startDialogAtRest(start)) return false;
        if (jigsaw::PieceSprite::getRotationAllowed() != rotation)
            clickOn(start, start->rotationButton());
        auto [kx, ky] = at(start, start->knob());
        drag(kx, ky, 1, ky);
        if (pieces > 0) {
            auto [lx, ly] = at(start, start->knob());
            move(lx, ly);
            button(SDL_MOUSEBUTTONDOWN, lx, ly);
            settle();
            auto count = [] {
                return jigsaw::PieceSprite::getRows() * jigsaw::PieceSprite::getCols();
            };
            for (int x = lx + 1; x < lx + 400 && count() < pieces; ++x) {
                move(x, ly, true);
                pumpUntil([&] { return inputHandled(); });
            }
            auto [ex, ey] = at(start, start->knob());
            button(SDL_MOUSEBUTTONUP, ex, ey);
            settle();
            if (count() != pieces) {
                std::fprintf(stderr, "startPuzzle: the knob gives %d pieces, not %d\n", count(),
                             pieces);
                return false;
            }
        }
        clickOn(start, start->startButton());
        return pumpUntil([&] { return c->state() == jigsaw::JigsawCanvas::StatePlaying; });
    }

    // Whether a gadget or the resize grip takes a press at (x, y) before
    // the pieces are asked.
    static bool takenBefore(jigsaw::JigsawCanvas& c, int x, int y) {
        sprite::SpriteBase* grip = c.layer(jigsaw::JigsawCanvas::LayerGrip);
        return c.isLocationUnderSomething(x, y) || (grip && grip->hittest(x, y));
    }

    // The piece a press at (x, y) would find, or null when something else
    // takes the press there.
    static jigsaw::PieceSprite* pieceAt(jigsaw::JigsawCanvas& c, int x, int y) {
        if (takenBefore(c, x, y)) return nullptr;
        jigsaw::BackgroundSprite* table = c.table();
        for (int i = table->getChildCount() - 1; i >= 0; --i) {
            sprite::SpriteBase* child = table->elementAt(i);
            if (!child || !child->visible()) continue;
            if (child->typeof(jigsaw::PieceSprite::type())) {
                auto* piece = static_cast<jigsaw::PieceSprite*>(child);
                if (piece->hittest(x, y) && piece->hittestImage(x, y)) return piece;
            } else if (child == c.referencePicture() && child->hittest(x, y)) {
                return nullptr;
            }
        }
        return nullptr;
    }

    // A point where a press picks up piece's group, from where the pointer
    // can be moved by (dx, dy) without leaving the table.
    static std::optional<std::pair<int, int>>
    gripOf(jigsaw::JigsawCanvas& c, jigsaw::PieceSprite& piece, int dx = 0, int dy = 0) {
        const int w = c.getSize().width;
        const int h = c.getSize().height;
        auto inside = [&](int x, int y) { return x >= 0 && y >= 0 && x < w && y < h; };
        for (int i = 0; i < c.pieces().size(); ++i) {
            auto* member = static_cast<jigsaw::PieceSprite*>(c.pieces().elementAt(i));
            if (member->getGroup() != piece.getGroup()) continue;
            const util::RectangleNM b(member->getX(), member->getY(), member->getWidth(),
                                      member->getHeight());
            for (int y = b.y + 2; y < b.y + b.height; y += 3)
                for (int x = b.x + 2; x < b.x + b.width; x += 3) {
                    if (!inside(x, y) || !inside(x + dx, y + dy)) continue;
                    jigsaw::PieceSprite* found = pieceAt(c, x, y);
                    if (found && found->getGroup() == piece.getGroup()) return std::make_pair(x, y);
                }
        }
        return std::nullopt;
    }

    // Why gripOf found nothing: for each piece of the group, where it lies
    // and what the points it shows meet instead of it.
    static std::string gripReport(jigsaw::JigsawCanvas& c, jigsaw::PieceSprite& piece, int dx,
                                  int dy) {
        const int w = c.getSize().width;
        const int h = c.getSize().height;
        auto inside = [&](int x, int y) { return x >= 0 && y >= 0 && x < w && y < h; };
        std::string report = "table " + std::to_string(w) + " x " + std::to_string(h) + ", by " +
                             std::to_string(dx) + "," + std::to_string(dy) + "\n";
        for (int i = 0; i < c.pieces().size(); ++i) {
            auto* member = static_cast<jigsaw::PieceSprite*>(c.pieces().elementAt(i));
            if (member->getGroup() != piece.getGroup()) continue;
            int shown = 0, outside = 0, gadget = 0, covered = 0, nothing = 0, other = 0;
            std::string under;
            jigsaw::PieceSprite* cover = nullptr;
            for (int y = member->getY() + 2; y < member->getY() + member->getHeight(); y += 3)
                for (int x = member->getX() + 2; x < member->getX() + member->getWidth(); x += 3) {
                    if (!member->hittestImage(x, y)) continue;
                    ++shown;
                    if (!inside(x, y) || !inside(x + dx, y + dy)) {
                        ++outside;
                    } else if (takenBefore(c, x, y)) {
                        ++gadget;
                    } else if (jigsaw::PieceSprite* found = pieceAt(c, x, y); !found) {
                        ++nothing;
                    } else if (found->getGroup() != piece.getGroup()) {
                        if (covered++ == 0) cover = found;
                    } else {
                        ++other;
                    }
                }
            if (cover)
                under = " (" + std::to_string(cover->getRow()) + ", " +
                        std::to_string(cover->getCol()) + " at " + std::to_string(cover->getX()) +
                        "," + std::to_string(cover->getY()) + " turned " +
                        std::to_string(cover->getRotation()) +
                        (cover->isConnected() ? ", joined" : ", loose") + ")";
            report += "  (" + std::to_string(member->getRow()) + ", " +
                      std::to_string(member->getCol()) + ") at " + std::to_string(member->getX()) +
                      "," + std::to_string(member->getY()) + (member->visible() ? "" : " hidden") +
                      (member->Animating() ? " gliding" : "") + ": " + std::to_string(shown) +
                      " points, " + std::to_string(outside) + " off the table, " +
                      std::to_string(gadget) + " under gadgets, " + std::to_string(nothing) +
                      " find nothing, " + std::to_string(covered) + " under pieces" + under + ", " +
                      std::to_string(other) + " its own\n";
        }
        return report;
    }

    // Waits until no piece is gliding.
    bool piecesAtRest() {
        jigsaw::JigsawCanvas* c = canvas();
        return pumpUntil([&] {
            for (int i = 0; i < c->pieces().size(); ++i)
                if (static_cast<jigsaw::PieceSprite*>(c->pieces().elementAt(i))->Animating())
                    return false;
            return true;
        });
    }

    // Picks up piece's group from a point that can move by (dx, dy), turns
    // it to rotation degrees (-1: as it is), moves the pointer by (dx, dy)
    // and lets go; answers whether it was put down.
    bool carryBy(jigsaw::PieceSprite& piece, int dx, int dy, int rotation = -1) {
        jigsaw::JigsawCanvas* c = canvas();
        if (!piecesAtRest()) {
            std::fprintf(stderr, "carry: the pieces do not come to rest\n");
            return false;
        }
        const std::optional<std::pair<int, int>> grip =
            read([&] { return gripOf(*c, piece, dx, dy); });
        if (!grip) {
            const std::string why = read([&] { return gripReport(*c, piece, dx, dy); });
            std::fprintf(stderr, "carry: no point picks up (%d, %d)'s group: %s", piece.getRow(),
                         piece.getCol(), why.c_str());
            return false;
        }
        auto [gx, gy] = *grip;
        move(gx, gy);
        button(SDL_MOUSEBUTTONDOWN, gx, gy);
        // The press is the input thread's to handle, however busy the
        // machine.
        if (!pumpUntil([&] { return c->state() == jigsaw::JigsawCanvas::StateDragging; })) {
            std::fprintf(stderr, "carry: the press at %d,%d picked nothing up\n", gx, gy);
            return false;
        }
        for (int turns = 0; rotation >= 0 && piece.getRotation() != rotation && turns < 4; ++turns)
            key(SDLK_SPACE, SDL_SCANCODE_SPACE, " ");
        for (int i = 1; i <= 8; ++i)
            move(gx + dx * i / 8, gy + dy * i / 8, true);
        settle();
        // A short, quick carry would stay in hand: let the time tell.
        pump(0.6);
        button(SDL_MOUSEBUTTONUP, gx + dx, gy + dy);
        settle();
        return pumpUntil([&] { return c->state() != jigsaw::JigsawCanvas::StateDragging; }) &&
               piecesAtRest();
    }

    // Carries piece's group so that piece's middle comes to (cx, cy).
    bool carry(jigsaw::PieceSprite& piece, int cx, int cy) {
        auto [dx, dy] =
            read([&] { return std::make_pair(cx - piece.getCenterX(), cy - piece.getCenterY()); });
        return carryBy(piece, dx, dy);
    }

    // Where piece (row, col) belongs when (1, 1) lies with its middle at
    // (ax, ay) turned rotation degrees.
    static std::pair<int, int> placeOf(int row, int col, int ax, int ay, int rotation) {
        const int x = (col - 1) * jigsaw::PieceSprite::getPieceWidth();
        const int y = (row - 1) * jigsaw::PieceSprite::getPieceHeight();
        switch (rotation) {
        case 90:
            return {ax - y, ay + x};
        case 180:
            return {ax - x, ay - y};
        case 270:
            return {ax + y, ay - x};
        default:
            return {ax + x, ay + y};
        }
    }

    // Puts pieces together as a player would: (1, 1) in the middle of the
    // table, then every other piece in row-major order beside its place, a
    // few pixels off, turned as (1, 1) lies. Stops once `count` pieces have
    // been put (0: all). Answers how many joins failed.
    int assemble(int count = 0) {
        using jigsaw::PieceSprite;
        jigsaw::JigsawCanvas* c = canvas();
        PieceSprite* anchor = PieceSprite::getPiece(1, 1);
        const int rows = PieceSprite::getRows();
        const int cols = PieceSprite::getCols();
        const int r0 = anchor->getRotation();
        int minX = 0, minY = 0, maxX = 0, maxY = 0;
        for (int row = 1; row <= rows; ++row)
            for (int col = 1; col <= cols; ++col) {
                auto [x, y] = placeOf(row, col, 0, 0, r0);
                minX = std::min(minX, x);
                maxX = std::max(maxX, x);
                minY = std::min(minY, y);
                maxY = std::max(maxY, y);
            }
        // The reference picture would hide pieces.
        if (jigsaw::PictureSprite* picture = c->referencePicture(); picture->visible())
            clickOn(picture, picture->closeButton());
        const int ax = c->getSize().width / 2 - (minX + maxX) / 2;
        const int ay = (c->getSize().height - 60) / 2 - (minY + maxY) / 2;
        int failures = 0;
        // The pieces lie at random: (1, 1) may lie wholly under others, and
        // gets another chance after a scatter, as the others do below.
        bool centred = false;
        for (int attempt = 0; attempt < 8 && !centred; ++attempt) {
            if (attempt > 0) {
                key(SDLK_x, SDL_SCANCODE_X, "x");
                piecesAtRest();
            }
            centred = carry(*anchor, ax, ay);
        }
        if (!centred) {
            std::fprintf(stderr, "piece (1, 1) could not be carried to the middle\n");
            ++failures;
        }
        int put = 1;
        for (int row = 1; row <= rows; ++row)
            for (int col = 1; col <= cols; ++col) {
                if (count > 0 && put >= count) return failures;
                PieceSprite* piece = PieceSprite::getPiece(row, col);
                if (piece->getGroup() == anchor->getGroup()) continue;
                // Turned first, where it lies; then it goes to its place,
                // or, where that place is off the table, its neighbours
                // come to it. A piece buried under others gets another
                // chance after a scatter. Neighbours that came to a piece
                // go back to the middle first: wandering, they would carry
                // the places of the pieces still to come off the table.
                bool joined = false;
                for (int attempt = 0; attempt < 8 && !joined; ++attempt) {
                    if (attempt > 0) {
                        key(SDLK_x, SDL_SCANCODE_X, "x");
                        piecesAtRest();
                    }
                    const bool wandered = read([&] {
                        return std::abs(anchor->getCenterX() - ax) > PieceSprite::getPieceWidth() ||
                               std::abs(anchor->getCenterY() - ay) > PieceSprite::getPieceHeight();
                    });
                    if (wandered) carry(*anchor, ax, ay);
                    if (!read([&] { return gripOf(*c, *piece).has_value(); })) continue;
                    if (piece->getRotation() != r0) carryBy(*piece, 0, 0, r0);
                    // Turned where it lies, it may have met a neighbour of
                    // the group and joined it, the last piece completing
                    // the puzzle: then no press picks anything up.
                    joined = read([&] { return piece->getGroup() == anchor->getGroup(); });
                    if (joined) break;
                    auto [dx, dy] = read([&] {
                        auto [x, y] =
                            placeOf(row, col, anchor->getCenterX(), anchor->getCenterY(), r0);
                        return std::make_pair(x + 3 - piece->getCenterX(),
                                              y - 2 - piece->getCenterY());
                    });
                    joined =
                        (carryBy(*piece, dx, dy) && piece->getGroup() == anchor->getGroup()) ||
                        (carryBy(*anchor, -dx, -dy) && piece->getGroup() == anchor->getGroup());
                }
                if (!joined) {
                    std::fprintf(stderr, "piece (%d, %d) did not join\n", row, col);
                    ++failures;
                }
                ++put;
            }
        return failures;
    }

    // Opens the in-game menu, waits for it to come to rest open (a busy
    // machine may take far more than its eight frames' glide) and chooses
    // item k; returns once the press has been handled.
    bool menuItem(int k) {
        jigsaw::MenuSprite* menu = canvas()->menu();
        clickOn(menu, menu->tab());
        if (!pumpUntil([&] { return menu->isExpanded() && menu->getY() == menu->getOpenY(); })) {
            std::fprintf(stderr, "menuItem: the menu does not open\n");
            return false;
        }
        clickOn(menu, menu->item(k));
        return pumpUntil([&] { return inputHandled(); });
    }

    // Writes what the window shows to dir/name.png.
    bool screenshot(const fs::path& dir, const std::string& name) {
        settle();
        return writePng(*window(), dir / (name + ".png"));
    }

    platform::ScriptedAlertBackend alerts;
    jigsaw::MyFrame* frame = nullptr;
    int startCode = 0;
    int splashStepsLeft = 0;
};

} // namespace game_test
