// SPDX-License-Identifier: MIT
#include "platform/Preferences.h"

#include "platform/InstanceLock.h"

#include "PlatformTestSupport.h"

#include "FuzzFindings.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <sys/wait.h>
#include <unistd.h>

using platform::InstanceLock;
using platform::Preferences;
using testsupport::ScopedEnv;
using testsupport::TempFolder;
namespace fs = std::filesystem;

namespace {

// Builds 256 characters, one of each byte value from 0 to 255 in order, including NUL and every
// control byte.
std::string allBytes() {
    std::string bytes;
    for (int b = 0; b < 256; ++b)
        bytes += static_cast<char>(b);
    return bytes;
}

// Turns bytes into the vector<unsigned char> form that getData results are compared with.
std::vector<unsigned char> blockOf(const std::string& bytes) {
    return {bytes.begin(), bytes.end()};
}

// A file whose value under "deep" is arrays nested so that its innermost
// elements, `inner`, lie at depth: the plist is 1, the dict 2, the value 3.
std::string nestedFile(int depth, const std::string& inner) {
    std::string text = "<?xml version=\"1.0\"?><plist version=\"1.0\"><dict><key>deep</key>";
    // Each pass adds one array, and the first array is the value at depth 3. For depth 5 the loop
    // runs for levels 3 and 4, giving two arrays, so `inner` lies at depth 5.
    for (int level = 3; level < depth; ++level)
        text += "<array>";
    text += inner;
    for (int level = 3; level < depth; ++level)
        text += "</array>";
    // A second key follows the nested value, so a reader that accepts the file lists two keys.
    return text + "<key>n</key><integer>1</integer></dict></plist>";
}

// The store as a later run would find it: the file copied to a folder that
// this process has not opened yet, and read from there.
std::shared_ptr<Preferences> reread(const Preferences& prefs, const TempFolder& scratch,
                                    const std::string& domain) {
    // The counter is shared by every call in the process. It gives each copy its own folder
    // (copy1, copy2 and so on), so no store opened earlier on the same folder is reused.
    static int copies = 0;
    const std::string folder = scratch / ("copy" + std::to_string(++copies));
    fs::create_directories(folder);
    fs::copy_file(prefs.path(), fs::path(folder) / fs::path(prefs.path()).filename());
    return Preferences::openInFolder(folder, domain);
}

// A property list well-formed enough for any XML reader: no control
// characters besides tab and line feed.
void expectPlainXml(const std::string& text) {
    for (const unsigned char c : text) {
        // Any byte below 0x20 other than tab and line feed fails the test, carriage return
        // included.
        if (c < 0x20) {
            ASSERT_TRUE(c == '\t' || c == '\n') << "control byte " << int(c);
        }
    }
}

// The lock call of a network home without a lock daemon.
int noLocks(int, int) {
    // Fails every time, leaving ENOLCK in errno for the caller to read.
    errno = ENOLCK;
    return -1;
}

class PreferencesFixture : public ::testing::Test {
protected:
    // TempFolder leaves its path empty when mkdtemp fails. The assertion stops the test before
    // anything could be written under an empty path.
    void SetUp() override { ASSERT_FALSE(m_config.path().empty()); }

    std::shared_ptr<Preferences> open(const std::string& domain = "tallowick.Test") {
        // The file lands under $XDG_CONFIG_HOME/pelmaroo, and the fixture points that variable at
        // its own temporary folder.
        return Preferences::open(domain);
    }

    TempFolder m_config;
    TempFolder m_scratch;
    // m_env is declared after m_config, so that folder exists when its path is read. It is
    // destroyed first, so the variable is restored before the folder is removed.
    ScopedEnv m_env{"XDG_CONFIG_HOME", m_config.path().c_str()};
};

} // namespace

TEST_F(PreferencesFixture, ValuesSurviveTheFile) {
    auto prefs = open();
    EXPECT_EQ(prefs->path(), m_config / "pelmaroo/tallowick.Test.plist");

    const std::string everyByte = allBytes();
    const struct {
        const char* name;
        int32_t value;
    } integers[] = {{"minus one", -1}, {"lowest", INT32_MIN}, {"highest", INT32_MAX}, {"zero", 0}};
    // These are strings an XML writer could alter: whitespace alone or padding, markup characters,
    // the "]]>" that ends a CDATA section, the bytes Windows-1252 leaves undefined, every byte
    // value, and a long run.
    const std::string strings[] = {
        "",
        " ",
        "\t",
        "\r\n",
        "  padded  ",
        "<&>]]>\"'",
        "caf\xE9 \x80 \x81\x8D\x8F\x90\x9D",
        everyByte,
        std::string(300, 'x'),
    };
    // The blocks are empty, zero bytes inside text, every byte value, and 70000 bytes, which is
    // enough for many lines of encoded data.
    const std::string blocks[] = {"", std::string("\0\0a\0", 4), everyByte,
                                  std::string(70000, '\xA5')};

    for (const auto& c : integers)
        prefs->setInt(c.name, c.value);
    for (size_t i = 0; i < std::size(strings); ++i)
        prefs->setString("string " + std::to_string(i), strings[i]);
    for (size_t i = 0; i < std::size(blocks); ++i)
        prefs->setData("block " + std::to_string(i), blocks[i].data(), blocks[i].size());
    // Every byte as a key too, each holding its own byte as a string.
    for (int b = 0; b < 256; ++b)
        prefs->setString(std::string(1, static_cast<char>(b)),
                         std::string(1, static_cast<char>(b)));
    // This key is made of all 256 bytes, including NUL and line breaks.
    prefs->setInt(everyByte, 256);
    // The save must succeed before the file is checked. Every control byte in a key or value then
    // has to appear in some form other than the raw byte.
    ASSERT_TRUE(prefs->synchronize());
    expectPlainXml(testsupport::readText(prefs->path()));

    const auto again = reread(*prefs, m_scratch, "tallowick.Test");
    // keys() comes back sorted, so equal vectors mean that no key was lost or added on the way
    // through the file.
    EXPECT_EQ(again->keys(), prefs->keys());
    for (const auto& c : integers) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(again->getInt(c.name), c.value);
    }
    for (size_t i = 0; i < std::size(strings); ++i) {
        SCOPED_TRACE("string " + std::to_string(i));
        EXPECT_EQ(again->getString("string " + std::to_string(i)), strings[i]);
    }
    for (size_t i = 0; i < std::size(blocks); ++i) {
        SCOPED_TRACE("block " + std::to_string(i));
        EXPECT_EQ(again->getData("block " + std::to_string(i)), blockOf(blocks[i]));
    }
    for (int b = 0; b < 256; ++b) {
        SCOPED_TRACE(b);
        EXPECT_EQ(again->getString(std::string(1, static_cast<char>(b))),
                  std::string(1, static_cast<char>(b)));
    }
    EXPECT_EQ(again->getInt(everyByte), 256);
}

TEST_F(PreferencesFixture, AValueOfAnotherTypeIsNotThere) {
    auto prefs = open();
    prefs->setInt("int", 7);
    prefs->setString("string", "7");
    prefs->setData("data", "\x07", 1);
    // Each getter answers only for its own type. A value of another type reads as absent, the same
    // as a missing key.
    EXPECT_FALSE(prefs->getString("int"));
    EXPECT_FALSE(prefs->getData("int"));
    EXPECT_FALSE(prefs->getInt("string"));
    EXPECT_FALSE(prefs->getData("string"));
    EXPECT_FALSE(prefs->getInt("data"));
    EXPECT_FALSE(prefs->getString("data"));
    EXPECT_FALSE(prefs->getInt("missing"));

    // A key changes its type with the last write.
    prefs->setString("int", "now text");
    // Writing a string over an integer replaces the integer, so getInt no longer finds it.
    EXPECT_FALSE(prefs->getInt("int"));
    EXPECT_EQ(prefs->getString("int"), "now text");
    prefs->remove("int");
    EXPECT_FALSE(prefs->getString("int"));
    // Keys are listed sorted, and the removed key is gone from the list.
    EXPECT_EQ(prefs->keys(), (std::vector<std::string>{"data", "string"}));
}

TEST_F(PreferencesFixture, OneStorePerDomainAndTheDomainStaysInTheFolder) {
    // The same domain yields the same shared store; a different domain yields a different one.
    EXPECT_EQ(open("tallowick.A"), open("tallowick.A"));
    EXPECT_NE(open("tallowick.A"), open("tallowick.B"));

    const struct {
        std::string domain;
        std::string file;
    } names[] = {
        {"tallowick.Jigsaw", "tallowick.Jigsaw.plist"},
        {"../../etc/x", "..%2F..%2Fetc%2Fx.plist"},
        {"a%2Fb", "a%252Fb.plist"},
        {std::string("n\0l\n", 4), "n%00l%0A.plist"},
        {"caf\xE9", "caf\xC3\xA9.plist"},
    };
    // Every '/' becomes %2F, so a domain cannot climb out of the folder. '%' itself becomes %25,
    // so "a%2Fb" and "a/b" get different files. NUL and line feed are escaped too, and byte 0xE9
    // is written as its two-byte UTF-8 form.
    for (const auto& n : names) {
        SCOPED_TRACE(n.file);
        EXPECT_EQ(Preferences::pathOf(n.domain), m_config / "pelmaroo/" + n.file);
    }

    // With HOME set, an unset, empty or relative XDG_CONFIG_HOME is ignored, and the folder falls
    // back to .config under HOME.
    ScopedEnv home("HOME", "/home/tester");
    for (const char* config : {(const char*)nullptr, "", "relative/config"}) {
        SCOPED_TRACE(config ? config : "(unset)");
        // Each ScopedEnv restores its variable at the end of its iteration. home restores HOME
        // after the loop, and both finish before the fixture's own restore.
        ScopedEnv env("XDG_CONFIG_HOME", config);
        EXPECT_EQ(Preferences::pathOf("d"), "/home/tester/.config/pelmaroo/d.plist");
    }
}

TEST_F(PreferencesFixture, ReadsWhatItDoesNotWriteAndKeepsIt) {
    const std::string path = Preferences::pathOf("tallowick.Hand");
    fs::create_directories(fs::path(path).parent_path());
    // This hand-written file uses forms the store does not write itself. It has spaces around an
    // integer, a number beyond 32 bits, a real, a boolean, a CDATA section, base64 broken over
    // lines, a block that is not base64, and a key given twice.
    testsupport::writeText(
        path, "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
              "<plist version=\"1.0\"><dict>\n"
              "  <key>n</key> <integer> -12 </integer>\n"
              "  <key>big</key> <integer>5000000000</integer>\n"
              "  <key>real</key> <real>3.5</real>\n"
              "  <key>flag</key> <true/>\n"
              "  <key>text</key> <string>caf\xC3\xA9 \xE2\x86\x92 <![CDATA[<x>]]></string>\n"
              "  <key>block</key> <data>\n  AAEC\n  /w==\n</data>\n"
              "  <key>bad block</key> <data>A*B</data>\n"
              "  <key>twice</key> <integer>1</integer>\n"
              "  <key>twice</key> <integer>2</integer>\n"
              "</dict></plist>\n");
    auto prefs = open("tallowick.Hand");
    EXPECT_EQ(prefs->getInt("n"), -12);
    // 5000000000 does not fit in 32 bits, so getInt finds nothing.
    EXPECT_FALSE(prefs->getInt("big"));
    // A real does not read as an integer. Next, UTF-8 text is read into Windows-1252 bytes: é
    // becomes 0xE9, the arrow becomes a question mark, and the CDATA section's content is taken
    // literally.
    EXPECT_FALSE(prefs->getInt("real"));
    // The arrow has no Windows-1252 byte.
    EXPECT_EQ(prefs->getString("text"), "caf\xE9 ? <x>");
    // Spaces and line breaks inside the data are skipped when decoding, while a block with a
    // character outside base64 reads as absent.
    EXPECT_EQ(prefs->getData("block"), (std::vector<unsigned char>{0, 1, 2, 0xFF}));
    EXPECT_FALSE(prefs->getData("bad block"));
    // When a key is given twice, the later value wins and the key is listed once, which gives
    // eight keys.
    EXPECT_EQ(prefs->getInt("twice"), 2);
    EXPECT_EQ(prefs->keys(), (std::vector<std::string>{"bad block", "big", "block", "flag", "n",
                                                       "real", "text", "twice"}));

    prefs->setInt("new", 1);
    ASSERT_TRUE(prefs->synchronize());
    const std::string text = testsupport::readText(path);
    // Values the store cannot read as its own types are still written back unchanged at the next
    // save.
    for (const char* kept :
         {"<real>3.5</real>", "<true/>", "<integer>5000000000</integer>", "<data>A*B</data>"})
        EXPECT_NE(text.find(kept), std::string::npos) << kept << "\n" << text;
    const auto again = reread(*prefs, m_scratch, "tallowick.Hand");
    // The count is the eight keys read plus the one added.
    EXPECT_EQ(again->keys().size(), 9u);
    EXPECT_EQ(again->getInt("new"), 1);
}

TEST_F(PreferencesFixture, ACorruptFileIsKeptAsideAndTheStoreStartsEmpty) {
    // Each of these files is rejected as a whole: empty, not XML, unclosed, a root that holds no
    // dictionary, another root element, a key without a value, a value before its key, and two
    // keys in a row.
    const std::string cases[] = {
        "",
        "not xml at all",
        "<?xml version=\"1.0\"?><plist><dict><key>a</key><integer>1</integer>",
        "<plist><array/></plist>",
        "<other><dict/></other>",
        "<plist><dict><key>a</key></dict></plist>",
        "<plist><dict><integer>1</integer><key>a</key></dict></plist>",
        "<plist><dict><key>a</key><key>b</key><integer>1</integer></dict></plist>",
        // Nesting beyond any program's use: once 400 MB at the first save.
        nestedFile(20000, "<true/>"),
        nestedFile(Preferences::kMaxNesting + 1, "<true/>"),
        // The text of an element is a level of its own.
        nestedFile(Preferences::kMaxNesting, "<string>x</string>"),
    };
    int n = 0;
    for (const std::string& content : cases) {
        SCOPED_TRACE(content);
        // Each case gets a fresh domain, since open hands out one shared store per domain.
        const std::string domain = "tallowick.Corrupt" + std::to_string(++n);
        const fs::path path = Preferences::pathOf(domain);
        fs::create_directories(path.parent_path());
        testsupport::writeText(path, content);
        // Earlier copies kept aside in this second or the next survive.
        std::vector<std::string> earlier;
        // Aside names carry a local-time stamp to the second. Copies already present for this
        // second and the next force the store to pick another name, even if the open crosses into
        // the next second.
        for (const std::time_t when : {std::time(nullptr), std::time(nullptr) + 1}) {
            std::tm local{};
            localtime_r(&when, &local);
            char stamp[32];
            std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &local);
            earlier.push_back(path.string() + ".corrupt-" + stamp);
            testsupport::writeText(earlier.back(), "old");
        }

        // The warning on standard error must name both the damaged file and where its copy went.
        testing::internal::CaptureStderr();
        auto prefs = open(domain);
        const std::string errors = testing::internal::GetCapturedStderr();
        EXPECT_NE(errors.find(path.string()), std::string::npos) << errors;
        EXPECT_TRUE(prefs->keys().empty());
        // The damaged file is moved aside, not left in its place.
        EXPECT_FALSE(fs::exists(path));

        std::vector<fs::path> aside;
        // Aside copies are the files whose names start with the path plus ".corrupt-", less the
        // ones made above. Exactly one new one must exist, holding the bytes exactly as written.
        for (const auto& entry : fs::directory_iterator(path.parent_path()))
            if (entry.path().string().rfind(path.string() + ".corrupt-", 0) == 0 &&
                std::find(earlier.begin(), earlier.end(), entry.path()) == earlier.end())
                aside.push_back(entry.path());
        ASSERT_EQ(aside.size(), 1u);
        EXPECT_NE(errors.find(aside[0].string()), std::string::npos) << errors;
        EXPECT_EQ(testsupport::readText(aside[0]), content);
        EXPECT_EQ(prefs->found(), Preferences::Found::DamagedKeptAside);
        EXPECT_EQ(prefs->foundDetail(), aside[0].string());

        // The emptied store then saves normally, and that save touches none of the copies kept
        // aside.
        prefs->setInt("fresh", 1);
        ASSERT_TRUE(prefs->synchronize());
        EXPECT_EQ(reread(*prefs, m_scratch, domain)->getInt("fresh"), 1);
        EXPECT_EQ(testsupport::readText(aside[0]), content);
        for (const std::string& old : earlier)
            EXPECT_EQ(testsupport::readText(old), "old");
    }
}

// Values of other programs go back on one line each: indented, a nested
// value would gain a run of tabs on each of its lines at every save.
TEST_F(PreferencesFixture, ANestedValueKeepsItsSizeWhenWrittenBack) {
    std::string many;
    for (int i = 0; i < 5000; ++i)
        many += "<true/>";
    // This puts 5000 values at the deepest level allowed, so any indent on each line would add
    // thousands of bytes.
    const std::string text = nestedFile(Preferences::kMaxNesting, many);
    const std::string path = Preferences::pathOf("tallowick.Nested");
    fs::create_directories(fs::path(path).parent_path());
    testsupport::writeText(path, text);

    auto prefs = open("tallowick.Nested");
    EXPECT_EQ(prefs->keys(), (std::vector<std::string>{"deep", "n"}));
    prefs->setInt("new", 2);
    ASSERT_TRUE(prefs->synchronize());
    const std::string written = testsupport::readText(path);
    // 512 bytes leave room for the new key and the header. The nested value itself must appear in
    // the output byte for byte.
    EXPECT_LT(written.size(), text.size() + 512);
    EXPECT_NE(written.find(many), std::string::npos);

    const auto again = reread(*prefs, m_scratch, "tallowick.Nested");
    EXPECT_EQ(again->keys(), (std::vector<std::string>{"deep", "n", "new"}));
    // Writing 3 in place of 2 keeps the length, so a second save could grow only through the kept
    // value, and its size must not change.
    again->setInt("new", 3);
    ASSERT_TRUE(again->synchronize());
    EXPECT_EQ(testsupport::readText(again->path()).size(), written.size());
}

TEST_F(PreferencesFixture, AFailedWriteLeavesTheFileAndKeepsTheChanges) {
    auto prefs = open();
    prefs->setInt("kept", 1);
    ASSERT_TRUE(prefs->synchronize());
    const std::string before = testsupport::readText(prefs->path());

    // A folder in the file's place: the rename over it fails.
    fs::rename(prefs->path(), m_scratch / "saved");
    // The last good file was moved into the scratch folder so it can be put back later.
    fs::create_directory(prefs->path());
    prefs->setInt("pending", 2);
    testing::internal::CaptureStderr();
    // The save fails and names the path on standard error, and the folder stays in the file's
    // place.
    EXPECT_FALSE(prefs->synchronize());
    const std::string errors = testing::internal::GetCapturedStderr();
    EXPECT_NE(errors.find(prefs->path()), std::string::npos) << errors;
    EXPECT_TRUE(fs::is_directory(prefs->path()));
    // Nothing but the store's path and the lock file may remain in the folder, so the failed save
    // must remove its temporary file.
    for (const auto& entry : fs::directory_iterator(fs::path(prefs->path()).parent_path())) {
        if (entry.path().filename() != InstanceLock::kFileName) {
            EXPECT_EQ(entry.path(), prefs->path()) << "left behind: " << entry.path();
        }
    }

    fs::remove(prefs->path());
    fs::rename(m_scratch / "saved", prefs->path());
    // The restored file matches its old bytes, so the failed save never touched it. The next save
    // then writes the change held in memory since.
    EXPECT_EQ(testsupport::readText(prefs->path()), before);
    ASSERT_TRUE(prefs->synchronize());
    EXPECT_EQ(reread(*prefs, m_scratch, "tallowick.Test")->getInt("pending"), 2);
}

// A save killed between its write and its rename leaves its temporary file
// beside the store: opening the store removes those of processes that are
// gone, and nothing else.
TEST_F(PreferencesFixture, OpeningRemovesTheTemporaryFilesOfEndedRuns) {
    // Gets the id of a process that has exited, so temporary files tagged with it belong to a run
    // that is gone.
    const pid_t child = testsupport::endedProcessId();
    ASSERT_GE(child, 0);
    const std::string dead = std::to_string(child);
    const std::string living = std::to_string(getpid());
    const std::string folder = m_config / "pelmaroo";
    fs::create_directories(folder);
    const std::string stem = ".tallowick.Test.plist.tmp-";
    const std::vector<std::string> stale = {stem + dead + "-0", stem + dead + "-12"};
    // A writer that still runs, names the writer does not make, another
    // store's file and a damaged file kept aside.
    std::vector<std::string> kept = {
        stem + living + "-0",
        stem + dead + "-0x",
        stem + dead,
        stem + "-" + dead + "-0",
        ".tallowick.Other.plist.tmp-" + dead + "-0",
        "tallowick.Test.plist.corrupt-" + dead,
    };
    for (const std::string& name : stale)
        testsupport::writeText(folder + "/" + name, "<plist");
    for (const std::string& name : kept)
        testsupport::writeText(folder + "/" + name, "<plist");
    // A directory with a stale name is kept, because only files are removed.
    fs::create_directory(folder + "/" + stem + dead + "-1"); // not a file
    kept.push_back(stem + dead + "-1");
    kept.push_back(InstanceLock::kFileName); // taken by the open

    // The cleanup happens during open, so the returned store is not needed.
    open();
    std::vector<std::string> found;
    for (const auto& entry : fs::directory_iterator(folder))
        found.push_back(entry.path().filename().string());
    std::sort(found.begin(), found.end());
    std::sort(kept.begin(), kept.end());
    // Both lists are sorted, since directory order is not fixed.
    EXPECT_EQ(found, kept);
}

// Another copy may be writing the file while the folder's lock is held
// elsewhere or cannot be had at all: the store is read but never written.
// The temporary files of ended runs and a damaged file stay as they are,
// and the store says why it saves nothing.
TEST_F(PreferencesFixture, WithoutTheFoldersLockTheStoreIsReadButNeverWritten) {
    const pid_t child = testsupport::endedProcessId();
    ASSERT_GE(child, 0);
    const std::string good =
        "<?xml version=\"1.0\"?><plist version=\"1.0\"><dict><key>kept</key><integer>1</integer>"
        "</dict></plist>\n";
    // good.substr(0, 60) cuts the file short so it no longer parses. Without the lock, such a file
    // is reported as damaged in place instead of being moved aside.
    const struct {
        const char* name;
        bool heldElsewhere; // else no lock can be had at all
        std::string file;
        Preferences::Found found;
    } cases[] = {
        {"held by another copy", true, good, Preferences::Found::Unlocked},
        {"held by another copy, a damaged file", true, good.substr(0, 60),
         Preferences::Found::DamagedInPlace},
        {"no locks", false, good, Preferences::Found::Unlocked},
        {"no locks, a damaged file", false, good.substr(0, 60), Preferences::Found::DamagedInPlace},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string folder = m_scratch / ("folder" + std::to_string(++n));
        fs::create_directories(folder);
        const std::string path = folder + "/tallowick.Test.plist";
        const std::string temporary =
            folder + "/.tallowick.Test.plist.tmp-" + std::to_string(child) + "-0";
        testsupport::writeText(path, c.file);
        testsupport::writeText(temporary, "<plist");
        std::optional<InstanceLock> otherCopy;
        if (c.heldElsewhere) {
            // A second InstanceLock on the same folder holds the lock, as another copy of the
            // program would.
            otherCopy.emplace(folder);
            ASSERT_EQ(otherCopy->outcome(), InstanceLock::Outcome::Held);
        }
        // noLocks makes every lock attempt fail. The previous call is put back right after the
        // open and the failed save, before the checks run.
        const InstanceLock::LockCall previous =
            InstanceLock::setLockCall(c.heldElsewhere ? nullptr : noLocks);
        testing::internal::CaptureStderr();
        auto prefs = Preferences::openInFolder(folder, "tallowick.Test");
        prefs->setInt("new", 2);
        EXPECT_FALSE(prefs->synchronize());
        const std::string errors = testing::internal::GetCapturedStderr();
        InstanceLock::setLockCall(previous);

        EXPECT_EQ(prefs->found(), c.found) << errors;
        // A store without the lock still reads the file's values, and foundDetail names the
        // folder.
        if (c.found == Preferences::Found::Unlocked) {
            EXPECT_EQ(prefs->getInt("kept"), 1);
            EXPECT_NE(prefs->foundDetail().find(folder), std::string::npos) << prefs->foundDetail();
        }
        EXPECT_NE(errors.find(folder), std::string::npos) << errors;
        // The file's bytes are unchanged, and the ended run's temporary file remains, because
        // removing it needs the lock.
        EXPECT_EQ(testsupport::readText(path), c.file);
        std::vector<std::string> found;
        for (const auto& entry : fs::directory_iterator(folder))
            if (entry.path().filename() != InstanceLock::kFileName)
                found.push_back(entry.path().string());
        std::sort(found.begin(), found.end());
        EXPECT_EQ(found, (std::vector<std::string>{temporary, path}));
    }
}

TEST_F(PreferencesFixture, AFileThatCannotBeReadIsNeverReplaced) {
    const std::string path = Preferences::pathOf("tallowick.Unreadable");
    // A directory stands where the file should be, so reading it fails with EISDIR.
    fs::create_directories(path);
    testsupport::writeText(path + "/inside", "x");
    testing::internal::CaptureStderr();
    auto prefs = open("tallowick.Unreadable");
    prefs->setInt("a", 1);
    EXPECT_FALSE(prefs->synchronize());
    const std::string errors = testing::internal::GetCapturedStderr();
    EXPECT_NE(errors.find(path), std::string::npos) << errors;
    EXPECT_EQ(testsupport::readText(path + "/inside"), "x");
    // The value stays in memory even though the save fails, and the directory and its contents are
    // left untouched.
    EXPECT_EQ(prefs->getInt("a"), 1);
    EXPECT_EQ(prefs->found(), Preferences::Found::Unreadable);
    EXPECT_EQ(prefs->foundDetail(), std::strerror(EISDIR));
}

// Each change asks the store for a write. A store that saves nothing in
// this run says so on standard error at its first, not at every change of
// the run; each store of the run says it for itself.
TEST_F(PreferencesFixture, AStoreThatSavesNothingSaysSoOnce) {
    enum class Why { HeldElsewhere, NoLocks, FolderInPlace };
    const struct {
        const char* name;
        Why why;
    } cases[] = {
        {"held by another copy", Why::HeldElsewhere},
        {"no locks", Why::NoLocks},
        {"a folder in each file's place", Why::FolderInPlace},
    };
    const std::string domains[] = {"tallowick.Test", "tallowick.Other"};
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string folder = m_scratch / ("once" + std::to_string(++n));
        fs::create_directories(folder);
        // In the FolderInPlace case, each domain gets a directory in place of its file.
        if (c.why == Why::FolderInPlace)
            for (const std::string& domain : domains)
                fs::create_directories(folder + "/" + domain + ".plist");
        std::optional<InstanceLock> otherCopy;
        if (c.why == Why::HeldElsewhere) otherCopy.emplace(folder);
        const InstanceLock::LockCall previous =
            InstanceLock::setLockCall(c.why == Why::NoLocks ? noLocks : nullptr);
        testing::internal::CaptureStderr();
        // Two stores make five changes each, and every save fails. Each store's line must still
        // appear exactly once.
        for (const std::string& domain : domains) {
            auto prefs = Preferences::openInFolder(folder, domain);
            for (int change = 0; change < 5; ++change) {
                prefs->setInt("n", change);
                EXPECT_FALSE(prefs->synchronize());
            }
        }
        const std::string errors = testing::internal::GetCapturedStderr();
        InstanceLock::setLockCall(previous);
        for (const std::string& domain : domains) {
            const std::string line = "the preferences of " + domain + " cannot be saved";
            int told = 0;
            // Counts every occurrence of the line in the captured output.
            for (size_t at = errors.find(line); at != std::string::npos;
                 at = errors.find(line, at + 1))
                ++told;
            EXPECT_EQ(told, 1) << domain << ":\n" << errors;
        }
    }
}

TEST_F(PreferencesFixture, ThreeThreadsWritingAtOnceLoseNothing) {
    auto prefs = open();
    constexpr int kPerThread = 20;
    std::vector<std::thread> threads;
    // Three threads each write 20 keys, alternating strings and integers, and save after each
    // write, so the writes and saves of different threads overlap.
    for (int t = 0; t < 3; ++t)
        threads.emplace_back([&prefs, t] {
            for (int i = 0; i < kPerThread; ++i) {
                const std::string key = "t" + std::to_string(t) + "." + std::to_string(i);
                if (i % 2)
                    prefs->setInt(key, t * 1000 + i);
                else
                    prefs->setString(key, key);
                prefs->synchronize();
            }
        });
    for (std::thread& thread : threads)
        thread.join();

    const auto again = reread(*prefs, m_scratch, "tallowick.Test");
    // 60 keys means every write from every thread reached the file.
    EXPECT_EQ(again->keys().size(), 3u * kPerThread);
    for (int t = 0; t < 3; ++t)
        for (int i = 0; i < kPerThread; ++i) {
            const std::string key = "t" + std::to_string(t) + "." + std::to_string(i);
            if (i % 2)
                EXPECT_EQ(again->getInt(key), t * 1000 + i) << key;
            else
                EXPECT_EQ(again->getString(key), key);
        }
    // No temporary file is left beside it.
    int files = 0;
    // Counts every entry except the lock file, so only the store's own file may remain.
    for (const auto& entry : fs::directory_iterator(fs::path(prefs->path()).parent_path()))
        files += entry.path().filename() != InstanceLock::kFileName;
    EXPECT_EQ(files, 1);
}

// The reader and the writer together: what a file says reads back the same
// once written out, and inputs the fuzzer once failed on stay mended.
TEST(PreferencesReadBack, WrittenFormReadsBackTheSame) {
    struct Case {
        const char* name;
        std::string text;
        int values;
    };
    // readBackCheck returns the number of values a file yields, or -1 when the file is rejected.
    const Case cases[] = {
        {"not XML", "<plist", -1},
        {"no dictionary", "<plist version=\"1.0\"><array/></plist>", -1},
        {"every kind",
         "<plist version=\"1.0\"><dict><key>A</key><integer>-2147483648</integer>"
         "<key>B</key><string>Caf\xC3\xA9 \xEF\x80\x8D</string><key>C</key><data>AAEC/w==</data>"
         "<key>D</key><real>1.5</real><key>E</key><true/></dict></plist>",
         5},
        {"nested as deep as allowed", nestedFile(Preferences::kMaxNesting, "<true/>"), 2},
        {"nested too deep", nestedFile(Preferences::kMaxNesting + 1, "<true/>"), -1},
        // Each of these grows when written: escaped, quoted, or one byte
        // that becomes a private-use character.
        {"growing values",
         "<plist><dict><key><![CDATA[&&&&]]></key><string><![CDATA[>>>>\x01\x01]]></string>"
         "<key/><x a='\"\"\"\"\"\"\"\"\"\"'/><key/><data/></dict></plist>",
         2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // In "growing values" the empty key is given twice. As with any repeated key the later one
        // counts, so two values remain.
        EXPECT_EQ(platform::Preferences::readBackCheck(c.text), c.values);
    }
    // For the saved fuzzer inputs the result is not compared; each call only has to return.
    for (const auto& path : testsupport::fuzzFindings("fuzz_prefs")) {
        SCOPED_TRACE(path.string());
        const std::vector<uint8_t> bytes = testsupport::fileBytes(path);
        platform::Preferences::readBackCheck(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
    }
}
