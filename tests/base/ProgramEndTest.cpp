// SPDX-License-Identifier: MIT
// The end of the program waits for the tasks of its threads before anything
// static is destroyed: owners join their threads only for a short while, and
// on a busy machine a task may still be at work when main returns or exit()
// is called. Each case runs as a child process that ends while a task runs.
#include "lang/Thread.h"
#include "platform/DesktopPicture.h"
#include "platform/ProgramEnd.h"

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ostream>
#include <string>
#include <thread>

namespace {

using Clock = std::chrono::steady_clock;

// What a task's code shares with the rest of the program: a static object
// made before main, like the game's own. Its destructor marks it gone, says
// so on `report`, and gives a task that still runs the time to notice; a
// task that does exits with kDestroyedUnderATask.
constexpr int kDestroyedUnderATask = 42;
std::atomic<bool> gTaskEnded{false};
std::atomic<std::thread::id> gTaskThread{};
int gReport = -1;

struct Shared {
    ~Shared() {
        gone.store(true);
        if (gReport >= 0 && ::write(gReport, "d", 1) != 1) std::_Exit(1);
        // Only a child that ran a task waits for it, not its own thread.
        const std::thread::id task = gTaskThread.load();
        if (task == std::thread::id() || task == std::this_thread::get_id()) return;
        // A bound on a fault: a task running under us notices at once.
        const auto deadline = Clock::now() + std::chrono::seconds(30);
        while (!gTaskEnded.load() && Clock::now() < deadline)
            std::this_thread::yield();
    }
    // What the task calls: it finds the object alive, or it says what it met.
    void use() const {
        if (gone.load()) std::_Exit(kDestroyedUnderATask);
    }
    std::atomic<bool> gone{false};
};
Shared gShared;

// A task that does `body` and then marks its end.
class Task : public lang::Thread {
public:
    explicit Task(void (*body)()) : m_body(body) {}
    void run() override {
        gTaskThread.store(std::this_thread::get_id());
        m_body();
        gTaskEnded.store(true);
    }

private:
    void (*m_body)();
};

std::atomic<bool> gStarted{false};

// A thread with nothing to do.
class Idle : public lang::Thread {
public:
    void run() override {}
};

// The main task of a child whose task ends the program.
void waitForTheEnd() {
    for (;;)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
}

struct Ending {
    const char* name;
    // What the task does.
    void (*task)();
    // What the main task does once the task has started; it ends the
    // program or waits for the task to end it.
    void (*main)();
    int status;
    // Whether the statics are destroyed as at any other end (the task has
    // ended, or it ended the program itself), or the program ends without
    // destroying them under a task that goes on.
    bool destroyed;
};

void PrintTo(const Ending& ending, std::ostream* out) {
    *out << ending.name;
}

const Ending kEndings[] = {
    // A task that never ends, as one stuck in a long decode: the program
    // ends with its status and destroys nothing under it.
    {"ExitWhileATaskRunsOn",
     [] {
         gStarted.store(true);
         for (;;) {
             gShared.use();
             std::this_thread::yield();
         }
     },
     [] { std::exit(7); }, 7, false},
    // A task that ends soon after the end began: the end waits for it, and
    // then destroys the statics as always.
    {"ExitWhileATaskFinishes",
     [] {
         gStarted.store(true);
         std::this_thread::sleep_for(std::chrono::milliseconds(300));
         gShared.use();
     },
     [] { std::exit(5); }, 5, true},
    // A task that ends the program does not wait for itself.
    {"ATaskEndsTheProgram",
     [] {
         gStarted.store(true);
         std::exit(9);
     },
     waitForTheEnd, 9, true},
    // A task whose own start of another thread fails, as when the system
    // has no thread to give, still ends the program without waiting for
    // itself: the failed start takes back only the count it made. The
    // desktop's requests start their worker the same way.
    {"ATaskEndsTheProgramAfterAThreadCouldNotStart",
     [] {
         gStarted.store(true);
         platform::ProgramEnd::failNextStarts(1);
         (new Idle)->start();
         std::exit(9);
     },
     waitForTheEnd, 9, true},
    {"ATaskEndsTheProgramAfterTheDesktopsWorkerCouldNotStart",
     [] {
         gStarted.store(true);
         ::setenv("XDG_CURRENT_DESKTOP", "KDE", 1);
         platform::ProgramEnd::failNextStarts(1);
         platform::setDesktopPicture("/nowhere/Pelmaroo.png");
         std::exit(9);
     },
     waitForTheEnd, 9, true},
    // A child of fork runs none of its parent's tasks: it ends as at once
    // as any program and destroys its statics.
    {"AChildOfAForkEndsAsAnyProgram",
     [] {
         gStarted.store(true);
         for (;;)
             std::this_thread::sleep_for(std::chrono::milliseconds(10));
     },
     [] {
         int pipe[2];
         if (::pipe(pipe) != 0) std::_Exit(1);
         std::fflush(nullptr);
         const pid_t grandchild = ::fork();
         if (grandchild == 0) {
             ::close(pipe[0]);
             gReport = pipe[1];
             gTaskEnded.store(true);
             std::exit(4);
         }
         ::close(pipe[1]);
         char mark = 0;
         const bool destroyed = ::read(pipe[0], &mark, 1) == 1;
         int status = 0;
         ::waitpid(grandchild, &status, 0);
         // This child itself ends with its task running on.
         std::_Exit(destroyed && WIFEXITED(status) ? WEXITSTATUS(status) : 1);
     },
     4, false},
};

class ProgramEndWaits : public ::testing::TestWithParam<Ending> {};

TEST_P(ProgramEndWaits, ForTheTasksBeforeItDestroysTheStatics) {
    // A copy: a task may end the program while the main task still uses
    // it, and the test's own statics go then.
    const Ending ending = GetParam();
    int pipe[2];
    ASSERT_EQ(::pipe(pipe), 0);
    std::fflush(nullptr);
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(pipe[0]);
        gReport = pipe[1];
        auto* task = new Task(ending.task);
        task->start();
        while (!gStarted.load())
            std::this_thread::yield();
        ending.main();
        std::_Exit(1);
    }
    ::close(pipe[1]);
    char mark = 0;
    const bool destroyed = ::read(pipe[0], &mark, 1) == 1;
    ::close(pipe[0]);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status);
    EXPECT_NE(WEXITSTATUS(status), kDestroyedUnderATask) << "a static was destroyed under a task";
    EXPECT_EQ(WEXITSTATUS(status), ending.status);
    EXPECT_EQ(destroyed, ending.destroyed);
}

INSTANTIATE_TEST_SUITE_P(Endings, ProgramEndWaits, ::testing::ValuesIn(kEndings),
                         [](const ::testing::TestParamInfo<Ending>& info) {
                             return std::string(info.param.name);
                         });

} // namespace
