// SPDX-License-Identifier: MIT
// A piece's own record, as a saved puzzle holds it: where it comes to rest,
// its group, its cell and its quarter turns.
#include "CanvasFixture.h"

#include "io/ByteArrayOutputStream.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace {

using namespace canvas_test;

// The piece records of a version 6 record start after the version, kind,
// seed, rotation byte, picture sizes, geometry, outline settings and count;
// each is 11 bytes.
constexpr size_t kFirstPiece = 2 + 4 + 1 + 16 + 20 + 1 + 24 + 1 + 4;
constexpr size_t kPieceRecord = 11;

using PieceRecord = CanvasFixture;

TEST_F(PieceRecord, EachPieceWritesTheRecordTheSavedPuzzleHoldsForIt) {
    Cut cut;
    cut.rotation = true;
    startPuzzle(2, 3, cut);
    spreadPieces();
    makeGroup({{1, 1}, {1, 2}});
    // A piece still gliding is written where it comes to rest.
    PieceSprite* gliding = piece(2, 3);
    gliding->setDestination(gliding->getX() + 30, gliding->getY() - 7, 4);
    ASSERT_TRUE(canvas->savePuzzle(false));
    const std::vector<uint8_t> record = options->block(savedKey());
    const std::vector<PieceSprite*> order = stacking();
    ASSERT_EQ(record.size(), kFirstPiece + order.size() * kPieceRecord + 4 + 1);

    for (size_t k = 0; k < order.size(); ++k) {
        PieceSprite* p = order[k];
        SCOPED_TRACE(testing::Message() << "piece " << p->getRow() << ", " << p->getCol());
        io::ByteArrayOutputStream out(0);
        p->save(out);
        const std::vector<uint8_t> own(out.buffer.data, out.buffer.data + out.count);
        const auto at =
            record.begin() + static_cast<std::ptrdiff_t>(kFirstPiece + k * kPieceRecord);
        EXPECT_EQ(own, std::vector<uint8_t>(at, at + kPieceRecord));
        // Big-endian: x, y, group, then the cell and the quarter turns.
        const int x = static_cast<int16_t>(own[0] << 8 | own[1]);
        EXPECT_EQ(x, p->getDestinationX());
        EXPECT_EQ(own[8], p->getRow());
        EXPECT_EQ(own[9], p->getCol());
        EXPECT_EQ(own[10] * 90, p->getRotation());
    }
    EXPECT_NE(gliding->getX(), gliding->getDestinationX());
}

} // namespace
