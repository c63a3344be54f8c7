// SPDX-License-Identifier: MIT
// The game's real alerts on a real X display, answered as the player
// answers them (a click on the button, Return, Escape: input that the X
// server delivers to whichever window has the keyboard), on a bare display
// and under a window manager: once the alert is gone the game's window has
// the keyboard again, a click and a key reach the game, and the game is as
// the alert found it. Each run of the game is a child process, and the
// player a thread of it with an X connection of its own.
#include "GameDriver.h"
#include "XDesktop.h"
#include "base/ReadOnlyFolder.h"
#include "jigsaw/screens/ExitDialog.h"
#include "platform/AlertWindow.h"

#include <gtest/gtest.h>

#include <SDL_syswm.h>

#include <atomic>
#include <fcntl.h>
#include <mutex>

namespace game_test {
namespace {

using jigsaw::JigsawCanvas;
using xdesktop::Desktop;

// A run that has not ended by then is taken for a hang.
constexpr unsigned kRunLimitSeconds = 900;
// A run that could not make the configuration folder read-only.
constexpr int kNotBound = 77;
// How long the player waits for what should come at once before giving up
// (the run then fails): a bound on a fault, generous for a busy machine.
constexpr double kPatience = 60;
// How long the player waits for what may not come: the keyboard back at the
// alert after a click elsewhere.
constexpr double kShortPatience = 10;

int runBounded(const std::function<int()>& body) {
    return runAsProgram([&] {
        ::alarm(kRunLimitSeconds);
        return body();
    });
}

// What the player does with the alert up: answers it (a click on its
// button, Return, Escape), clicks the game's window behind it first (its
// middle, and under a window manager its title bar) and then answers with
// Escape, asks the program to quit as the desktop does (the game's close
// box, a logout's SIGTERM), or has another program destroy the alert's
// window (as `xdotool windowclose` does).
enum class Answer {
    Click,
    Return,
    Escape,
    ClickTheGameThenEscape,
    CloseTheGame,
    Terminate,
    DestroyTheAlert
};

// Where the program's own alert window has its buttons, as its watcher
// reports them, for the player to click; empty while no alert is up.
struct AlertButtons {
    std::mutex mutex;
    platform::Box button{0, 0, 0, 0};
    uint32_t sdlId = 0;
};

// The game's window, which the alert is not, though of the same title;
// 0 while the game has none.
std::atomic<unsigned long> gGameWindow{0};

void closeLikeAWindowManager(Desktop& x, ::Window w) {
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = w;
    event.xclient.message_type = XInternAtom(x.display(), "WM_PROTOCOLS", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] =
        static_cast<long>(XInternAtom(x.display(), "WM_DELETE_WINDOW", False));
    event.xclient.data.l[1] = CurrentTime;
    XSendEvent(x.display(), w, False, NoEventMask, &event);
    XSync(x.display(), False);
}

// The game's close box: the window manager's, where one runs, asked as
// a pager asks it.
void closeTheGame(Desktop& x) {
    const ::Window game = gGameWindow;
    if (x.topOf(game) != game) {
        const std::string command = "wmctrl -i -c " + std::to_string(game) + " >/dev/null 2>&1";
        if (std::system(command.c_str()) == 0) return;
    }
    closeLikeAWindowManager(x, game);
}

// The player, on a thread of their own: waits for the alert of process pid
// titled caption to come up with the keyboard, then answers it. An alert
// that does not come up so is closed the way a window manager closes a
// window, so that the run goes on to fail instead of waiting for ever.
class Player {
public:
    Player(long pid, std::string caption, Answer answer, AlertButtons* buttons = nullptr)
        : m_thread([this, pid, caption = std::move(caption), answer, buttons] {
              run(pid, caption, answer, buttons);
          }) {}
    ~Player() {
        if (m_thread.joinable()) m_thread.join();
    }
    bool done() const { return m_done; }
    // Empty when the alert came up and was answered as the player meant.
    std::string trouble() {
        if (m_thread.joinable()) m_thread.join();
        return m_trouble;
    }

private:
    void run(long pid, const std::string& caption, Answer answer, AlertButtons* buttons) {
        Desktop x;
        std::optional<::Window> alert;
        if (!x.open()) {
            m_trouble = Desktop::notOpened();
        } else if (!xdesktop::waitUntil(
                       [&] {
                           return pid != ::getpid() || gGameWindow != 0
                                      ? (alert = find(x, pid, caption)).has_value()
                                      : false;
                       },
                       kPatience)) {
            m_trouble = "the alert \"" + caption + "\" never came on screen";
        } else if (!xdesktop::waitUntil([&] { return x.hasFocus(*alert); }, kPatience)) {
            m_trouble = "the alert \"" + caption + "\" never had the keyboard";
        } else if (answer == Answer::Click) {
            platform::Box b{0, 0, 0, 0};
            xdesktop::waitUntil(
                [&] {
                    std::lock_guard<std::mutex> lock(buttons->mutex);
                    b = buttons->button;
                    return b.right > b.left;
                },
                kPatience);
            if (b.right > b.left) {
                auto [sx, sy] = x.onScreen(*alert, (b.left + b.right) / 2, (b.top + b.bottom) / 2);
                x.click(sx, sy);
            } else {
                m_trouble = "the alert is not the program's own: no button to click";
            }
        } else if (answer == Answer::ClickTheGameThenEscape) {
            const ::Window game = gGameWindow;
            const xdesktop::Place window = x.placeOf(game);
            std::vector<std::pair<int, int>> clicks = {
                {window.x + window.width / 2, window.y + window.height / 2}};
            // A title bar, where a window manager framed the window.
            if (x.topOf(game) != game) clicks.emplace_back(window.x + window.width / 3, window.y + 6);
            for (auto [cx, cy] : clicks) {
                x.click(cx, cy);
                // The keyboard may pass by the game's window on its way back:
                // the player looks again before typing.
                std::this_thread::sleep_for(std::chrono::milliseconds(300));
                if (!xdesktop::waitUntil([&] { return x.hasFocus(*alert); }, kShortPatience)) {
                    m_trouble = "after a click on the game's window the alert has not the "
                                "keyboard (it is on window " + std::to_string(x.focus()) + ")";
                    break;
                }
            }
            x.key(XK_Escape);
        } else if (answer == Answer::CloseTheGame) {
            closeTheGame(x);
        } else if (answer == Answer::Terminate) {
            ::kill(static_cast<pid_t>(pid), SIGTERM);
        } else if (answer == Answer::DestroyTheAlert) {
            XDestroyWindow(x.display(), *alert);
            XSync(x.display(), False);
        } else {
            x.key(answer == Answer::Return ? XK_Return : XK_Escape);
        }
        if (alert && !xdesktop::waitUntil([&] { return !find(x, pid, caption); }, kPatience)) {
            if (m_trouble.empty()) m_trouble = "the alert did not go away when answered";
            closeLikeAWindowManager(x, *alert);
        } else if (alert && !m_trouble.empty()) {
            closeLikeAWindowManager(x, *alert);
        }
        m_done = true;
    }

    // A window that does not tell its process (SDL's message box) is
    // taken by its title alone.
    static std::optional<::Window> find(Desktop& x, long pid, const std::string& caption) {
        return x.find([&](::Window w) {
            const long of = x.pidOf(w);
            return w != gGameWindow && (of == pid || of == -1) && x.titleOf(w) == caption;
        });
    }

    std::atomic<bool> m_done{false};
    std::string m_trouble;
    std::thread m_thread;
};

// A window as the X server knows it.
::Window xWindowOf(platform::Window& window) {
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    SDL_Window* sdl = SDL_GetWindowFromID(window.sdlId());
    if (!sdl || !SDL_GetWindowWMInfo(sdl, &info) || info.subsystem != SDL_SYSWM_X11) return 0;
    return info.info.x11.window;
}
::Window xWindowOf(Game& game) {
    const ::Window w = xWindowOf(*game.window());
    gGameWindow = w;
    return w;
}

// The game's window, known from its first picture on.
std::vector<SplashStep> noteTheGamesWindow() {
    return {{0, [](platform::Window& w) { gGameWindow = xWindowOf(w); }}};
}

// Counts the keys and presses that reach the game's window.
class InputCount {
public:
    explicit InputCount(uint32_t windowId) : m_id(windowId) { SDL_AddEventWatch(&seen, this); }
    ~InputCount() { SDL_DelEventWatch(&seen, this); }
    int keys() const { return m_keys; }

private:
    static int seen(void* self, SDL_Event* e) {
        auto* count = static_cast<InputCount*>(self);
        if (e->type == SDL_KEYDOWN && e->key.windowID == count->m_id) ++count->m_keys;
        return 0;
    }
    uint32_t m_id;
    std::atomic<int> m_keys{0};
};

// The player's desktop had the game's window in front with the keyboard
// when the alert came: a window manager gives it that itself; on a bare
// display the test gives it, as the player's click-to-focus would.
void giveTheKeyboard(Checks& check, Desktop& x, ::Window w) {
    XSetInputFocus(x.display(), w, RevertToParent, CurrentTime);
    XSync(x.display(), False);
    check.that(Game::waitFor([&] { return x.hasFocus(w); }, kPatience),
               "the game's window has the keyboard");
}

// After the alert: the window has the keyboard, and a key pressed on the
// X server reaches the game.
void checkTheGameHasTheKeyboard(Checks& check, Game& game, Desktop& x, ::Window w) {
    check.that(Game::waitFor([&] { return x.hasFocus(w); }, kPatience),
               "the game's window has the keyboard again (the focus is on window " +
                   std::to_string(x.focus()) + ")");
    check.that(Game::waitFor([&] { return game.window()->isActive(); }, kPatience),
               "the game's window is active again");
    InputCount count(game.window()->sdlId());
    x.key(XK_Shift_L);
    check.that(Game::waitFor([&] { return count.keys() > 0; }, kPatience),
               "a key reaches the game");
}

// The gallery's Quit clicked on the X server opens the quit screen.
void checkAClickOpensTheQuitScreen(Checks& check, Game& game, Desktop& x, ::Window w) {
    JigsawCanvas* canvas = game.canvas();
    jigsaw::GallerySprite* gallery = canvas->gallery();
    auto [qx, qy] = game.read(
        [&] { return Game::at(gallery, gallery->getButton(jigsaw::GallerySprite::Button::Quit)); });
    auto [sx, sy] = x.onScreen(w, qx, qy);
    x.click(sx, sy);
    auto* quit = static_cast<jigsaw::ExitDialog*>(canvas->layer(JigsawCanvas::LayerExit));
    check.that(game.pumpUntil([&] { return quit->visible(); }, kPatience),
               "a click on the gallery's Quit opens the quit screen");
}

// The program's own binary started on the run's surroundings, its standard
// error going to errors; 0 when it cannot start.
pid_t startTheProgram(const fs::path& errors) {
    const char* other = std::getenv("PELMAROO_PROGRAM");
    std::string program = other && *other ? other : PELMAROO_PROGRAM;
    char* argv[] = {program.data(), nullptr};
    posix_spawn_file_actions_t files;
    posix_spawn_file_actions_init(&files);
    posix_spawn_file_actions_addopen(&files, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&files, 2, errors.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0600);
    pid_t started = 0;
    if (posix_spawn(&started, program.c_str(), &files, nullptr, argv, environ) != 0) started = 0;
    posix_spawn_file_actions_destroy(&files);
    return started;
}

// Ends a run whose alerts were real: what is still asked is answered Quit.
int endRun(Checks& check, Game& game) {
    platform::Alert::setBackend(&game.alerts);
    game.alerts.answers = {platform::AlertButton::Default, platform::AlertButton::Default};
    return check.failures + game.quit();
}

// The desktop a run is on: a bare display, or one under the window manager
// named.
struct Desk {
    const char* name;
    const char* windowManager;
};

class AlertFocusRun : public testing::TestWithParam<Desk> {
protected:
    void SetUp() override {
        if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no X display";
        if (const char* name = GetParam().windowManager) {
            m_manager.emplace(name);
            if (!m_manager->ready())
                FAIL() << name << " does not manage the display; scripts/install-deps installs it";
        }
    }
    std::optional<xdesktop::WindowManager> m_manager;
};

// A run of the game whose settings are damaged: the alert that says so
// comes as the gallery comes up. body runs in the run's process, with the
// test's own connection to the display and the alert's OK button as the
// alert shows it, and answers the run's exit code.
using DamagedSettingsRun = std::function<int(Checks&, Desktop&, AlertButtons&)>;
int runWithDamagedSettings(const DamagedSettingsRun& body) {
    Surroundings place;
    place.addPuzzle("Animals", "cat.jig", "Cat");
    writeFile(place.preferences(), "<?xml version=\"1.0\"?><plist><dict><key>broken");
    return runBounded([&] {
        place.enter();
        Checks check;
        Desktop x;
        if (!check.that(x.open(), Desktop::notOpened())) return 1;
        AlertButtons buttons;
        platform::AlertWindow::setWatcher([&](platform::AlertWindow& alert) {
            std::lock_guard<std::mutex> lock(buttons.mutex);
            buttons.button = alert.buttonBounds(platform::AlertButton::Default);
        });
        const int code = body(check, x, buttons);
        platform::AlertWindow::setWatcher(nullptr);
        return code;
    });
}

// The desktop's quit key, pressed on the X server.
void pressCtrlQ(Desktop& x) {
    const KeyCode control = XKeysymToKeycode(x.display(), XK_Control_L);
    XTestFakeKeyEvent(x.display(), control, True, CurrentTime);
    x.key(XK_q);
    XTestFakeKeyEvent(x.display(), control, False, CurrentTime);
    XSync(x.display(), False);
}

void checkTheGalleryIsUp(Checks& check, Game& game) {
    check.that(game.pumpUntil([&] {
        return game.canvas() && game.canvas()->isStarted() &&
               game.canvas()->state() == JigsawCanvas::StateChooser;
    }),
               "the gallery is up");
}

// Damaged preferences: the alert comes as the gallery comes up; a click on
// its OK, and the game is the player's. Another program may take the alert
// away instead (destroys its window): that closes it as its close box
// would, and what the X server then refuses about the window, SDL's own
// requests among them, ends nothing: the game has the keyboard, and
// Ctrl+Q ends it with 0.
TEST_P(AlertFocusRun, AfterTheDamagedSettingsAlertTheGalleryTakesClicksAndKeys) {
    for (const Answer answer : {Answer::Click, Answer::DestroyTheAlert}) {
        SCOPED_TRACE(answer == Answer::Click ? "a click on OK" : "the alert's window destroyed");
        const int code =
            runWithDamagedSettings([&](Checks& check, Desktop& x, AlertButtons& buttons) {
                Player player(::getpid(), "Pelmaroo", answer, &buttons);
                Game game(noteTheGamesWindow(), Game::Alerts::Real);
                if (!check.that(game.frame != nullptr, "the game starts")) return 1;
                check.that(game.pumpUntil([&] { return player.done(); }), "the player answers");
                const std::string trouble = player.trouble();
                check.that(trouble.empty(), trouble);
                checkTheGalleryIsUp(check, game);
                const ::Window w = xWindowOf(game);
                checkTheGameHasTheKeyboard(check, game, x, w);
                if (answer == Answer::Click) {
                    checkAClickOpensTheQuitScreen(check, game, x, w);
                    return endRun(check, game);
                }
                pressCtrlQ(x);
                if (!check.that(Game::waitFor([&] { return platform::EventLoop::quitRequested(); },
                                              kPatience),
                                "Ctrl+Q ends the game"))
                    return endRun(check, game);
                platform::EventLoop::run();
                return check.failures + game.frame->exitCode();
            });
        EXPECT_EQ(code, 0);
    }
}

// A window manager that hands the keyboard straight back to the game's
// window whenever the alert of process pid titled caption takes it, for a
// few seconds, on a thread of its own; then the player clicks the alert's
// button. Counts the alert's take-backs.
class KeyboardFight {
public:
    KeyboardFight(long pid, std::string caption, AlertButtons& buttons)
        : m_thread([this, pid, caption = std::move(caption), &buttons] {
              run(pid, caption, buttons);
          }) {}
    ~KeyboardFight() {
        if (m_thread.joinable()) m_thread.join();
    }
    bool done() const { return m_done; }
    // Empty when the fight took place and the alert was clicked.
    std::string trouble() {
        if (m_thread.joinable()) m_thread.join();
        return m_trouble;
    }
    int takeBacks() const { return m_takeBacks; }

private:
    static constexpr double kFightSeconds = 3;

    void run(long pid, const std::string& caption, AlertButtons& buttons) {
        Desktop x;
        std::optional<::Window> alert;
        const auto isAlert = [&](::Window w) {
            return w != gGameWindow && x.pidOf(w) == pid && x.titleOf(w) == caption;
        };
        if (!x.open()) {
            m_trouble = Desktop::notOpened();
        } else if (!xdesktop::waitUntil(
                       [&] { return gGameWindow != 0 && (alert = x.find(isAlert)).has_value(); },
                       kPatience)) {
            m_trouble = "the alert \"" + caption + "\" never came on screen";
        } else {
            fight(x, *alert);
            platform::Box b{0, 0, 0, 0};
            {
                std::lock_guard<std::mutex> lock(buttons.mutex);
                b = buttons.button;
            }
            if (b.right > b.left) {
                auto [sx, sy] = x.onScreen(*alert, (b.left + b.right) / 2, (b.top + b.bottom) / 2);
                x.click(sx, sy);
            } else {
                m_trouble = "the alert is not the program's own: no button to click";
            }
            if (!xdesktop::waitUntil([&] { return !x.find(isAlert); }, kPatience)) {
                if (m_trouble.empty()) m_trouble = "the alert did not go away when clicked";
                closeLikeAWindowManager(x, *alert);
            }
        }
        m_done = true;
    }

    void fight(Desktop& x, ::Window alert) {
        XSelectInput(x.display(), alert, FocusChangeMask);
        XSetInputFocus(x.display(), gGameWindow, RevertToParent, CurrentTime);
        XSync(x.display(), False);
        const auto end = std::chrono::steady_clock::now() +
                         std::chrono::duration<double>(kFightSeconds);
        while (std::chrono::steady_clock::now() < end) {
            while (XPending(x.display())) {
                XEvent e;
                XNextEvent(x.display(), &e);
                if (e.type == FocusIn && e.xfocus.window == alert &&
                    e.xfocus.detail != NotifyPointer) {
                    ++m_takeBacks;
                    XSetInputFocus(x.display(), gGameWindow, RevertToParent, CurrentTime);
                    XSync(x.display(), False);
                }
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        XSelectInput(x.display(), alert, NoEventMask);
        XSync(x.display(), False);
    }

    std::atomic<bool> m_done{false};
    std::atomic<int> m_takeBacks{0};
    std::string m_trouble;
    std::thread m_thread;
};

// A window manager that gives the keyboard back to the game's window each
// time the alert takes it: the alert gives up after a few take-backs
// instead of passing the keyboard to and fro for ever, a click answers it
// as ever, and the game then has the keyboard.
TEST(AlertKeyboardFight, TheAlertGivesUpOnAWindowManagerThatHandsTheKeyboardBack) {
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no X display";
    const int code = runWithDamagedSettings([](Checks& check, Desktop& x, AlertButtons& buttons) {
        KeyboardFight fight(::getpid(), "Pelmaroo", buttons);
        Game game(noteTheGamesWindow(), Game::Alerts::Real);
        if (!check.that(game.frame != nullptr, "the game starts")) return 1;
        check.that(game.pumpUntil([&] { return fight.done(); }), "the player answers");
        const std::string trouble = fight.trouble();
        check.that(trouble.empty(), trouble);
        // Each take-back begins one more round: a handful, not one for
        // every few milliseconds of the fight.
        check.that(fight.takeBacks() <= 8, "the alert took the keyboard back " +
                                               std::to_string(fight.takeBacks()) +
                                               " times from a window manager that handed it "
                                               "straight back");
        checkTheGalleryIsUp(check, game);
        checkTheGameHasTheKeyboard(check, game, x, xWindowOf(game));
        return endRun(check, game);
    });
    EXPECT_EQ(code, 0);
}

// A run of the game with a puzzle on the table that cannot be saved (its
// settings folder made read-only after a first run wrote it), the game's
// window with the keyboard: what body answers is the run's exit code. The
// exit code kNotBound tells that the folder could not be made read-only.
using TableRun = std::function<int(Checks&, Game&, Desktop&, ::Window)>;
int runWithATableThatCannotBeSaved(Surroundings& place, const TableRun& body) {
    place.addPuzzle("Animals", "cat.jig", "Cat");
    if (runBounded([&] {
            place.enter();
            Game game;
            return game.frame && game.ready() ? game.quit() : 1;
        }) != 0)
        return 1;
    const fs::path folder = place.preferences().parent_path();
    testsupport::ReadOnlyFolder readOnlyConfig(place.config.string());
    testsupport::ReadOnlyFolder readOnlyFolder(folder.string());
    return runBounded([&] {
        testsupport::ReadOnlyFolder::dropOverride();
        const std::string probe = (folder / ".probe").string();
        if (const int fd = ::open(probe.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0600); fd >= 0) {
            ::close(fd);
            ::unlink(probe.c_str());
            return kNotBound;
        }
        place.enter();
        Checks check;
        Desktop x;
        if (!check.that(x.open(), Desktop::notOpened())) return 1;
        Game game({}, Game::Alerts::Real);
        if (!check.that(game.frame && game.ready(), "the gallery comes up")) return 1;
        const ::Window w = xWindowOf(game);
        giveTheKeyboard(check, x, w);
        if (!check.that(game.startPuzzle(0, false), "a puzzle starts")) return endRun(check, game);
        return body(check, game, x, w);
    });
}

// Whether the run kept the game and its table: not quitting, playing.
void checkTheGamePlaysOn(Checks& check, Game& game) {
    game.pump(0.5);
    JigsawCanvas* canvas = game.canvas();
    check.that(!game.frame->isQuitting() && !canvas->isStopped(), "Cancel keeps the game");
    check.that(canvas->state() == JigsawCanvas::StatePlaying,
               "at the table, playing, not paused: state " +
                   std::to_string(static_cast<int>(canvas->state())));
}

// The question asked when quitting cannot save the table: Escape keeps the
// game, which is at the table as it was, playing, not paused, and a click
// picks up a piece. So does another program's taking the question away (it
// destroys its window), which counts as its close box: an end there would
// lose the table.
TEST_P(AlertFocusRun, CancelOnTheQuitQuestionReturnsToTheTableAsItWas) {
    for (const Answer answer : {Answer::Escape, Answer::DestroyTheAlert}) {
        SCOPED_TRACE(answer == Answer::Escape ? "Escape" : "the question's window destroyed");
        Surroundings place;
        const int code = runWithATableThatCannotBeSaved(place, [&](Checks& check, Game& game,
                                                                   Desktop& x, ::Window w) {
            JigsawCanvas* canvas = game.canvas();
            const auto table = [&] {
                return game.read([&] {
                    std::string where;
                    for (int i = 0; i < canvas->pieces().size(); ++i) {
                        auto* p = static_cast<jigsaw::PieceSprite*>(canvas->pieces().elementAt(i));
                        where += std::to_string(p->getX()) + "," + std::to_string(p->getY()) + " ";
                    }
                    return where;
                });
            };
            const std::string before = table();
            {
                Player player(::getpid(), "Quit without saving the puzzle?", answer);
                pressCtrlQ(x);
                check.that(game.pumpUntil([&] { return player.done(); }), "the player answers");
                const std::string trouble = player.trouble();
                check.that(trouble.empty(), trouble);
            }
            checkTheGamePlaysOn(check, game);
            check.that(table() == before, "with the puzzle as it was");
            checkTheGameHasTheKeyboard(check, game, x, w);

            // A press on a piece, on the X server, picks it up.
            jigsaw::PieceSprite* piece = jigsaw::PieceSprite::getPiece(1, 1);
            const std::optional<std::pair<int, int>> grip =
                game.read([&] { return Game::gripOf(*canvas, *piece); });
            if (check.that(grip.has_value(), "a piece can be picked up")) {
                auto [sx, sy] = x.onScreen(w, grip->first, grip->second);
                XTestFakeMotionEvent(x.display(), -1, sx, sy, CurrentTime);
                XTestFakeButtonEvent(x.display(), 1, True, CurrentTime);
                XSync(x.display(), False);
                check.that(
                    game.pumpUntil([&] { return canvas->state() == JigsawCanvas::StateDragging; },
                                   kPatience),
                    "a click reaches the game: the piece is picked up");
                // A quick click keeps the piece in hand; the run ends so.
                XTestFakeButtonEvent(x.display(), 1, False, CurrentTime);
                XSync(x.display(), False);
                game.settle();
            }
            return endRun(check, game);
        });
        if (code == kNotBound) GTEST_SKIP() << "the file system takes files in a read-only folder";
        EXPECT_EQ(code, 0);
    }
}

// With the quit question up, a click on the game's window behind it (and
// under a window manager on its title bar) leaves the keyboard with the
// question, which Escape then answers.
TEST_P(AlertFocusRun, AClickOnTheGameBehindTheQuestionLeavesItTheKeyboard) {
    Surroundings place;
    const int code = runWithATableThatCannotBeSaved(place, [&](Checks& check, Game& game,
                                                               Desktop& x, ::Window w) {
        {
            Player player(::getpid(), "Quit without saving the puzzle?",
                          Answer::ClickTheGameThenEscape);
            pressCtrlQ(x);
            check.that(game.pumpUntil([&] { return player.done(); }), "the player answers");
            const std::string trouble = player.trouble();
            check.that(trouble.empty(), trouble);
        }
        checkTheGamePlaysOn(check, game);
        checkTheGameHasTheKeyboard(check, game, x, w);
        return endRun(check, game);
    });
    if (code == kNotBound) GTEST_SKIP() << "the file system takes files in a read-only folder";
    EXPECT_EQ(code, 0);
}

// The desktop asks the game to quit (its close box, a logout's SIGTERM) and
// the table cannot be saved: the game asks whether to quit all the same.
// The desktop asking again while the question is up is the answer: the
// game ends, with 0, saving nothing.
TEST_P(AlertFocusRun, TheDesktopAskingAgainAnswersTheQuitQuestion) {
    for (const Answer quit : {Answer::CloseTheGame, Answer::Terminate}) {
        SCOPED_TRACE(quit == Answer::CloseTheGame ? "the close box" : "SIGTERM");
        Surroundings place;
        const int code = runWithATableThatCannotBeSaved(place, [&](Checks& check, Game& game,
                                                                   Desktop& x, ::Window) {
            const std::string before = readFile(place.preferences());
            Player player(::getpid(), "Quit without saving the puzzle?", quit);
            if (quit == Answer::CloseTheGame)
                closeTheGame(x);
            else
                ::kill(::getpid(), SIGTERM);
            check.that(game.pumpUntil([&] { return player.done(); }), "the player answers");
            const std::string trouble = player.trouble();
            check.that(trouble.empty(), trouble);
            // Asked once, the game ends as it was told.
            if (!check.that(Game::waitFor([&] { return platform::EventLoop::quitRequested(); },
                                          kPatience),
                            "the game ends"))
                return endRun(check, game);
            platform::EventLoop::run();
            check.that(readFile(place.preferences()) == before, "nothing is saved");
            return check.failures + game.frame->exitCode();
        });
        if (code == kNotBound) GTEST_SKIP() << "the file system takes files in a read-only folder";
        EXPECT_EQ(code, 0);
    }
}

// The in-game menu's Save says that the table cannot be saved, and while
// that alert is up the desktop asks the game to quit (its close box, a
// logout's SIGTERM): the one request puts the alert away and ends the game,
// with 0, saving nothing. The quit question that this request raises is
// answered Quit by it, not left up for a second request that a logout
// never sends.
TEST_P(AlertFocusRun, OneQuitFromTheDesktopDuringTheSaveAlertEndsTheGame) {
    for (const Answer quit : {Answer::CloseTheGame, Answer::Terminate}) {
        SCOPED_TRACE(quit == Answer::CloseTheGame ? "the close box" : "SIGTERM");
        Surroundings place;
        const int code = runWithATableThatCannotBeSaved(place, [&](Checks& check, Game& game,
                                                                   Desktop&, ::Window) {
            const std::string before = readFile(place.preferences());
            // A question left up waiting for another request is counted,
            // then cancelled as the player would, so that the run goes on to
            // fail instead of waiting for ever.
            int questions = 0;
            platform::AlertWindow::setWatcher([&](platform::AlertWindow& alert) {
                const platform::Box cancel = alert.buttonBounds(platform::AlertButton::Cancel);
                if (cancel.right == cancel.left) return;
                ++questions;
                SDL_Event close{};
                close.type = SDL_WINDOWEVENT;
                close.window.windowID = alert.sdlId();
                close.window.event = SDL_WINDOWEVENT_CLOSE;
                SDL_PushEvent(&close);
            });
            Player player(::getpid(), "Pelmaroo", quit);
            game.menuItem(2);
            check.that(game.pumpUntil([&] { return player.done(); }), "the player answers");
            const std::string trouble = player.trouble();
            check.that(trouble.empty(), trouble);
            const bool ends =
                Game::waitFor([&] { return platform::EventLoop::quitRequested(); }, kPatience);
            platform::AlertWindow::setWatcher(nullptr);
            check.that(questions == 0, "no question waits for a second request (" +
                                           std::to_string(questions) + " did)");
            if (!check.that(ends, "the one request ends the game")) return endRun(check, game);
            platform::EventLoop::run();
            check.that(readFile(place.preferences()) == before, "nothing is saved");
            return check.failures + game.frame->exitCode();
        });
        if (code == kNotBound) GTEST_SKIP() << "the file system takes files in a read-only folder";
        EXPECT_EQ(code, 0);
    }
}

// A second copy of the game says that one already runs; once that alert is
// answered the first copy's window has the keyboard again and takes clicks.
TEST_P(AlertFocusRun, AfterTheSecondCopysAlertTheFirstCopyTakesClicksAndKeys) {
    Surroundings place;
    place.addPuzzle("Animals", "cat.jig", "Cat");
    const int code = runBounded([&] {
        place.enter();
        Checks check;
        Desktop x;
        if (!check.that(x.open(), Desktop::notOpened())) return 1;
        Game game({}, Game::Alerts::Real);
        if (!check.that(game.frame && game.ready(), "the gallery comes up")) return 1;
        const ::Window w = xWindowOf(game);
        giveTheKeyboard(check, x, w);

        const pid_t second = startTheProgram("/dev/null");
        if (!check.that(second > 0, "the second copy starts")) return endRun(check, game);
        {
            Player player(second, "Pelmaroo is already running", Answer::Return);
            int status = 0;
            check.that(
                game.pumpUntil([&] { return ::waitpid(second, &status, WNOHANG) == second; }),
                "the second copy ends");
            check.that(WIFEXITED(status) && WEXITSTATUS(status) == 1, "with 1");
            const std::string trouble = player.trouble();
            check.that(trouble.empty(), trouble);
        }
        checkTheGameHasTheKeyboard(check, game, x, w);
        checkAClickOpensTheQuitScreen(check, game, x, w);
        return endRun(check, game);
    });
    EXPECT_EQ(code, 0);
}

// The real program, as a player meets it again and again: the damaged
// settings' alert answered with Return, then Ctrl+Q at once or a little
// later, while the splash is up or the gallery comes. SDL's wake-ups to the
// closed alert may reach the X server after it is gone: each run ends with
// 0, no X error, the normal end recorded.
TEST_P(AlertFocusRun, TheRealProgramAnsweredAndQuitAtOnceEndsCleanlyRunAfterRun) {
    constexpr int kRuns = 10;
    for (int run = 0; run < kRuns; ++run) {
        // From a fifth of a second to two seconds after the answer.
        const double quitAfter = 0.2 + 1.8 * run / (kRuns - 1);
        SCOPED_TRACE("Ctrl+Q " + std::to_string(quitAfter) + " s after the answer");
        Surroundings place;
        place.addPuzzle("Animals", "cat.jig", "Cat");
        writeFile(place.preferences(), "<?xml version=\"1.0\"?><plist><dict><key>broken");
        const fs::path errors = place.root / "errors.txt";
        const int code = runBounded([&] {
            place.enter();
            Desktop x;
            if (!x.open()) {
                std::fprintf(stderr, "%s\n", Desktop::notOpened().c_str());
                return 2;
            }
            const pid_t game = startTheProgram(errors);
            if (game <= 0) return 3;
            // The alert: the program's small window that has the keyboard.
            const bool up = xdesktop::waitUntil(
                [&] {
                    const ::Window f = x.focus();
                    if (f == 0 || f == PointerRoot || x.pidOf(f) != game) return false;
                    const xdesktop::Place p = x.placeOf(f);
                    return p.width > 0 && p.width < 640;
                },
                kPatience);
            if (up) {
                x.key(XK_Return);
                std::this_thread::sleep_for(std::chrono::duration<double>(quitAfter));
                const KeyCode control = XKeysymToKeycode(x.display(), XK_Control_L);
                XTestFakeKeyEvent(x.display(), control, True, CurrentTime);
                x.key(XK_q);
                XTestFakeKeyEvent(x.display(), control, False, CurrentTime);
                XSync(x.display(), False);
            }
            int status = 0;
            const bool ended = xdesktop::waitUntil(
                [&] { return ::waitpid(game, &status, WNOHANG) == game; }, kPatience);
            if (!ended) {
                ::kill(game, SIGKILL);
                ::waitpid(game, &status, 0);
            }
            if (!up) return 4;
            if (!ended) return 5;
            return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        });
        const std::string said = readFile(errors);
        EXPECT_EQ(code, 0) << "(2: no display, 3: no start, 4: no alert with the keyboard, 5: "
                              "no end after Ctrl+Q)\n"
                           << said;
        EXPECT_EQ(said.find("X Error"), std::string::npos) << said;
        EXPECT_EQ(storedInt(readFile(place.preferences()), "NORMALEXIT", 0), 1);
        if (HasFailure()) break;
    }
}

INSTANTIATE_TEST_SUITE_P(Desktops, AlertFocusRun,
                         testing::Values(Desk{"Bare", nullptr}, Desk{"WindowManager", "openbox"},
                                         Desk{"Fluxbox", "fluxbox"}),
                         [](const testing::TestParamInfo<Desk>& info) { return info.param.name; });

} // namespace
} // namespace game_test
