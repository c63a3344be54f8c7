// SPDX-License-Identifier: MIT
#include "platform/UserFolders.h"

#include "PlatformTestSupport.h"
#include "platform/FolderList.h"

#include <gtest/gtest.h>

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

    // Where no cache folder can be made, a private one under /tmp.
    testsupport::writeText(scratch / "file", "");
    ScopedEnv env("XDG_RUNTIME_DIR", nullptr);
    ScopedEnv cacheHome("XDG_CACHE_HOME", (scratch / "file").c_str());
    const std::string made = platform::temporaryFolder();
    ASSERT_EQ(made.rfind("/tmp/pelmaroo-", 0), 0u) << made;
    EXPECT_NE(made, "/tmp/pelmaroo-XXXXXX");
    EXPECT_EQ(fs::symlink_status(made).type(), fs::file_type::directory);
    EXPECT_EQ(fs::status(made).permissions(), fs::perms::owner_all);
    fs::remove(made);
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
