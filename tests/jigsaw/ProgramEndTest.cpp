// SPDX-License-Identifier: MIT
// The program may end while the game's threads are still at work: a return
// from main or exit() on the main task after a join that gave up, or exit()
// on another thread. Nothing static that those threads use may be destroyed
// under them, and nothing may keep the end from coming. ThreadSanitizer
// reports a static destroyed under a thread at once; elsewhere it shows only
// now and then, as a crash.
#include "base/PlatformTestSupport.h"
#include "window/GifEncoder.h"

#include "jigsaw/PieceSprite.h"
#include "jigsaw/jighandler/JigWriter.h"
#include "platform/EventLoop.h"
#include "platform/MainTask.h"
#include "window/Component.h"
#include "window/Cursor.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ostream>
#include <string>
#include <thread>

using jigsaw::PieceSprite;

namespace {

// A small puzzle file whose picture is a GIF of bands.
std::string writePuzzle(const testsupport::TempFolder& tmp) {
    const int w = 64, h = 48;
    gifenc::Palette palette;
    for (uint32_t i = 0; i < 16; ++i)
        palette.push_back(i * 0x0F0D0B);
    gifenc::Bytes indices;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            indices.push_back(static_cast<uint8_t>((x / 7 + y / 5) % 16));
    gifenc::Builder gif;
    gif.header(w, h, palette)
        .image(gifenc::ImageBlock(w, h, 4, gifenc::encodeLzw(indices, 4)))
        .trailer();
    jighandler::JigWriter writer;
    writer.name = "Bands";
    writer.thumbnail = gif.bytes();
    writer.picture = gif.bytes();
    const std::string path = tmp / "bands.jig";
    std::string error;
    EXPECT_TRUE(writer.write(path, error)) << error;
    return path;
}

void* nothing(void*) {
    return nullptr;
}

// What a thread of the game does over and over, and what the main task
// does meanwhile to let it go on. Plain functions: the test's own objects
// with destructors would be destroyed under the thread as well.
struct Work {
    const char* name;
    void (*step)(const char* puzzle);
    void (*mainStep)();
};

const Work kWork[] = {
    // The input thread fits the chosen picture for the start dialog.
    {"StartsAPicture", [](const char* puzzle) { PieceSprite::start(lang::String(puzzle), 48, 32); },
     [] {}},
    // The piece thread lays out a new puzzle's cells.
    {"LaysOutThePieces", [](const char*) { PieceSprite::setPuzzleSize(3, 4); }, [] {}},
    // Every thread hands work to the main task.
    {"PostsToTheMainTask",
     [](const char*) {
         platform::EventLoop::post(platform::PostedEvent{0x54657374, 1, [] {}},
                                   platform::EventPriority::Standard);
         platform::EventLoop::removePosted(0x54657374, 1);
     },
     [] {}},
    // The render thread waits for the main task to draw a frame.
    {"WaitsForTheMainTask", [](const char*) { platform::callOnMainTask(&nothing, nullptr); },
     [] { platform::serveBlockingCalls(); }},
    // The input thread shows the hand over a button.
    {"ChoosesACursor",
     [](const char*) {
         static window::Component* component = new window::Component;
         component->setCursor(&window::Cursor::hand);
         platform::EventLoop::discardPosted();
     },
     [] {}},
};

void PrintTo(const Work& work, std::ostream* out) {
    *out << work.name;
}

enum class Ending { ExitOnTheMainTask, ExitOnAnotherThread };

void PrintTo(Ending ending, std::ostream* out) {
    *out << (ending == Ending::ExitOnTheMainTask ? "ExitOnTheMainTask" : "ExitOnAnotherThread");
}

// How long a child may take to end before it counts as hung: a bound on a
// fault, far above what ending takes.
constexpr auto kHangBound = std::chrono::seconds(120);
constexpr int kHung = 128 + SIGKILL;

// Runs work's step on a thread of its own in a child process until the
// child ends, which it does as ending says once the step has run a few
// times; answers the child's exit code, 128 + the signal that ended it, or
// kHung.
int endWhile(const Work& work, Ending ending, const std::string& puzzle) {
    std::fflush(nullptr);
    const pid_t child = ::fork();
    if (child == 0) {
        // Counted without ordering, so that the count tells the main task
        // nothing of what the thread did.
        static std::atomic<int> steps{0};
        const char* path = strdup(puzzle.c_str());
        std::thread([step = work.step, path] {
            for (;;) {
                step(path);
                steps.fetch_add(1, std::memory_order_relaxed);
            }
        }).detach();
        const auto mainStep = work.mainStep;
        while (steps.load(std::memory_order_relaxed) < 3)
            mainStep();
        if (ending == Ending::ExitOnTheMainTask) std::exit(0);
        std::thread([] { std::exit(0); }).detach();
        for (;;)
            mainStep();
    }
    const auto deadline = std::chrono::steady_clock::now() + kHangBound;
    int status = 0;
    while (::waitpid(child, &status, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() > deadline) {
            ::kill(child, SIGKILL);
            ::waitpid(child, &status, 0);
            return kHung;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

class ProgramEnd : public ::testing::TestWithParam<std::tuple<Work, Ending>> {};

TEST_P(ProgramEnd, LeavesTheThreadsWhatTheyUse) {
    const auto& [work, ending] = GetParam();
    testsupport::TempFolder tmp;
    const std::string puzzle = writePuzzle(tmp);
    const int code = endWhile(work, ending, puzzle);
    EXPECT_EQ(code, 0) << (code == kHung ? "the child never ended" : "the child ended badly");
}

INSTANTIATE_TEST_SUITE_P(WhileAThread, ProgramEnd,
                         ::testing::Combine(::testing::ValuesIn(kWork),
                                            ::testing::Values(Ending::ExitOnTheMainTask,
                                                              Ending::ExitOnAnotherThread)),
                         [](const ::testing::TestParamInfo<std::tuple<Work, Ending>>& info) {
                             return std::string(std::get<0>(info.param).name) +
                                    (std::get<1>(info.param) == Ending::ExitOnTheMainTask
                                         ? "_ExitOnTheMainTask"
                                         : "_ExitOnAnotherThread");
                         });

} // namespace
