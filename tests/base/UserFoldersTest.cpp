// SPDX-License-Identifier: MIT
#include "platform/UserFolders.h"

#include "PlatformTestSupport.h"
#include "platform/FolderList.h"
#include "platform/InstanceLock.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include <sys/wait.h>
#include <unistd.h>

using platform::InstanceLock;
using testsupport::ScopedEnv;
using testsupport::TempFolder;
namespace fs = std::filesystem;

TEST(UserFolders, PicturesFolderFromUserDirs) {
    TempFolder config;
    ASSERT_FALSE(config.path().empty());
    ScopedEnv home("HOME", "/home/tester");
    ScopedEnv configHome("XDG_CONFIG_HOME", config.path().c_str());
    const std::string fallback = "/home/tester/Pictures";

    struct Case {
        const char* file; // null: no user-dirs file
        std::string folder;
    };
    const Case cases[] = {
        {"XDG_PICTURES_DIR=\"$HOME/Bilder\"\n", "/home/tester/Bilder"},
        {"# written by xdg-user-dirs-update\nXDG_DESKTOP_DIR=\"$HOME/Desktop\"\n"
         "  XDG_PICTURES_DIR = \"$HOME/My Pics/\"\n",
         "/home/tester/My Pics"},
        {"XDG_PICTURES_DIR=\"/srv/pictures\"\n", "/srv/pictures"},
        {"XDG_PICTURES_DIR=\"$HOME\"\n", "/home/tester"},
        {"XDG_PICTURES_DIR=\"$HOME/a\\\"b\\$c\\\\d\"\n", "/home/tester/a\"b$c\\d"},
        {"XDG_PICTURES_DIR=\"$HOME/first\"\nXDG_PICTURES_DIR=\"$HOME/second\"\n",
         "/home/tester/second"},
        // Not in the form the file is written in: nothing is expanded.
        {"XDG_PICTURES_DIR=\"$HOMEDIR/x\"\n", fallback},
        {"XDG_PICTURES_DIR=\"$HOME/$USER\"\n", fallback},
        {"XDG_PICTURES_DIR=\"$(touch /tmp/pwned)/x\"\n", fallback},
        {"XDG_PICTURES_DIR=\"~/x\"\n", fallback},
        {"XDG_PICTURES_DIR=$HOME/x\n", fallback},
        {"XDG_PICTURES_DIR=\"$HOME/unterminated\n", fallback},
        {"XDG_PICTURES_DIRS=\"$HOME/x\"\n", fallback},
        {"", fallback},
        {nullptr, fallback},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file ? c.file : "(no file)");
        fs::remove(config / "user-dirs.dirs");
        if (c.file)
            testsupport::writeText(config / "user-dirs.dirs", c.file);
        EXPECT_EQ(platform::picturesFolder(), c.folder);
    }
}

TEST(UserFolders, TemporaryFolderIsPrivate) {
    TempFolder scratch;
    ASSERT_FALSE(scratch.path().empty());
    const fs::path runtime = scratch / "runtime";
    const fs::path open = scratch / "open";
    fs::create_directory(runtime);
    fs::create_directory(open);
    fs::permissions(runtime, fs::perms::owner_all, fs::perm_options::replace);
    fs::permissions(open, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                              fs::perms::others_read | fs::perms::others_exec,
                    fs::perm_options::replace);

    {
        ScopedEnv env("XDG_RUNTIME_DIR", runtime.c_str());
        EXPECT_EQ(platform::temporaryFolder(), runtime.string());
    }

    // A runtime folder others may enter, or none, gives a folder of our own.
    const char* runtimeValues[] = {open.c_str(), "relative/runtime", nullptr};
    for (int i = 0; i < 3; ++i) {
        const char* runtimeValue = runtimeValues[i];
        SCOPED_TRACE(runtimeValue ? runtimeValue : "(unset)");
        const std::string cache = scratch / ("cache" + std::to_string(i));
        ScopedEnv env("XDG_RUNTIME_DIR", runtimeValue);
        ScopedEnv cacheHome("XDG_CACHE_HOME", cache.c_str());
        const std::string made = platform::temporaryFolder();
        ASSERT_EQ(made.rfind(cache + "/pelmaroo/tmp-", 0), 0u) << made;
        EXPECT_NE(made, cache + "/pelmaroo/tmp-XXXXXX");
        EXPECT_EQ(fs::symlink_status(made).type(), fs::file_type::directory);
        EXPECT_EQ(fs::status(made).permissions(), fs::perms::owner_all);
        EXPECT_EQ(platform::temporaryFolder(), made);
    }

    // Where no cache folder can be made, a private one under /tmp, or the
    // folder TMPDIR names for temporary files.
    testsupport::writeText(scratch / "file", "");
    ScopedEnv env("XDG_RUNTIME_DIR", nullptr);
    ScopedEnv cacheHome("XDG_CACHE_HOME", (scratch / "file").c_str());
    for (const std::string shared : {std::string("/tmp"), scratch / "tmp"}) {
        SCOPED_TRACE(shared);
        fs::create_directories(shared);
        ScopedEnv tmpEnv("TMPDIR", shared == "/tmp" ? nullptr : shared.c_str());
        const std::string made = platform::temporaryFolder();
        ASSERT_EQ(made.rfind(shared + "/pelmaroo-", 0), 0u) << made;
        EXPECT_NE(made, shared + "/pelmaroo-XXXXXX");
        EXPECT_EQ(fs::symlink_status(made).type(), fs::file_type::directory);
        EXPECT_EQ(fs::status(made).permissions(), fs::perms::owner_all);
        fs::remove(made);
    }
}

namespace {

// The lock call of a network home without a lock daemon.
int noLocks(int, int) {
    errno = ENOLCK;
    return -1;
}

// Every path under root, links and what they name not followed.
std::set<std::string> everythingUnder(const std::string& root) {
    std::set<std::string> found;
    for (const auto& entry : fs::recursive_directory_iterator(root))
        found.insert(entry.path().string());
    return found;
}

} // namespace

// A run that ended before the desktop was done with the picture's copy left
// it in a temporary folder, in whichever form that took: the runtime
// folder, a folder made under the cache folder, or one made under /tmp. The
// next run that holds the settings folder's lock removes them all but the
// newest, which the desktop may still show, and removes every half-written
// one; a run without the lock removes nothing. Files of other names, types
// and owners, links and what they name, folders that are not ours, the
// folder a running copy uses and the runtime folder itself all stay.
TEST(UserFolders, TheLeftoversOfEndedRunsGoOnlyWithTheLock) {
    const pid_t child = testsupport::endedProcessId();
    ASSERT_GE(child, 0);
    const std::string dead = std::to_string(child);
    const std::string living = std::to_string(getpid());
    const std::vector<std::string> names = {"PelmarooTemp.jpeg", "PelmarooTemp.png",
                                            "PelmarooTemp.gif"};

    enum class Lock { Free, HeldElsewhere, NoLocks };
    const struct {
        const char* name;
        Lock lock;
    } cases[] = {
        {"the lock is held", Lock::Free},
        {"another copy holds the lock", Lock::HeldElsewhere},
        {"no lock can be had", Lock::NoLocks},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempFolder scratch;
        ASSERT_FALSE(scratch.path().empty());
        const std::string runtime = scratch / "runtime";
        const std::string ours = scratch / "cache/pelmaroo";
        fs::create_directories(runtime);
        fs::create_directories(ours);
        fs::create_directories(scratch / "elsewhere");
        fs::permissions(runtime, fs::perms::owner_all, fs::perm_options::replace);
        ScopedEnv runtimeEnv("XDG_RUNTIME_DIR", runtime.c_str());
        ScopedEnv cacheEnv("XDG_CACHE_HOME", (scratch / "cache").c_str());
        const auto made = [&](const std::string& name, fs::perms perms = fs::perms::owner_all) {
            const std::string folder = ours + "/" + name;
            fs::create_directory(folder);
            fs::permissions(folder, perms, fs::perm_options::replace);
            return folder;
        };

        std::vector<std::string> leftovers = {
            runtime + "/PelmarooTemp.jpeg",
            runtime + "/.PelmarooTemp.png.tmp-" + dead + "-3",
            made("tmp-Ab12Cd") + "/PelmarooTemp.png",
            made("tmp-Ef34Gh") + "/PelmarooTemp.gif",
            made("tmp-Ij56Kl") + "/.PelmarooTemp.jpeg.tmp-" + dead + "-0",
            made("tmp-Mn78Op") + "/PelmarooTemp.jpeg",
        };
        std::vector<std::string> kept = {
            runtime + "/Notes.jpeg",
            runtime + "/PelmarooTemp",
            runtime + "/PelmarooTemp.jpeg.txt",
            runtime + "/.PelmarooTemp.jpeg.tmp-" + living + "-0",
            scratch / "elsewhere/PelmarooTemp.jpeg",
            made("tmp-Qr90St") + "/notes.txt",
            made("tmp-Uv12Wx",
                 fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec) +
                "/PelmarooTemp.jpeg",
            made("tmp-Yz34Ab5") + "/PelmarooTemp.jpeg",
            made("other") + "/PelmarooTemp.jpeg",
        };
        for (const std::string& file : leftovers)
            testsupport::writeText(file, "picture");
        for (const std::string& file : kept)
            testsupport::writeText(file, "picture");
        // The newest copy, with its folder. It is dated ahead, beyond what
        // runs elsewhere on this machine left under /tmp; half-written
        // copies, though newer still, go all the same.
        const std::string newest = made("tmp-Gh78Ij") + "/PelmarooTemp.png";
        testsupport::writeText(newest, "picture");
        kept.push_back(newest);
        const auto ahead = fs::file_time_type::clock::now() + std::chrono::hours(24);
        fs::last_write_time(newest, ahead);
        for (const std::string& file : leftovers)
            if (file.find(".tmp-") != std::string::npos)
                fs::last_write_time(file, ahead + std::chrono::hours(1));
        // A folder with a copy and a file of someone else's keeps the file.
        testsupport::writeText(ours + "/tmp-Qr90St/PelmarooTemp.jpeg", "picture");
        leftovers.push_back(ours + "/tmp-Qr90St/PelmarooTemp.jpeg");
        // Links of our names, to a file and to a folder.
        fs::create_symlink(scratch / "elsewhere/PelmarooTemp.jpeg", runtime + "/PelmarooTemp.gif");
        fs::create_symlink(scratch / "elsewhere", ours + "/tmp-Cd56Ef");
        kept.push_back(runtime + "/PelmarooTemp.gif");
        kept.push_back(ours + "/tmp-Cd56Ef");
        // The folder this run made and still uses.
        std::string inUse;
        {
            ScopedEnv noRuntime("XDG_RUNTIME_DIR", nullptr);
            inUse = platform::temporaryFolder();
        }
        ASSERT_EQ(inUse.rfind(ours + "/tmp-", 0), 0u) << inUse;
        testsupport::writeText(inUse + "/PelmarooTemp.jpeg", "picture");
        kept.push_back(inUse + "/PelmarooTemp.jpeg");
        // A folder made under the shared temporary folder where the cache
        // folder could not be: one of the test's own, so that sweeps of other
        // runs on the machine leave it alone.
        fs::create_directories(scratch / "tmp");
        ScopedEnv tmpEnv("TMPDIR", (scratch / "tmp").c_str());
        std::string pattern = scratch / "tmp/pelmaroo-XXXXXX";
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        const std::string inTmp = pattern;
        testsupport::writeText(inTmp + "/PelmarooTemp.jpeg", "picture");

        TempFolder settingsHome;
        const std::string settings = settingsHome / "pelmaroo";
        std::optional<InstanceLock> otherCopy;
        if (c.lock == Lock::HeldElsewhere) otherCopy.emplace(settings);
        const InstanceLock::LockCall previous =
            InstanceLock::setLockCall(c.lock == Lock::NoLocks ? noLocks : nullptr);
        const std::set<std::string> before = everythingUnder(scratch.path());
        const int removed = platform::removeTemporaryLeftovers(settings, names);
        InstanceLock::setLockCall(previous);
        const std::set<std::string> after = everythingUnder(scratch.path());
        const bool tmpLeft = fs::exists(inTmp);
        std::error_code ignored;
        fs::remove_all(inTmp, ignored);
        platform::removeTemporaryFile(inUse + "/PelmarooTemp.jpeg");

        if (c.lock != Lock::Free) {
            EXPECT_EQ(removed, 0);
            EXPECT_EQ(after, before);
            EXPECT_TRUE(tmpLeft);
            continue;
        }
        // Each leftover goes, and a made folder with nothing else in it.
        std::set<std::string> expected = before;
        for (const std::string& file : leftovers)
            expected.erase(file);
        for (const char* folder : {"tmp-Ab12Cd", "tmp-Ef34Gh", "tmp-Ij56Kl", "tmp-Mn78Op"})
            expected.erase(ours + "/" + folder);
        expected.erase(inTmp);
        expected.erase(inTmp + "/PelmarooTemp.jpeg");
        EXPECT_EQ(after, expected);
        for (const std::string& file : kept)
            EXPECT_TRUE(after.count(file)) << file;
        EXPECT_EQ(testsupport::readText(scratch / "elsewhere/PelmarooTemp.jpeg"), "picture");
        EXPECT_FALSE(tmpLeft);
        // The leftovers, their four folders and the one under the shared
        // temporary folder with its copy.
        EXPECT_EQ(removed, static_cast<int>(leftovers.size()) + 4 + 2);
    }
}

namespace {

// A process that sweeps the temporary folders over and over, as copies of
// the game on the given settings would at their starts, from the moment the
// object is made until it is destroyed.
class Sweeper {
public:
    Sweeper(const std::string& settings, const std::vector<std::string>& names) {
        int ready[2];
        if (pipe(ready) != 0) return;
        m_pid = fork();
        if (m_pid == 0) {
            close(ready[0]);
            platform::removeTemporaryLeftovers(settings, names);
            const char byte = 1;
            if (write(ready[1], &byte, 1) != 1) _exit(1);
            for (;;)
                platform::removeTemporaryLeftovers(settings, names);
        }
        close(ready[1]);
        char byte = 0;
        // Once it has swept, the race is on from the first folder made.
        if (m_pid > 0 && read(ready[0], &byte, 1) != 1) stop();
        close(ready[0]);
    }
    ~Sweeper() { stop(); }
    Sweeper(const Sweeper&) = delete;
    Sweeper& operator=(const Sweeper&) = delete;

    bool sweeping() const { return m_pid > 0; }

private:
    void stop() {
        if (m_pid <= 0) return;
        kill(m_pid, SIGKILL);
        waitpid(m_pid, nullptr, 0);
        m_pid = -1;
    }

    pid_t m_pid = -1;
};

} // namespace

// Another copy of the game, on other settings, sweeps while this one makes
// folders for its copies, one after another: the sweep takes neither a
// folder that temporaryFolder answers nor the copy written there. A sweep
// that came between the making of a folder and its lock took it, one round
// in fifty or so.
TEST(UserFolders, AFolderBeingMadeIsNeverSweptAway) {
    TempFolder scratch;
    ASSERT_FALSE(scratch.path().empty());
    ScopedEnv runtimeEnv("XDG_RUNTIME_DIR", nullptr);
    ScopedEnv cacheEnv("XDG_CACHE_HOME", (scratch / "cache").c_str());
    // The sweep of the shared temporary folder is the test's own too: it
    // would take the folders of other runs on the machine as they work.
    fs::create_directories(scratch / "tmp");
    ScopedEnv tmpEnv("TMPDIR", (scratch / "tmp").c_str());
    const Sweeper sweeper(scratch / "other/pelmaroo", {"PelmarooTemp.jpeg"});
    ASSERT_TRUE(sweeper.sweeping());

    constexpr int kRounds = 1000;
    int lost = 0;
    std::string firstLost;
    for (int round = 0; round < kRounds; ++round) {
        const std::string made = platform::temporaryFolder();
        const std::string copy = made + "/PelmarooTemp.jpeg";
        const bool written = !made.empty() && platform::writeFileAtomically(copy, "picture", 7);
        // Time for a sweep that took the folder to take the copy too.
        usleep(100);
        if ((!written || testsupport::readText(copy) != "picture") && lost++ == 0) firstLost = made;
        platform::removeTemporaryFile(copy);
    }
    EXPECT_EQ(lost, 0) << "rounds of " << kRounds << "; the first in " << firstLost;
}

TEST(UserFolders, AtomicWriteReplacesWholeAndLeavesNoTemporaryFile) {
    TempFolder folder;
    ASSERT_FALSE(folder.path().empty());
    const std::string target = folder / "desktop.jpg";
    const std::string first(100000, 'a');
    ASSERT_TRUE(platform::writeFileAtomically(target, first.data(), first.size()));
    EXPECT_EQ(testsupport::readText(target), first);
    ASSERT_TRUE(platform::writeFileAtomically(target, "new", 3));
    EXPECT_EQ(testsupport::readText(target), "new");
    EXPECT_EQ(platform::listFolder(folder.path(), platform::EntryKind::File),
              std::vector<std::string>{"desktop.jpg"});

    // Failures: no such folder; the name taken by a folder; no name at all.
    fs::create_directory(folder / "taken");
    EXPECT_FALSE(platform::writeFileAtomically(folder / "missing/x.jpg", "x", 1));
    EXPECT_FALSE(platform::writeFileAtomically(folder / "taken", "x", 1));
    EXPECT_FALSE(platform::writeFileAtomically(folder.path() + "/", "x", 1));
    EXPECT_EQ(platform::listFolder(folder.path(), platform::EntryKind::File),
              std::vector<std::string>{"desktop.jpg"});
    EXPECT_EQ(testsupport::readText(target), "new");
}

TEST(FolderList, SortedByBytesAndSplitByKind) {
    TempFolder folder;
    ASSERT_FALSE(folder.path().empty());
    for (const char* name : {"b", "B", "a", "_x", "\xc3\xa9", "Z", ".hidden"})
        testsupport::writeText(folder / name, "");
    fs::create_directory(folder / "sub");
    fs::create_directory(folder / "Alpha");
    fs::create_symlink(folder / "b", folder / "link");
    fs::create_symlink(folder / "nowhere", folder / "dangling");

    EXPECT_EQ(platform::listFolder(folder.path(), platform::EntryKind::File),
              (std::vector<std::string>{".hidden", "B", "Z", "_x", "a", "b", "link", "\xc3\xa9"}));
    EXPECT_EQ(platform::listFolder(folder.path(), platform::EntryKind::Folder),
              (std::vector<std::string>{"Alpha", "sub"}));
    EXPECT_TRUE(platform::listFolder(folder / "missing", platform::EntryKind::File).empty());
    EXPECT_TRUE(platform::listFolder(folder / "b", platform::EntryKind::File).empty());
    EXPECT_TRUE(platform::listFolder("", platform::EntryKind::Folder).empty());
}
