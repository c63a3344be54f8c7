// SPDX-License-Identifier: MIT
// Marking every piece of a resumed puzzle connected or not in one pass gives
// what calcConnected gives piece by piece, and the largest group.
#include "PieceTestSupport.h"

#include "jigsaw/PieceSprite.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

using jigsaw::PieceSprite;

namespace {

TEST(ConnectedPieces, OnePassMarksAsEachPieceWouldAndFindsTheLargestGroup) {
    PieceSettings keep;
    useCut(40, 30, jigsaw::CutSmooth, 4, false);
    struct Case {
        const char* what;
        int rows, cols;
        // Pieces (row, col) moved into the group of the first one listed.
        std::vector<std::vector<std::pair<int, int>>> groups;
        int largest;
    };
    const Case cases[] = {
        {"every piece alone", 3, 4, {}, 1},
        {"two groups, the larger of three", 3, 4, {{{1, 1}, {1, 2}}, {{3, 4}, {2, 4}, {3, 3}}}, 3},
        {"a group whose id is not its first piece's", 2, 3, {{{2, 3}, {1, 1}, {1, 2}, {2, 1}}}, 4},
        {"all in one", 2, 2, {{{1, 1}, {1, 2}, {2, 1}, {2, 2}}}, 4},
        {"one piece", 1, 1, {}, 1},
        {"no pieces", 0, 0, {}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // New pieces, as resuming makes them, stand alone until marked.
        cutPuzzle(c.rows, c.cols, 5);
        for (const auto& group : c.groups)
            for (auto [row, col] : group)
                PieceSprite::changeGroup(
                    PieceSprite::getPiece(row, col)->getGroup(),
                    PieceSprite::getPiece(group[0].first, group[0].second)->getGroup());
        EXPECT_EQ(PieceSprite::calcAllConnected(), c.largest);
        std::vector<bool> marked;
        for (int row = 1; row <= c.rows; ++row)
            for (int col = 1; col <= c.cols; ++col)
                marked.push_back(PieceSprite::getPiece(row, col)->isConnected());
        // What each piece finds on its own.
        size_t i = 0;
        for (int row = 1; row <= c.rows; ++row)
            for (int col = 1; col <= c.cols; ++col) {
                PieceSprite* piece = PieceSprite::getPiece(row, col);
                piece->calcConnected();
                EXPECT_EQ(marked[i++], piece->isConnected()) << row << ", " << col;
            }
    }
}

} // namespace
