// SPDX-License-Identifier: MIT
#include "sprite/User.h"

#include "base/PlatformTestSupport.h"
#include "base/ReadOnlyFolder.h"
#include "lang/ByteArray.h"
#include "lang/StringArray.h"
#include "lang/TRelease.h"
#include "platform/InstanceLock.h"
#include "platform/Preferences.h"
#include "platform/ResourceFork.h"
#include "platform/ResourceForkFormat.h"
#include "platform/ResourceForkWriter.h"

#include <gtest/gtest.h>

#include <climits>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

using lang::String;
using platform::Preferences;
using platform::ResourceFork;
using platform::rsrc::fourCC;
using sprite::User;
using testsupport::ScopedEnv;
using testsupport::TempFolder;
namespace fs = std::filesystem;

namespace {

// Exercises the User option store, which keeps per-name settings, binary blocks, high scores and
// credits in a preferences domain file. The fixture points XDG_CONFIG_HOME at a fresh temporary
// folder and installs a resource fork of overrides for each test. Stores are created through load,
// which keeps them alive until the fixture is destroyed. onDisk copies the domain file into a
// folder not yet opened and opens it there, so each check sees what a later run would read rather
// than state held in this process. The two bytes helpers convert between the library String and
// std::string by explicit length.
String bytes(const std::string& s) {
    return String(s.data(), 0, static_cast<int>(s.size()));
}
// Uses the length rather than the terminator, so NUL bytes and bytes above 127 survive the round
// trip.
std::string bytes(const String& s) {
    return std::string(s.c_str(), static_cast<size_t>(s.length()));
}

// Resource data and getData results are compared as unsigned byte vectors.
std::vector<unsigned char> blockOf(const std::string& s) {
    return {s.begin(), s.end()};
}

// Option overrides that the application's resource file could carry.
std::shared_ptr<const ResourceFork> overrides() {
    // Builds a resource file in memory. Types RegI and RegS hold integer and string overrides,
    // each named by the option key it replaces.
    platform::ResourceForkWriter w;
    // IDs only need to be distinct, so they count up from 128.
    int16_t id = 128;
    const auto add = [&](const char(&type)[5], const std::string& name, const std::string& d) {
        // Both add and build return an error message, which is empty on success.
        EXPECT_EQ(w.add(fourCC(type), id++, name, blockOf(d)), "");
    };
    add("RegI", "FULLSCREEN", std::string("\0\0\0\x01", 4));
    // Named with the subkey prefix, so only a store whose keys start with "Sub\\" sees it; the
    // test expects -2 there.
    add("RegI", "Sub\\LEVELS", "\xFF\xFF\xFF\xFE");
    // Two bytes are too few for an integer, so the test expects the stored preference instead.
    add("RegI", "SHORT", std::string("\0\x07", 2));
    // Strings carry a leading length byte. The length byte of CLAIMS promises more than the three
    // bytes that follow, and reading is expected to keep just those three.
    add("RegS", "VISITURL", "\x14https://example.org/");
    add("RegS", "CLAIMS",
        "\xC8"
        "abc");
    // EMPTY has no bytes at all, not even a length, and is expected to read as an empty string.
    add("RegS", "EMPTY", "");
    std::vector<unsigned char> out;
    EXPECT_EQ(w.build(out), "");
    // "overrides" is only a label for the fork.
    return ResourceFork::fromBytes(std::move(out), "overrides");
}

class UserFixture : public ::testing::Test {
protected:
    void SetUp() override {
        // m_env has already pointed XDG_CONFIG_HOME at this folder, because members are built
        // before SetUp runs.
        ASSERT_FALSE(m_config.path().empty());
        // The previous application fork is kept so that TearDown restores it and later tests see
        // no overrides.
        m_savedFork = ResourceFork::application();
        ResourceFork::setApplication(overrides());
    }
    void TearDown() override { ResourceFork::setApplication(m_savedFork); }

    // A store loaded with name; released at the end of the test.
    User& load(const char* name) {
        // Stores are reference-counted, so the deleter calls release rather than delete. The
        // returned reference stays valid until m_users is cleared or the fixture is destroyed.
        m_users.emplace_back(new User(), [](User* u) { u->release(); });
        m_users.back()->loadOptions(name);
        return *m_users.back();
    }

    // The domain's file as the next run reads it: copied to a folder that
    // this process has not opened yet.
    std::shared_ptr<Preferences> onDisk(const std::string& domain) {
        // Each call uses a new numbered folder, so copies never collide and the file opened cannot
        // be one this process already holds.
        const std::string folder = m_scratch / ("copy" + std::to_string(++m_copies));
        fs::create_directories(folder);
        const fs::path file = Preferences::pathOf(domain);
        // A missing file is not copied and opens as an empty domain.
        if (fs::exists(file)) fs::copy_file(file, fs::path(folder) / file.filename());
        return Preferences::openInFolder(folder, domain);
    }

    TempFolder m_config;
    TempFolder m_scratch;
    // Declared after m_config, so the path exists when the variable is set; members are
    // initialised in declaration order.
    ScopedEnv m_env{"XDG_CONFIG_HOME", m_config.path().c_str()};
    std::shared_ptr<const ResourceFork> m_savedFork;
    // The deleter is a plain function pointer, so the capture-less lambda in load converts to it.
    std::vector<std::unique_ptr<User, void (*)(User*)>> m_users;
    int m_copies = 0;
};

} // namespace

TEST_F(UserFixture, NameGivesDomainAndKeyPrefix) {
    // The name up to the first backslash picks the domain, and the rest, with a backslash
    // appended, prefixes every key. A trailing backslash alone leaves the prefix empty.
    const struct {
        const char* name;
        const char* domain;
        std::string key;
    } cases[] = {
        {"Jigsaw", "tallowick.Jigsaw", "K"},
        {"Jigsaw\\", "tallowick.Jigsaw", "K"},
        {"Name\\Sub", "tallowick.Name", "Sub\\K"},
        {"Deep\\Sub\\Deeper", "tallowick.Deep", "Sub\\Deeper\\K"},
    };
    int value = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        User& user = load(c.name);
        // The value counts up, so each case writes a value the others did not.
        user.setIntOption("K", ++value);
        // Synchronised at once: the file already holds it.
        const auto disk = onDisk(c.domain);
        EXPECT_EQ(disk->keys(), std::vector<std::string>{c.key});
        EXPECT_EQ(disk->getInt(c.key), value);
        EXPECT_EQ(user.getIntOption("K", -5), value);

        // Deleting removes the key from the file too, and reads fall back to the default.
        user.deleteOption("K");
        EXPECT_TRUE(onDisk(c.domain)->keys().empty());
        EXPECT_EQ(user.getIntOption("K", -5), -5);
    }
    // typeof accepts the lowercase class name.
    EXPECT_TRUE(load("Jigsaw").typeof("user"));
}

TEST_F(UserFixture, OptionsRoundTrip) {
    User& user = load("Jigsaw");
    // everyByte holds all 256 byte values, NUL first, and also serves as a key.
    std::string everyByte;
    for (int b = 0; b < 256; ++b)
        everyByte += static_cast<char>(b);

    // The last value written, 0, is the one the file must hold at the end.
    for (const int v : {-1, INT32_MIN, INT32_MAX, 0}) {
        SCOPED_TRACE(v);
        user.setIntOption("INT", v);
        EXPECT_EQ(user.getIntOption("INT", 42), v);
    }

    // Strings keep at most 255 bytes. 300 bytes read back as 255, the 256-byte everyByte loses its
    // last byte, and everyByte without its leading NUL is exactly 255 bytes and comes back whole.
    const struct {
        std::string stored;
        std::string read;
    } strings[] = {
        {"", ""},
        {"plain", "plain"},
        {std::string(300, 's'), std::string(255, 's')},
        {everyByte, everyByte.substr(0, 255)},
        {everyByte.substr(1), everyByte.substr(1)},
    };
    for (const auto& c : strings) {
        SCOPED_TRACE(c.stored.size());
        // The key holds every byte value, including NUL, and bytes() passes its full length.
        user.setStringOption(bytes(everyByte), bytes(c.stored));
        EXPECT_EQ(bytes(user.getStringOption(bytes(everyByte), "default")), c.read);
    }
    // Longer values written by someone else are cut on reading, and so is
    // a long default.
    Preferences::open("tallowick.Jigsaw")->setString("LONG", std::string(300, 'l'));
    EXPECT_EQ(bytes(user.getStringOption("LONG", "")), std::string(255, 'l'));
    EXPECT_EQ(bytes(user.getStringOption("MISSING", bytes(std::string(300, 'd')))),
              std::string(255, 'd'));

    // The blocks are empty, holding NULs, and holding all 256 values; setLargeDataOption and
    // getDataOption share one store.
    for (const std::string& block : {std::string(), std::string("\0a\0\0b\0", 6), everyByte}) {
        SCOPED_TRACE(block.size());
        lang::ByteArray in(static_cast<int>(block.size()));
        std::copy(block.begin(), block.end(), in.data);
        user.setLargeDataOption("DATA", in);
        // out starts at length 3, and the comparison uses out.length, so the read must resize it
        // to the block.
        lang::ByteArray out(3);
        ASSERT_TRUE(user.getDataOption("DATA", out));
        EXPECT_EQ(std::string(reinterpret_cast<char*>(out.data), static_cast<size_t>(out.length)),
                  block);
    }

    // The next run sees all of it.
    const auto disk = onDisk("tallowick.Jigsaw");
    // Only the last values written remain: 0, the 255-byte string and the 256-byte block.
    EXPECT_EQ(disk->getInt("INT"), 0);
    EXPECT_EQ(disk->getString(everyByte), everyByte.substr(1));
    EXPECT_EQ(disk->getData("DATA"), blockOf(everyByte));
}

TEST_F(UserFixture, AValueOfAnotherTypeGivesTheDefault) {
    User& user = load("Jigsaw");
    user.setStringOption("S", "5");
    user.setIntOption("I", 3);
    lang::ByteArray block(2);
    block[0] = 1;
    user.setDataOption("D", block);

    // A getter answers its default when the key holds another type rather than converting it, so
    // "5" is not read as 5.
    EXPECT_EQ(user.getIntOption("S", 9), 9);
    EXPECT_EQ(user.getIntOption("D", 9), 9);
    EXPECT_EQ(bytes(user.getStringOption("I", "d")), "d");
    EXPECT_EQ(bytes(user.getStringOption("D", "d")), "d");
    lang::ByteArray untouched(4);
    untouched[0] = 7;
    for (const char* key : {"S", "I", "MISSING"}) {
        SCOPED_TRACE(key);
        // For a key of the wrong type or a missing key, the answer is false and the array keeps
        // its length 4 and first byte 7.
        EXPECT_FALSE(user.getLargeDataOption(key, untouched));
        EXPECT_EQ(untouched.length, 4);
        EXPECT_EQ(untouched[0], 7);
    }
}

TEST_F(UserFixture, ResourcesOverrideIntegersAndStrings) {
    User& user = load("Jigsaw");
    User& sub = load("Jigsaw\\Sub");
    // The preferences are written first, so each override has a stored value to win over.
    for (const char* key : {"FULLSCREEN", "SHORT"})
        user.setIntOption(key, 0);
    for (const char* key : {"VISITURL", "CLAIMS", "EMPTY"})
        user.setStringOption(key, "stored");
    sub.setIntOption("LEVELS", 12);

    // FULLSCREEN reads 1 from the resource over the stored 0, and the Sub store reads -2 over its
    // 12. The main store has no LEVELS at all and gets the default 77, and SHORT keeps its stored
    // 0.
    const struct {
        User& store;
        const char* key;
        int integer;
    } integers[] = {
        {user, "FULLSCREEN", 1},
        {sub, "LEVELS", -2},
        {user, "LEVELS", 77}, // the resource names the prefixed key only
        {user, "SHORT", 0},   // too short to hold a number: the preference counts
    };
    for (const auto& c : integers) {
        SCOPED_TRACE(c.key);
        EXPECT_EQ(c.store.getIntOption(c.key, 77), c.integer);
    }
    const struct {
        const char* key;
        const char* text;
    } strings[] = {
        {"VISITURL", "https://example.org/"},
        {"CLAIMS", "abc"}, // the length byte claims more than there is
        {"EMPTY", ""},
    };
    // The string overrides come back without their length byte.
    for (const auto& c : strings) {
        SCOPED_TRACE(c.key);
        EXPECT_EQ(bytes(user.getStringOption(c.key, "default")), c.text);
    }
    // The writes went to the preferences all the same.
    const auto disk = onDisk("tallowick.Jigsaw");
    // Overrides change only what is read; the file holds what was set.
    EXPECT_EQ(disk->getInt("FULLSCREEN"), 0);
    EXPECT_EQ(disk->getInt("Sub\\LEVELS"), 12);
    EXPECT_EQ(disk->getString("VISITURL"), "stored");
}

TEST_F(UserFixture, ASecondStoreReadsTheFirstAndDisturbsNothing) {
    User& first = load("Jigsaw");
    first.setIntOption("A", 1);
    User& other = load("Other");
    // The same domain is loaded twice, with another domain in between.
    User& second = load("Jigsaw");
    // This is written after second was loaded, yet second must still read it.
    first.setStringOption("B", "two");
    other.setIntOption("A", 100);

    EXPECT_EQ(second.getIntOption("A", 0), 1);
    EXPECT_EQ(bytes(second.getStringOption("B", "")), "two");
    EXPECT_EQ(first.getIntOption("A", 0), 1);
    // Each domain's file holds only its own A.
    EXPECT_EQ(onDisk("tallowick.Jigsaw")->getInt("A"), 1);
    EXPECT_EQ(onDisk("tallowick.Other")->getInt("A"), 100);
}

TEST_F(UserFixture, ThreeThreadsWritingAtOnceLoseNothing) {
    User& user = load("Jigsaw");
    constexpr int kPerThread = 8;
    std::vector<std::thread> threads;
    // Three writers use distinct keys T0_0..T2_7 with values t * 100 + i, so T2_7 holds 207.
    for (int t = 0; t < 3; ++t)
        threads.emplace_back([&user, t] {
            for (int i = 0; i < kPerThread; ++i)
                user.setIntOption(String("T") + t + "_" + i, t * 100 + i);
        });
    for (std::thread& thread : threads)
        thread.join();

    const auto disk = onDisk("tallowick.Jigsaw");
    // 3 x 8 = 24 keys means no thread's write replaced another's.
    EXPECT_EQ(disk->keys().size(), 3u * kPerThread);
    for (int t = 0; t < 3; ++t)
        for (int i = 0; i < kPerThread; ++i)
            EXPECT_EQ(disk->getInt("T" + std::to_string(t) + "_" + std::to_string(i)), t * 100 + i);
}

TEST_F(UserFixture, ACorruptFileLeavesAnEmptyStore) {
    // 20,000 opening array tags followed by 20,000 closing ones.
    std::string deep;
    for (int i = 0; i < 20000; ++i)
        deep += "<array>";
    for (int i = 0; i < 20000; ++i)
        deep += "</array>";
    const struct {
        const char* name;
        std::string text;
    } cases[] = {
        {"cut short", "<plist><dict><key>SCORE0</key>"},
        // A value nested 20,000 deep once grew to 400 MB at the first save.
        {"nested too deep",
         "<plist><dict><key>SCORE0</key><integer>5</integer><key>X</key>" + deep +
             "</dict></plist>"},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string domain = "Broken" + std::to_string(++n);
        const fs::path path = Preferences::pathOf("tallowick." + domain);
        fs::create_directories(path.parent_path());
        // The text is written straight to the path the store will read, before the store is
        // loaded.
        testsupport::writeText(path, c.text);
        // The parse failure is reported on stderr, which is captured to check the message.
        testing::internal::CaptureStderr();
        User& user = load(domain.c_str());
        EXPECT_NE(testing::internal::GetCapturedStderr().find("cannot be parsed"),
                  std::string::npos);
        // Nothing from the broken file is kept: there is no high score 0 and no SCORE0.
        EXPECT_EQ(user.getHighScoreScore(0), -1);
        EXPECT_EQ(user.getIntOption("SCORE0", -1), -1);
        // Writes still work and replace the file with one that reads back.
        user.setIntOption("AFTER", 1);
        lang::ByteArray saved(3);
        EXPECT_TRUE(user.setDataOption("Puzzles:a.jig", saved));
        const auto disk = onDisk("tallowick." + domain);
        EXPECT_EQ(disk->getInt("AFTER"), 1);
        EXPECT_EQ(disk->getData("Puzzles:a.jig"), std::vector<unsigned char>(3));
        // The broken text is moved aside to a sibling whose name is the file name followed by
        // ".corrupt-". There must be exactly one such file per domain, holding the original text.
        int aside = 0;
        for (const auto& entry : fs::directory_iterator(path.parent_path()))
            if (entry.path().filename().string().rfind(path.filename().string() + ".corrupt-",
                                                       0) == 0) {
                ++aside;
                EXPECT_EQ(testsupport::readText(entry.path()), c.text);
            }
        EXPECT_EQ(aside, 1);
    }
}

// A saved puzzle that did not reach the disk must not be taken for saved.
TEST_F(UserFixture, ADataWriteThatFailsAnswersFalseAndLeavesTheFile) {
    // This store was never loaded, so it has no file to write and answers false.
    lang::TRelease<User> unloaded(new User());
    lang::ByteArray block(4);
    EXPECT_FALSE(unloaded->setDataOption("Puzzles:a.jig", block));

    User& user = load("Jigsaw");
    block[0] = 1;
    // A first write succeeds so that the file exists; its text is kept for comparison.
    ASSERT_TRUE(user.setDataOption("Puzzles:a.jig", block));
    const std::string path = Preferences::pathOf("tallowick.Jigsaw");
    const std::string before = testsupport::readText(path);
    const fs::path folder = fs::path(path).parent_path();
    {
        // The folder stays read-only until this block ends.
        testsupport::ReadOnlyFolder readOnly(folder);
        block[0] = 2;
        bool answers[2] = {true, true};
        testing::internal::CaptureStderr();
        // runBound tells whether the folder really refused writes. Where it did not, the writes
        // would succeed, so the test is skipped.
        const bool bound = readOnly.runBound([&] {
            answers[0] = user.setDataOption("Puzzles:a.jig", block);
            answers[1] = user.setLargeDataOption("Puzzles:b.jig", block);
        });
        const std::string errors = testing::internal::GetCapturedStderr();
        if (!bound) GTEST_SKIP() << "the file system takes files in a read-only folder";
        EXPECT_FALSE(answers[0]);
        EXPECT_FALSE(answers[1]);
        // The error output names the file that could not be written.
        EXPECT_NE(errors.find(path), std::string::npos) << errors;
    }
    // The failed writes left the old file exactly as it was.
    EXPECT_EQ(testsupport::readText(path), before);
    int files = 0;
    for (const auto& entry : fs::directory_iterator(folder))
        files += entry.path().filename() != platform::InstanceLock::kFileName;
    EXPECT_EQ(files, 1) << "a temporary file was left behind";

    // The blocks stayed pending and go out with the next write that works.
    lang::ByteArray read;
    // The store's own view holds the value from the failed write, 2.
    ASSERT_TRUE(user.getDataOption("Puzzles:a.jig", read));
    EXPECT_EQ(read[0], 2);
    // A working write now carries c along with the pending a and b.
    EXPECT_TRUE(user.setDataOption("Puzzles:c.jig", block));
    const auto disk = onDisk("tallowick.Jigsaw");
    EXPECT_EQ(disk->getData("Puzzles:a.jig"), (std::vector<unsigned char>{2, 0, 0, 0}));
    EXPECT_TRUE(disk->getData("Puzzles:b.jig"));
}

// A store that saves nothing in this run tried no write when one fails: the
// player is told why none will work, and a store that does write has no
// such reason, its failures answering for themselves.
TEST_F(UserFixture, AStoreThatSavesNothingSaysWhy) {
    const std::string locked = "the settings folder could not be locked";
    const std::string unread = "your settings file could not be read";
    // Each case gives whether another lock holds the folder, the file to start from, and the
    // expected start of the reason.
    const struct {
        const char* name;
        bool heldElsewhere;
        const char* file; // null: none
        std::string why;  // the start of the reason; "" for none
    } cases[] = {
        {"a usable file", false, "<plist><dict/></plist>", ""},
        {"no file yet", false, nullptr, ""},
        {"held by another copy", true, "<plist><dict/></plist>", locked},
        {"held by another copy, no file yet", true, nullptr, locked},
        {"held by another copy, a damaged file", true, "<plist><dict>", unread},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string config = m_scratch / ("config" + std::to_string(++n));
        // Each case gets its own configuration folder, so locks and files do not carry over.
        ScopedEnv env("XDG_CONFIG_HOME", config.c_str());
        fs::create_directories(Preferences::folder());
        if (c.file) testsupport::writeText(Preferences::pathOf("tallowick.Jigsaw"), c.file);
        std::optional<platform::InstanceLock> otherCopy;
        // A lock taken here on the folder makes the store find the folder held.
        if (c.heldElsewhere) otherCopy.emplace(Preferences::folder());
        testing::internal::CaptureStderr();
        User& user = load("Jigsaw");
        lang::ByteArray block(4);
        const bool saved = user.setDataOption("Puzzles:a.jig", block);
        // stderr is captured only to keep the output quiet, and the text is discarded.
        testing::internal::GetCapturedStderr();
        // Saving works exactly when there is no reason.
        EXPECT_EQ(saved, c.why.empty());
        const std::string why = bytes(user.whyNothingIsSaved());
        // Only the start of the reason is fixed. With a damaged file, "could not be read" wins
        // over the lock reason.
        EXPECT_EQ(why.substr(0, c.why.size()), c.why) << why;
        EXPECT_EQ(why.empty(), c.why.empty()) << why;
    }
}

TEST_F(UserFixture, HighScoresArePlacedByTheRules) {
    // saveHighScore returns the place taken, or -1. Ties go below the existing equals, so 50 into
    // {100, 50, 50, 10} lands at 3. A table of ten refuses a score at or below the tenth, and 55
    // goes in at 5, just after 60.
    const struct {
        const char* what;
        std::vector<int> before;
        int score;
        int placed;
    } cases[] = {
        {"first entry", {}, 100, 0},
        {"best", {100, 50}, 200, 0},
        {"equal goes below the equals", {100, 50, 50, 10}, 50, 3},
        {"lowest of a short table", {100, 50}, 10, 2},
        {"lowest of ten", {100, 90, 80, 70, 60, 50, 40, 30, 20, 10}, 5, -1},
        {"equal to the tenth", {100, 90, 80, 70, 60, 50, 40, 30, 20, 10}, 10, -1},
        {"into a full table", {100, 90, 80, 70, 60, 50, 40, 30, 20, 10}, 55, 5},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        User& user = load(("Scores" + std::to_string(++n)).c_str());
        // Descending scores each go to the end, so entry i is placed at i.
        for (size_t i = 0; i < c.before.size(); ++i)
            ASSERT_EQ(user.saveHighScore(String("old") + int(i), 1, c.before[i], 0),
                      static_cast<int>(i));
        EXPECT_EQ(user.saveHighScore("new", 7, c.score, 3), c.placed);

        std::vector<int> expected = c.before;
        if (c.placed >= 0) expected.insert(expected.begin() + c.placed, c.score);
        for (size_t i = 0; i < expected.size(); ++i)
            EXPECT_EQ(user.getHighScoreScore(static_cast<int>(i)), expected[i]) << i;
        // Past the last entry the score reads -1. In memory, the full-table case holds 11 entries,
        // as expected does.
        EXPECT_EQ(user.getHighScoreScore(static_cast<int>(expected.size())), -1);
        if (c.placed >= 0) {
            EXPECT_EQ(bytes(user.getHighScoreName(c.placed)), "new");
            EXPECT_EQ(user.getHighScoreLevel(c.placed), 7);
            EXPECT_EQ(user.getHighScoreSetting("", c.placed), 3);
        }

        // Only the first ten are stored; a new store reads them back.
        const std::string domain = "tallowick.Scores" + std::to_string(n);
        const auto disk = onDisk(domain);
        const size_t stored = std::min<size_t>(expected.size(), 10);
        // Each stored entry takes five keys, and only the first ten are written, so there is no
        // SCORE10.
        EXPECT_EQ(disk->keys().size(), stored * 5);
        EXPECT_FALSE(disk->getInt("SCORE10"));
        // A second store on the same domain reads back only the stored entries.
        User& again = load(("Scores" + std::to_string(n)).c_str());
        for (size_t i = 0; i < stored; ++i)
            EXPECT_EQ(again.getHighScoreScore(static_cast<int>(i)), expected[i]) << i;
        EXPECT_EQ(again.getHighScoreScore(static_cast<int>(stored)), -1);
    }
}

TEST_F(UserFixture, HighScoreModesKeysAndClearing) {
    // The domain is Game and the key prefix is "Player\\"; setHighScoreKey adds "Hall\\" after it.
    User& user = load("Game\\Player");
    user.setHighScoreKey("Hall");
    // Each mode ranks on its own, so every new entry is first in its mode.
    EXPECT_EQ(user.saveHighScore("ann", "easy", 1, 10, 0), 0);
    EXPECT_EQ(user.saveHighScore("bob", "hard", 2, 20, 1), 0);
    EXPECT_EQ(user.saveHighScore("cy", "easy", 3, 30, 2), 0);

    // A mode without a table.
    EXPECT_EQ(user.getHighScoreScore("none", 0), -1);
    EXPECT_EQ(bytes(user.getHighScoreName("none", 0)), "");
    EXPECT_EQ(user.getHighScoreLevel("none", 0), 0);
    EXPECT_EQ(user.getHighScoreSetting("none", 0), 0);
    EXPECT_EQ(user.getHighScoreScore("easy", 2), -1);

    // Three entries over both modes, numbered from 0 under both prefixes.
    const auto keys = Preferences::open("tallowick.Game")->keys();
    // Entries are numbered 0..2 across both modes, with five keys each: 15 in all.
    EXPECT_EQ(keys.size(), 15u);
    for (int k = 0; k < 3; ++k)
        for (const char* word : {"SCORENAME", "SCOREMODE", "SCORE", "LEVEL", "SCORESETTING"})
            EXPECT_NE(std::find(keys.begin(), keys.end(),
                                "Player\\Hall\\" + std::string(word) + std::to_string(k)),
                      keys.end())
                << word << k;

    // Clearing one mode renumbers the rest, so bob's entry becomes number 0.
    user.clearHighScores("easy");
    EXPECT_EQ(user.getHighScoreScore("easy", 0), -1);
    EXPECT_EQ(user.getHighScoreScore("hard", 0), 20);
    auto disk = onDisk("tallowick.Game");
    EXPECT_EQ(disk->keys().size(), 5u);
    EXPECT_EQ(disk->getString("Player\\Hall\\SCORENAME0"), "bob");
    EXPECT_EQ(disk->getString("Player\\Hall\\SCOREMODE0"), "hard");
    EXPECT_EQ(disk->getInt("Player\\Hall\\SCORESETTING0"), 1);

    // Without a mode, every entry goes and the file is left empty.
    user.clearHighScores();
    EXPECT_EQ(user.getHighScoreScore("hard", 0), -1);
    EXPECT_TRUE(onDisk("tallowick.Game")->keys().empty());
}

TEST_F(UserFixture, SubKeysAreDistinctNamesBeforeABackslash) {
    auto prefs = Preferences::open("tallowick.Keys");
    // The keys are written straight into the domain before the store loads.
    for (const std::string& key :
         std::vector<std::string>{"Alpha\\x", "alpha\\y", "Beta\\z", "\\lead", "plain",
                                  std::string(100, 'L') + "\\long", "Gamma\\a\\b"})
        prefs->setInt(key, 1);
    User& user = load("Keys");

    // out starts with "BETA", which getSubKeys keeps and which shuts out "Beta". Each name before
    // the first backslash is appended once, ignoring case, so "alpha" folds into "Alpha". Keys
    // with no name before a backslash are skipped, and names are cut to 63 bytes.
    lang::StringArray out(1);
    String beta("BETA");
    out[0] = &beta;
    user.getSubKeys(out);
    std::vector<std::string> names;
    for (int i = 0; i < out.length; ++i)
        names.push_back(bytes(*out[i]));
    EXPECT_EQ(names, (std::vector<std::string>{"BETA", "Alpha", "Gamma", std::string(63, 'L')}));
    // The appended strings belong to the caller; out[0] is the local beta and is not released.
    for (int i = 1; i < out.length; ++i)
        out[i]->release();
}

TEST_F(UserFixture, CreditsAreKeptAcrossRuns) {
    {
        User& user = load("Credits");
        // A new store has no credits stored, and getCredits then starts the balance at 500000.
        EXPECT_EQ(user.getCreditsWithoutResetting(), 0);
        EXPECT_EQ(user.getCredits(), 500000);
        EXPECT_EQ(user.deductCredits(7), 499993);
        m_users.clear(); // the store writes its credits as it goes
    }
    // A new store on the same domain reads back the balance the first one wrote.
    User& user = load("Credits");
    EXPECT_EQ(user.getCreditsWithoutResetting(), 499993);
    // The expectation adds in unsigned arithmetic and converts the sum to int.
    EXPECT_EQ(user.addCredits(INT_MAX), static_cast<int>(499993u + unsigned(INT_MAX)));
    // resetCredits puts the balance back to 500000.
    user.resetCredits();
    EXPECT_EQ(user.getCreditsWithoutResetting(), 500000);
}
