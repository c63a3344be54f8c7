// SPDX-License-Identifier: MIT
#include "platform/InstanceLock.h"

#include "PlatformTestSupport.h"

#include <gtest/gtest.h>

#include <csignal>

#include <sys/wait.h>
#include <unistd.h>

using platform::InstanceLock;
using Outcome = InstanceLock::Outcome;
using testsupport::TempFolder;

// Two copies on one configuration folder: only one holds the lock, in one
// process or in two; the folder is made when missing; another folder has a
// lock of its own.
TEST(InstanceLock, OneHolderPerFolder) {
    TempFolder config;
    ASSERT_FALSE(config.path().empty());
    const std::string folder = config / "made/pelmaroo";
    InstanceLock first(folder);
    ASSERT_EQ(first.outcome(), Outcome::Held) << first.detail();
    EXPECT_EQ(InstanceLock(folder).outcome(), Outcome::HeldElsewhere);
    EXPECT_EQ(InstanceLock(config / "other").outcome(), Outcome::Held);

    // The program's own lock is taken once and then kept.
    const std::string run = config / "run";
    EXPECT_EQ(InstanceLock::holdForRun(run), Outcome::Held);
    EXPECT_EQ(InstanceLock::holdForRun(run), Outcome::Held);
    EXPECT_EQ(InstanceLock(run).outcome(), Outcome::HeldElsewhere);

    // A folder that cannot be made gives no lock, and says why.
    testsupport::writeText(config / "file", "");
    InstanceLock none(config / "file/pelmaroo");
    EXPECT_EQ(none.outcome(), Outcome::Unavailable);
    EXPECT_NE(none.detail().find("file/pelmaroo"), std::string::npos) << none.detail();
}

// The lock of another process keeps this one out while it runs, and comes
// free when it ends without letting go: _exit runs no destructor, and
// SIGKILL gives the process no say at all.
TEST(InstanceLock, ComesFreeWhenTheHoldingProcessEnds) {
    TempFolder config;
    ASSERT_FALSE(config.path().empty());
    const std::string folder = config / "pelmaroo";
    for (const bool killed : {false, true}) {
        SCOPED_TRACE(killed ? "killed" : "_exit");
        int ready[2];
        int go[2];
        ASSERT_EQ(pipe(ready), 0);
        ASSERT_EQ(pipe(go), 0);
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            auto* lock = new InstanceLock(folder);
            const char held = lock->outcome() == Outcome::Held ? 'y' : 'n';
            char byte = 0;
            if (write(ready[1], &held, 1) != 1 || read(go[0], &byte, 1) != 1) _exit(2);
            if (killed) raise(SIGKILL);
            _exit(0);
        }
        close(ready[1]);
        close(go[0]);
        char held = 0;
        ASSERT_EQ(read(ready[0], &held, 1), 1);
        EXPECT_EQ(held, 'y');
        EXPECT_EQ(InstanceLock(folder).outcome(), Outcome::HeldElsewhere);
        ASSERT_EQ(write(go[1], "g", 1), 1);
        int status = 0;
        waitpid(child, &status, 0);
        close(ready[0]);
        close(go[1]);
        EXPECT_EQ(InstanceLock(folder).outcome(), Outcome::Held);
    }
}
