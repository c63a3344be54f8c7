// SPDX-License-Identifier: MIT
// X errors in a run of the game end it as they end the program: a request
// that the X server refuses on the game's own connection, and that the
// program does not expect, ends the run with 1 and the failed request on
// standard error, whatever connections of the test's own live beside it.
// What the test's own connections ask about a window that went meanwhile
// ends nothing.
#include "GameDriver.h"
#include "XDesktop.h"
#include "platform/XWindow.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

namespace game_test {
namespace {

// A window the server no longer knows, made and destroyed on display.
::Window aWindowThatWent(::Display* display) {
    const ::Window w =
        XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, 4, 4, 0, 0, 0);
    XDestroyWindow(display, w);
    XSync(display, False);
    return w;
}

struct Refusal {
    const char* what;
    // Makes the refused request, on the game's connection or the test's own.
    std::function<void(::Display* game, xdesktop::Desktop& own)> request;
    int exitCode;
    // What standard error says, where the run ends on it.
    const char* said;
};

TEST(XErrorRun, ARequestTheServerRefusesEndsTheRunAsItEndsTheProgram) {
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no X display";
    const std::vector<Refusal> refusals = {
        {"the game's connection maps a window that went",
         [](::Display* game, xdesktop::Desktop&) {
             XMapWindow(game, aWindowThatWent(game));
             XSync(game, False);
         },
         1, "X_MapWindow"},
        {"the test's connection asks about a window that went",
         [](::Display*, xdesktop::Desktop& own) {
             const ::Window w = aWindowThatWent(own.display());
             own.placeOf(w);
             own.titleOf(w);
             XMapWindow(own.display(), w);
             XSync(own.display(), False);
         },
         0, nullptr},
    };
    for (const Refusal& refusal : refusals) {
        SCOPED_TRACE(refusal.what);
        Surroundings place;
        place.addPuzzle("Animals", "cat.jig", "Cat");
        const fs::path errors = place.root / "errors.txt";
        const int code = runAsProgram([&] {
            const int fd = ::open(errors.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
            ::dup2(fd, 2);
            ::close(fd);
            place.enter();
            Checks check;
            xdesktop::Desktop own;
            if (!check.that(own.open(), xdesktop::Desktop::notOpened())) return 2;
            Game game;
            if (!check.that(game.frame && game.ready(), "the gallery comes up")) return 3;
            const platform::XWindow x =
                platform::XWindow::of(SDL_GetWindowFromID(game.window()->sdlId()));
            if (!check.that(bool(x), "the game's window is on X")) return 4;
            refusal.request(x.display, own);
            // Still here: the game goes on and ends as ever.
            return check.failures + game.quit();
        });
        const std::string said = readFile(errors);
        EXPECT_EQ(code, refusal.exitCode) << said;
        if (refusal.said) {
            EXPECT_NE(said.find("X Error of failed request"), std::string::npos) << said;
            EXPECT_NE(said.find(refusal.said), std::string::npos) << said;
        } else {
            EXPECT_EQ(said.find("X Error"), std::string::npos) << said;
        }
    }
}

} // namespace
} // namespace game_test
