// SPDX-License-Identifier: MIT
// Checks the puzzle folder the build assembles: every category has its tab
// label and puzzles, and every puzzle file reads back with its pictures.
#include "window/MediaLists.h"

#include "jigsaw/jighandler/JigInfo.h"
#include "lang/Exception.h"
#include "lang/TRelease.h"
#include "window/Image.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

using testsupport::GameResources;

using PuzzleFolder = GameResources;

// The fixture's media lists give the puzzle folder at entry 9, so the list must hold at least 10
// entries before that entry is read.
TEST_F(PuzzleFolder, EveryCategoryHoldsReadablePuzzles) {
    ASSERT_GE(m_lists.strings.size(), 10u);
    const std::filesystem::path folder = path(m_lists.strings[9]);
    ASSERT_TRUE(std::filesystem::is_directory(folder)) << folder;
    std::vector<std::filesystem::path> categories;
    // Only subfolders count as categories; any loose file in the puzzle folder is passed over.
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        if (entry.is_directory()) categories.push_back(entry.path());
    // directory_iterator gives no order, so the categories are sorted to make failures come in the
    // same order on every system.
    std::sort(categories.begin(), categories.end());
    EXPECT_GE(categories.size(), 3u);

    for (const auto& category : categories) {
        SCOPED_TRACE(category.filename().string());
        // A category's tab label is read from the categoryName.png inside its own folder.
        window::Image label(lang::String((category / "categoryName.png").c_str()));
        EXPECT_TRUE(label.valid()) << "tab label";
        int puzzles = 0;
        for (const auto& entry : std::filesystem::directory_iterator(category)) {
            // Only .jig files are puzzles, so the tab label and any other file are skipped here
            // and are left out of the count.
            if (entry.path().extension() != ".jig") continue;
            SCOPED_TRACE(entry.path().filename().string());
            ++puzzles;
            const lang::String file(entry.path().c_str());
            jighandler::JigInfo info;
            // ASSERT ends the whole test on failure, since no picture can be read from a file
            // whose header did not read.
            ASSERT_TRUE(info.ReadInfo(file));
            EXPECT_GT(info.name.length(), 0);
            EXPECT_GT(info.description.length(), 0);
            EXPECT_GT(info.packName.length(), 0);
            lang::TRelease<window::Image> thumb(info.ReadThumb(file));
            ASSERT_TRUE(thumb->valid());
            // A thumbnail is drawn in a 124 x 92 box.
            EXPECT_LE(thumb->getWidth(), 124);
            EXPECT_LE(thumb->getHeight(), 92);
            lang::TRelease<window::Image> picture(info.ReadJPEG(file));
            ASSERT_TRUE(picture->valid());
            EXPECT_GE(picture->getWidth(), 640);
            EXPECT_GE(picture->getHeight(), 480);
        }
        // Counted over .jig files only, so a category needs four puzzles besides its label.
        EXPECT_GE(puzzles, 4);
    }
}
