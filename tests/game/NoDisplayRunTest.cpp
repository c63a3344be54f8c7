// SPDX-License-Identifier: MIT
// The real program started where no display can be reached, as from a plain
// ssh session: it says that no window can be opened and ends with 1 at
// once, and the player's preferences stay as they were (the mark of a clean
// end included). Runs the program's own binary with an environment made
// here, so it needs no display of its own (the GameWithoutDisplay test).
#include "GameDriver.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

#include <chrono>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace game_test {
namespace {

struct Ending {
    bool ended = false;
    int code = -1;
};

// Runs the program with the environment, standard error into errors, for
// at most seconds; a program still running then is killed.
Ending runProgram(const std::vector<std::string>& environment, const fs::path& errors,
                  double seconds) {
    std::vector<char*> envp;
    for (const std::string& v : environment)
        envp.push_back(const_cast<char*>(v.c_str()));
    envp.push_back(nullptr);
    std::string program = PELMAROO_PROGRAM;
    char* argv[] = {program.data(), nullptr};
    posix_spawn_file_actions_t files;
    posix_spawn_file_actions_init(&files);
    posix_spawn_file_actions_addopen(&files, 2, errors.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_addopen(&files, 1, "/dev/null", O_WRONLY, 0);
    pid_t child = 0;
    const int failed = posix_spawn(&child, program.c_str(), &files, nullptr, argv, envp.data());
    posix_spawn_file_actions_destroy(&files);
    Ending ending;
    if (failed != 0) {
        ADD_FAILURE() << "cannot start " << program << ": " << std::strerror(failed);
        return ending;
    }
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    int status = 0;
    for (;;) {
        const pid_t done = ::waitpid(child, &status, WNOHANG);
        if (done == child) break;
        if (std::chrono::steady_clock::now() >= deadline) {
            ::kill(child, SIGKILL);
            ::waitpid(child, &status, 0);
            return ending;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    ending.ended = true;
    ending.code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    return ending;
}

// This process's environment without any display, with overrides.
std::vector<std::string> environmentWithout(const std::vector<std::string>& overrides) {
    std::vector<std::string> out;
    for (char** v = environ; *v; ++v) {
        const std::string entry(*v);
        const std::string name = entry.substr(0, entry.find('='));
        if (name == "DISPLAY" || name == "WAYLAND_DISPLAY" || name == "SDL_VIDEODRIVER" ||
            name == "XDG_CONFIG_HOME" || name == "PELMAROO_RESOURCES")
            continue;
        out.push_back(entry);
    }
    out.insert(out.end(), overrides.begin(), overrides.end());
    return out;
}

// An X display number with no server behind it.
std::string unreachableDisplay() {
    for (int n = 4000;; ++n) {
        if (!fs::exists("/tmp/.X11-unix/X" + std::to_string(n)) &&
            !fs::exists("/tmp/.X" + std::to_string(n) + "-lock"))
            return ":" + std::to_string(n);
    }
}

} // namespace

TEST(NoDisplayRun, SaysNoWindowCanBeOpenedAndEndsWithOneLeavingThePreferences) {
    struct Case {
        const char* name;
        std::vector<std::string> environment;
    };
    const Case cases[] = {
        {"no display variables", {}},
        {"a display that cannot be reached", {"DISPLAY=" + unreachableDisplay()}},
        {"a Wayland display that is not there", {"WAYLAND_DISPLAY=pelmaroo-no-such-display"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Surroundings place;
        // The preferences of a run that ended cleanly.
        const std::string preferences = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                                        "<plist version=\"1.0\">\n<dict>\n"
                                        "\t<key>FULLSCREEN</key>\n\t<integer>1</integer>\n"
                                        "\t<key>NORMALEXIT</key>\n\t<integer>1</integer>\n"
                                        "</dict>\n</plist>\n";
        writeFile(place.preferences(), preferences);
        const fs::file_time_type written = fs::last_write_time(place.preferences());
        std::vector<std::string> environment = c.environment;
        environment.push_back("XDG_CONFIG_HOME=" + place.config.string());
        environment.push_back("PELMAROO_RESOURCES=" + place.resources.string());
        environment.push_back("SDL_AUDIODRIVER=dummy");
        const fs::path errors = place.root / "stderr.txt";

        // A program that opened a window unseen would run until killed.
        const Ending ending = runProgram(environmentWithout(environment), errors, 120);
        const std::string told = readFile(errors);
        ASSERT_TRUE(ending.ended) << "the program still ran; it said: " << told;
        EXPECT_EQ(ending.code, 1) << told;
        EXPECT_NE(told.find("No window could be opened"), std::string::npos) << told;
        EXPECT_EQ(readFile(place.preferences()), preferences);
        EXPECT_EQ(fs::last_write_time(place.preferences()), written);
    }
}

} // namespace game_test
