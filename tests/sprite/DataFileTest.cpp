// SPDX-License-Identifier: MIT
#include "sprite/GameCanvas.h"

#include "FuzzFindings.h"
#include "fuzz/DatFileFuzzEntry.h"
#include "lang/StringArray.h"
#include "lang/TRelease.h"
#include "platform/Alert.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

using lang::TRelease;
using sprite::GameCanvas;

namespace {

// A null entry shows as "<null>", so that it stays apart from an empty name such as the first one
// in "an unquoted 1.png" case.
std::vector<std::string> texts(lang::StringArray& list) {
    std::vector<std::string> out;
    for (int i = 0; i < list.length; ++i) out.emplace_back(list[i] ? list[i]->c_str() : "<null>");
    return out;
}

std::vector<int> numbers(lang::IntArray& list) { return std::vector<int>(list.data, list.data + list.length); }

class DataFileTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The process id and the test name keep parallel runs and tests out of each other's
        // folders.
        m_folder = std::filesystem::temp_directory_path() /
                   ("pelmaroo-datafile-" + std::to_string(::getpid()) + "-" +
                    ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::create_directories(m_folder);
        // The scripted backend records alerts in shown instead of showing them. TearDown puts the
        // previous backend back.
        m_previous = platform::Alert::setBackend(&m_alerts);
    }
    void TearDown() override {
        platform::Alert::setBackend(m_previous);
        std::filesystem::remove_all(m_folder);
    }

    // Reads text as the canvas's data file.
    GameCanvas* read(const std::string& text) {
        // The temporary ofstream is flushed and closed at the end of this statement, before the
        // canvas opens the file.
        std::ofstream(m_folder / "game.dat", std::ios::binary) << text;
        auto* canvas = new GameCanvas();
        canvas->InitCanvas(lang::String(m_folder.c_str()), nullptr, lang::String("game.dat"), -1);
        // The caller owns the returned reference and must release it.
        canvas->loadDataFile(canvas->baseFolder());
        return canvas;
    }

    std::filesystem::path m_folder;
    platform::ScriptedAlertBackend m_alerts;
    platform::AlertBackend* m_previous = nullptr;
};

TEST_F(DataFileTest, ListsAsWritten) {
    struct Case {
        const char* name;
        std::string text;
        std::vector<std::string> images;
        std::vector<std::string> sounds;
        std::vector<int> integers;
        std::vector<std::string> strings;
    };
    // A file lists images, sounds, integers and strings, each as a count followed by its items. In
    // the first case, 2 names back.png and "my picture.png", 0 names no sounds, 1 names the
    // integer 40, and 1 names one string. Quotes keep spaces and semicolons inside a name; outside
    // quotes a semicolon starts a comment. In "numbers repeat the last text", the 5 stands where a
    // string is due, so the string count of 3 yields "x" three times.
    const Case cases[] = {
        {"the four lists",
         "2 back.png \"my picture.png\" 0 1 40 1 \"Hello; world\"",
         {"back.png", "my picture.png"}, {}, {40}, {"Hello; world"}},
        {"a count written as a word is 0 and used up",
         "two 1 snap.ogg 2 -2.9 2.9 0",
         {}, {"snap.ogg"}, {-2, 2}, {}},
        {"comments to a carriage return", "; images\r1 a.png ; the only one\r\n0 0 0", {"a.png"}, {}, {}, {}},
        {"line-feed lines keep the lines after a comment", "; images\n1 a.png\n0\n1 7\n0\n", {"a.png"}, {}, {7}, {}},
        {"an unquoted 1.png is a number and a word", "2 1.png 0 0 0", {"", "png"}, {}, {}, {}},
        {"hexadecimal counts", "0 0 0x3 1 2 3 0", {}, {}, {1, 2, 3}, {}},
        {"numbers repeat the last text", "0 0 0 3 \"x\" 5", {}, {}, {}, {"x", "x", "x"}},
        {"a short file", "3 a.gif", {"a.gif", "a.gif", "a.gif"}, {}, {}, {}},
        {"an empty file", "", {}, {}, {}, {}},
        {"a negative count is no count", "-5 a.png 0 0 0", {}, {}, {}, {}},
        {"a huge count is no count", "0 0 2147483647 0", {}, {}, {}, {}},
        {"integers beyond 32 bits stop at the ends", "0 0 2 99999999999 -99999999999 0", {}, {}, {2147483647, -2147483647 - 1}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TRelease<GameCanvas> canvas(read(c.text));
        EXPECT_EQ(texts(canvas->getImageList()), c.images);
        EXPECT_EQ(texts(canvas->getSoundList()), c.sounds);
        EXPECT_EQ(numbers(canvas->integerList()), c.integers);
        EXPECT_EQ(texts(canvas->stringList()), c.strings);
    }
    // No case, not even the empty or short file, raises an alert.
    EXPECT_TRUE(m_alerts.shown.empty());
}

// A file whose lists would take too much memory is refused whole, with an
// alert that says so; a file far larger than the game's own still loads.
TEST_F(DataFileTest, ListsPastTheBudgetAreRefused) {
    // A million repeats of 1000 characters come to about 1 GB, far past 16 MB. Five thousand of
    // them come to about 5 MB, which is within the budget.
    const std::string line(1000, 'x');
    const struct {
        const char* name;
        std::string text;
        size_t strings; // when accepted
    } cases[] = {
        {"a million repeats of a long string",
         "2 a.png b.png 1 s.ogg 1 7 1000000 \"" + line + "\"", 0},
        {"a million short names", "1000000 a.png", 0},
        {"five thousand long strings", "0 0 0 5000 \"" + line + "\"", 5000},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        m_alerts.shown.clear();
        TRelease<GameCanvas> canvas(read(c.text));
        EXPECT_EQ(static_cast<size_t>(canvas->stringList().length), c.strings);
        if (c.strings > 0) {
            EXPECT_TRUE(m_alerts.shown.empty());
            continue;
        }
        ASSERT_EQ(m_alerts.shown.size(), 1u);
        EXPECT_EQ(m_alerts.shown[0].caption, "Tallowick Error");
        EXPECT_EQ(m_alerts.shown[0].text,
                  "The data file game.dat is refused: its lists would take more than 16 MB.");
        // The refusal empties all four lists, not only the list that passed the budget.
        EXPECT_EQ(canvas->getImageList().length, 0);
        EXPECT_EQ(canvas->getSoundList().length, 0);
        EXPECT_EQ(canvas->integerList().length, 0);
    }
}

TEST_F(DataFileTest, MissingFileIsShownAndLeavesEmptyLists) {
    auto* canvas = new GameCanvas();
    // The canvas is not wrapped in TRelease, so it is released by hand at the end.
    canvas->InitCanvas(lang::String(m_folder.c_str()), nullptr, lang::String("absent.dat"), -1);
    canvas->loadDataFile(canvas->baseFolder());
    ASSERT_EQ(m_alerts.shown.size(), 1u);
    EXPECT_EQ(m_alerts.shown[0].caption, "Tallowick Error");
    // The alert names the full path built from the base folder and the file name.
    EXPECT_EQ(m_alerts.shown[0].text, "Error Opening " + (m_folder / "absent.dat").string());
    EXPECT_EQ(canvas->getImageList().length, 0);
    EXPECT_EQ(canvas->integerList().length, 0);
    canvas->release();
}

TEST_F(DataFileTest, ResourceItems) {
    // A missing item reads as an empty file, with no alert.
    auto* canvas = new GameCanvas();
    // The leading + makes the name an item. Unlike a missing file, a missing item raises no alert.
    canvas->InitCanvas(lang::String(""), nullptr, lang::String("+no such item"), -1);
    canvas->loadDataFile(canvas->baseFolder());
    EXPECT_EQ(canvas->getImageList().length, 0);
    EXPECT_TRUE(m_alerts.shown.empty());
    canvas->release();
}

} // namespace

// Replays inputs that a fuzzer saved. The test passes when each call returns.
TEST(DataFileFuzzRegression, DataFileInputsReadOrAreRefused) {
    for (const auto& file : testsupport::fuzzFindings("fuzz_datfile")) {
        SCOPED_TRACE(file.filename().string());
        const std::vector<uint8_t> bytes = testsupport::fileBytes(file);
        fuzzing::datFileEntry(bytes.data(), bytes.size());
    }
}
