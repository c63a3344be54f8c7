// SPDX-License-Identifier: MIT
#include "platform/InstanceLock.h"

#include "PlatformTestSupport.h"
#include "ReadOnlyFolder.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <thread>

#include <sys/file.h>
#include <sys/stat.h>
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

// Whatever stands where the lock file belongs (left by another program, a
// backup tool or a hand), one copy holds the folder and a second is kept
// out; what the link points to is left alone. The checks run on a thread
// without root's power over file modes, so that an unreadable file stops
// root as it stops anyone.
TEST(InstanceLock, WhateverStandsInPlaceOfTheFileOneCopyHoldsTheFolder) {
    struct Case {
        const char* name;
        void (*make)(const std::string& lockFile, const std::string& outside);
    };
    const Case cases[] = {
        {"a link to a missing file",
         [](const std::string& lockFile, const std::string& outside) {
             ASSERT_EQ(symlink((outside + "/missing").c_str(), lockFile.c_str()), 0);
         }},
        {"a link to a file",
         [](const std::string& lockFile, const std::string& outside) {
             testsupport::writeText(outside + "/other", "kept");
             ASSERT_EQ(symlink((outside + "/other").c_str(), lockFile.c_str()), 0);
         }},
        {"a folder", [](const std::string& lockFile,
                        const std::string&) { ASSERT_EQ(mkdir(lockFile.c_str(), 0700), 0); }},
        {"a FIFO", [](const std::string& lockFile,
                      const std::string&) { ASSERT_EQ(mkfifo(lockFile.c_str(), 0600), 0); }},
        {"an unreadable file of another user",
         [](const std::string& lockFile, const std::string&) {
             testsupport::writeText(lockFile, "");
             ASSERT_EQ(chmod(lockFile.c_str(), 0), 0);
             // Only root may give a file away; to anyone else an unreadable
             // file of their own is as closed.
             if (geteuid() == 0) {
                 ASSERT_EQ(chown(lockFile.c_str(), 65534, 65534), 0);
             }
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempFolder config;
        ASSERT_FALSE(config.path().empty());
        const std::string folder = config / "pelmaroo";
        const std::string outside = config / "outside";
        ASSERT_EQ(mkdir(folder.c_str(), 0700), 0);
        ASSERT_EQ(mkdir(outside.c_str(), 0700), 0);
        const std::string lockFile = folder + "/" + InstanceLock::kFileName;
        c.make(lockFile, outside);
        std::thread bound([&] {
            SCOPED_TRACE(c.name);
            testsupport::ReadOnlyFolder::dropOverride();
            {
                InstanceLock first(folder);
                EXPECT_EQ(first.outcome(), Outcome::Held) << first.detail();
                EXPECT_EQ(InstanceLock(folder).outcome(), Outcome::HeldElsewhere);
                // A copy that finds a lock file where the first found none
                // still finds the folder held.
                std::filesystem::remove(lockFile);
                EXPECT_EQ(InstanceLock(folder).outcome(), Outcome::HeldElsewhere);
            }
            EXPECT_EQ(InstanceLock(folder).outcome(), Outcome::Held) << "it comes free";
        });
        bound.join();
        EXPECT_FALSE(std::filesystem::exists(outside + "/missing"));
        if (std::filesystem::exists(outside + "/other")) {
            EXPECT_EQ(testsupport::readText(outside + "/other"), "kept");
        }
    }
}

namespace {

bool isFolder(int fd) {
    struct stat st {};
    return fstat(fd, &st) == 0 && S_ISDIR(st.st_mode);
}

// Lock calls of file systems that lock less than a local one: a network
// home without a lock daemon locks nothing, and one that locks its files
// may still refuse a lock on a folder, which cannot be opened for writing.
int noLocks(int, int) {
    errno = ENOLCK;
    return -1;
}
int noLocksOnFolders(int fd, int operation) {
    if (!isFolder(fd)) return flock(fd, operation);
    errno = EBADF;
    return -1;
}
int noLocksOnFiles(int fd, int operation) {
    if (isFolder(fd)) return flock(fd, operation);
    errno = ENOLCK;
    return -1;
}

// Puts the real lock call back at the end of a scope.
struct ScopedLockCall {
    explicit ScopedLockCall(InstanceLock::LockCall call)
        : previous(InstanceLock::setLockCall(call)) {}
    ~ScopedLockCall() { InstanceLock::setLockCall(previous); }
    InstanceLock::LockCall previous;
};

} // namespace

// A lock that can be had on the file or on the folder keeps a second copy
// out; where neither can be had, there is no lock, and the detail says why.
TEST(InstanceLock, WhereTheFileSystemLocksLessEitherLockServesOrNoneIsHeld) {
    const struct {
        const char* name;
        InstanceLock::LockCall call;
        bool held;
    } cases[] = {
        {"no locks at all", noLocks, false},
        {"no locks on folders", noLocksOnFolders, true},
        {"no locks on files", noLocksOnFiles, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempFolder config;
        ASSERT_FALSE(config.path().empty());
        const std::string folder = config / "pelmaroo";
        ScopedLockCall call(c.call);
        InstanceLock first(folder);
        if (c.held) {
            EXPECT_EQ(first.outcome(), Outcome::Held) << first.detail();
            EXPECT_EQ(InstanceLock(folder).outcome(), Outcome::HeldElsewhere);
        } else {
            EXPECT_EQ(first.outcome(), Outcome::Unavailable);
            EXPECT_NE(first.detail().find(std::strerror(ENOLCK)), std::string::npos)
                << first.detail();
            EXPECT_EQ(InstanceLock(folder).outcome(), Outcome::Unavailable);
        }
    }
}
