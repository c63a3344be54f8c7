// SPDX-License-Identifier: MIT
#include "PieceTestSupport.h"
#include "fuzz/LegacyRecords.h"
#include "fuzz/RecordFuzzEntry.h"

#include "jigsaw/PieceSprite.h"
#include "jigsaw/SavedPuzzleRecord.h"
#include "jigsaw/Side.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

using jigsaw::PieceSprite;
using jigsaw::SavedPuzzleRecord;
using jigsaw::Side;
using Bytes = std::vector<uint8_t>;

namespace {

// Everything a cut decided, piece by piece in row-major order.
struct Table {
    // One entry per piece in each list, and four side outlines per piece in sides, so two tables
    // are equal only when every piece matches in the same row-major order.
    std::vector<int> rotations, groups, xs, ys;
    std::vector<Points> sides;
    bool operator==(const Table&) const = default;
};

// Reads the grid now in force, with rows and columns counted from 1, so every cell of the current
// grid must hold a piece.
Table table() {
    Table t;
    for (int row = 1; row <= PieceSprite::getRows(); ++row)
        for (int col = 1; col <= PieceSprite::getCols(); ++col) {
            PieceSprite* p = PieceSprite::getPiece(row, col);
            t.rotations.push_back(p->getRotation());
            t.groups.push_back(p->getGroup());
            t.xs.push_back(p->getX());
            t.ys.push_back(p->getY());
            for (int k = 0; k < 4; ++k)
                t.sides.push_back(pointsOf(p->getSide(k)));
        }
    return t;
}

// The pieces of a record built the way the canvas resumes: every piece
// from its fields (and its outline, for version 4) in stacking order, then
// completed in row-major order. The caller seeds the generator first.
void rebuild(const SavedPuzzleRecord& r) {
    // The record lists the pieces in stacking order, not row-major. Building them in that order
    // and completing them afterwards is what ResumeRestoresTheCutWithTheCutsDraws checks gives
    // back the cut.
    for (const SavedPuzzleRecord::Piece& p : r.pieces) {
        // quarterTurns runs 0 to 3 and the constructor takes degrees: 1 becomes 90 and 3 becomes
        // 270.
        auto* piece = new PieceSprite(p.row, p.col, p.x, p.y, p.group, p.quarterTurns * 90);
        // Only version 4 keeps the outlines in the record. For versions 5 and 6 the draws counted
        // during rebuild come from the seeded generator.
        if (r.version == 4) piece->setSides(p.sides.data());
    }
    // Completion starts only once every cell has its piece, and it runs in row-major order.
    for (int row = 1; row <= r.rows; ++row)
        for (int col = 1; col <= r.cols; ++col)
            PieceSprite::getPiece(row, col)->completeInit(r.version);
}

class SavedPuzzleRecordTest : public ::testing::Test {
protected:
    // Cuts a rows x cols puzzle from seed, places the pieces, joins a few
    // and takes its record, the pieces listed in an order of their own.
    SavedPuzzleRecord cutAndRecord(int rows, int cols, bool rotation, long seed = 4242) {
        // Every cut here uses 64 x 48 pieces, so the grid alone sets the fitted size: 2 x 2 gives
        // 128 x 96.
        useCut(64, 48, jigsaw::CutSmooth, 6, rotation);
        // The original size is unrelated to the grid, so the record's original and fitted sizes
        // can be told apart.
        PieceSprite::gOrigWidth = 900;
        PieceSprite::gOrigHeight = 700;
        PieceSprite::gScaledWidth = cols * 64;
        PieceSprite::gScaledHeight = rows * 48;
        cutPuzzle(rows, cols, seed);
        SavedPuzzleRecord r;
        // Taken after the cut, so the record holds the class-wide values that the cut left in
        // force. The seed and elapsed time are then set by hand.
        r.captureGlobals();
        r.seed = static_cast<int32_t>(seed);
        r.elapsed = 123456;
        for (int row = 1; row <= rows; ++row)
            for (int col = 1; col <= cols; ++col)
                PieceSprite::getPiece(row, col)->setPosition(31 * col - 40, 17 * row + 5);
        // Puts (1, 2) in (1, 1)'s group so the record holds a shared group. A 1 x 1 puzzle has no
        // second piece and skips this.
        if (rows * cols > 1) PieceSprite::getPiece(1, 1)->add(*PieceSprite::getPiece(1, 2));
        // Last column first, rows top to bottom within each: for 2 x 2 the list is (1,2), (2,2),
        // (1,1), (2,1), and the round-trip test checks that first entry.
        for (int col = cols; col >= 1; --col)
            for (int row = 1; row <= rows; ++row)
                r.pieces.push_back(SavedPuzzleRecord::pieceOf(*PieceSprite::getPiece(row, col)));
        return r;
    }

    static Bytes encoded(const SavedPuzzleRecord& r) {
        Bytes out;
        // encode answers null on success, or else a reason. WriterRefusesWhatCannotBeRead shows
        // that a refusal leaves out as it was.
        const char* why = r.encode(out);
        EXPECT_EQ(why, nullptr) << why;
        return out;
    }

    static SavedPuzzleRecord decoded(const Bytes& bytes) {
        SavedPuzzleRecord r;
        // decode fills r and answers null or a reason. DamagedRecordsAreRefusedAndChangeNothing
        // shows that a refusal leaves r as it was.
        const char* why = SavedPuzzleRecord::decode(bytes.data(), bytes.size(), r);
        EXPECT_EQ(why, nullptr) << why;
        return r;
    }

    PieceSettings m_keep;
};

} // namespace

TEST_F(SavedPuzzleRecordTest, CompletedRecordIsThreeBytes) {
    // A completed record is version 6, kind 15 and the end mark 't', and nothing else.
    EXPECT_EQ(encoded(SavedPuzzleRecord::completedRecord()), (Bytes{0x06, 0x0F, 0x74}));
    // A finished puzzle is written the same way whatever else the record
    // holds.
    SavedPuzzleRecord finished = cutAndRecord(2, 2, false);
    // Once completed is set, the grid, pieces, seed and elapsed time of the cut are all left out.
    finished.completed = true;
    EXPECT_EQ(encoded(finished), (Bytes{0x06, 0x0F, 0x74}));
    // Completed records of versions 6, 5 and 4 all decode, each keeping its own version. Version 4
    // carries one more byte after the end mark.
    for (const Bytes& bytes : {Bytes{6, 15, 't'}, Bytes{5, 15, 't'}, Bytes{4, 15, 't', 0}}) {
        const SavedPuzzleRecord r = decoded(bytes);
        EXPECT_TRUE(r.completed);
        EXPECT_EQ(r.version, bytes[0]);
    }
}

TEST_F(SavedPuzzleRecordTest, TwoByTwoRecordIs122BytesAndRoundTrips) {
    const SavedPuzzleRecord r = cutAndRecord(2, 2, true);
    const Bytes bytes = encoded(r);
    // 2 + 4 + 1 + 16 + 20 + 1 + 24 + 1 + 4 + 4 x 11 + 4 + 1.
    ASSERT_EQ(bytes.size(), 122u);
    EXPECT_EQ(bytes[0], 6);
    // Kind 1 here, for a puzzle in progress, where a completed record has 15.
    EXPECT_EQ(bytes[1], 1);
    EXPECT_EQ(bytes.back(), 't');
    // The seed, big-endian, after the kind.
    EXPECT_EQ((Bytes(bytes.begin() + 2, bytes.begin() + 6)), (Bytes{0, 0, 0x10, 0x92}));

    const SavedPuzzleRecord back = decoded(bytes);
    // The record read back must match the one written, and writing it again must give the same
    // bytes.
    EXPECT_TRUE(fuzzing::sameAsWritten(back, r));
    EXPECT_EQ(encoded(back), bytes);
    // cutAndRecord listed column 2 first, so the first piece read back is (1, 2), at x = 31 x 2 -
    // 40 = 22.
    EXPECT_EQ(back.pieces.front().row, 1);
    EXPECT_EQ(back.pieces.front().col, 2) << "the stacking order is kept";
    EXPECT_EQ(back.pieces.front().x, 31 * 2 - 40);
    // The version 6 writer is the layout earlier releases wrote too.
    EXPECT_EQ(fuzzing::legacyRecordBytes(r, 6), bytes);

    // A larger puzzle, and one without rotation, round-trip byte for byte.
    for (auto [rows, cols, rotation] : {std::tuple{5, 7, true}, std::tuple{1, 1, false}}) {
        const Bytes again = encoded(cutAndRecord(rows, cols, rotation));
        // 78 fixed bytes plus 11 per piece: 5 x 7 gives 78 + 385 = 463 and 1 x 1 gives 89.
        EXPECT_EQ(again.size(), 2 + 4 + 1 + 16 + 20 + 1 + 24 + 1 + 4 + 11 * rows * cols + 4 + 1u);
        EXPECT_EQ(encoded(decoded(again)), again);
    }
}

TEST_F(SavedPuzzleRecordTest, VersionsFourAndFiveRead) {
    const SavedPuzzleRecord r = cutAndRecord(3, 2, true);
    for (int version : {4, 5}) {
        SCOPED_TRACE(testing::Message() << "version " << version);
        // The same 3 x 2 record, written in the older layout, must decode with its own version
        // number.
        const SavedPuzzleRecord back = decoded(fuzzing::legacyRecordBytes(r, version));
        EXPECT_EQ(back.version, version);
        // Version 4 carries no seed, so it reads back as 0, while version 5 keeps the cut's.
        EXPECT_EQ(back.seed, version == 4 ? 0 : r.seed);
        EXPECT_EQ(back.scaledWidth, 0) << "only version 6 holds the picture's size";
        EXPECT_EQ(back.rows, 3);
        EXPECT_EQ(back.cols, 2);
        EXPECT_EQ(back.pieceWidth, 64);
        EXPECT_EQ(back.pieceHeight, 48);
        EXPECT_EQ(back.rotationAllowed, 1);
        EXPECT_EQ(back.elapsed, 123456);
        ASSERT_EQ(back.pieces.size(), 6u);
        for (size_t i = 0; i < r.pieces.size(); ++i) {
            EXPECT_EQ(back.pieces[i].group, r.pieces[i].group);
            EXPECT_EQ(back.pieces[i].quarterTurns, r.pieces[i].quarterTurns);
            // Only version 4 stores outlines. Each side comes back with the points written and the
            // 64 x 48 piece size.
            if (version == 4)
                for (int k = 0; k < 4; ++k) {
                    EXPECT_EQ(pointsOf(back.pieces[i].sides[k]), pointsOf(r.pieces[i].sides[k]));
                    EXPECT_EQ(back.pieces[i].sides[k].getWidth(), 64);
                    EXPECT_EQ(back.pieces[i].sides[k].getHeight(), 48);
                }
        }
        // Written again it becomes version 6, with the seed the canvas gives.
        SavedPuzzleRecord resaved = back;
        // A record read as version 4 or 5 has no usable seed of its own, so one is set before
        // writing. Encoding it still yields version 6.
        resaved.seed = 99;
        const Bytes bytes = encoded(resaved);
        EXPECT_EQ(bytes[0], 6);
        EXPECT_EQ(decoded(bytes).seed, 99);
    }
}

// Resuming redraws the outlines from the seed with exactly the draws of the
// cut (versions 5 and 6) or takes them from the record without a draw
// (version 4); either way the table comes back as it was.
TEST_F(SavedPuzzleRecordTest, ResumeRestoresTheCutWithTheCutsDraws) {
    for (bool rotation : {true, false}) {
        const SavedPuzzleRecord r = cutAndRecord(3, 4, rotation, 777);
        const Table atCut = table();
        // Counts the generator draws a fresh 3 x 4 cut makes when its pieces are built with the
        // three-argument constructor. A version 5 or 6 resume must match this count.
        const int cutDraws = drawsMadeBy([&] {
            PieceSprite::setPuzzleSize(3, 4);
            for (int row = 1; row <= 3; ++row)
                for (int col = 1; col <= 4; ++col)
                    new PieceSprite(row, col, true);
        });
        for (int version : {4, 5, 6}) {
            SCOPED_TRACE(testing::Message() << "version " << version << ", rotation " << rotation);
            const SavedPuzzleRecord back = decoded(fuzzing::legacyRecordBytes(r, version));
            // Settings of another grid in force before the resume.
            auto resumeSettings = [&] {
                // Another piece size, straight cuts and flipped rotation are put in force, so the
                // checks below show that applyGlobals brought back the cut's values.
                useCut(20, 90, jigsaw::CutStraight, 0, !rotation);
                // A zero fitted width shows whether the record supplied one: only version 6 sets
                // it back to 4 x 64 = 256.
                PieceSprite::gScaledWidth = 0;
                back.applyGlobals();
            };
            // The first rebuild only counts draws. The settings are put back before the second
            // rebuild so that it starts from the same state.
            resumeSettings();
            const int draws = drawsMadeBy([&] { rebuild(back); });
            // Version 4 takes its outlines from the record and makes no draws.
            EXPECT_EQ(draws, version == 4 ? 0 : cutDraws);

            resumeSettings();
            util::Random random;
            // Version 4 makes no draws, so its seed value does not matter. Versions 5 and 6 reseed
            // with the recorded 777 and redraw the same outlines.
            random.seed(back.version == 4 ? 1 : back.seed);
            rebuild(back);
            // Rotations, groups, positions and every outline must equal those taken straight after
            // the cut.
            EXPECT_TRUE(table() == atCut);
            EXPECT_EQ(PieceSprite::getRotationAllowed(), rotation);
            EXPECT_EQ(PieceSprite::gSlopTolerance, 7);
            EXPECT_EQ(Side::gCornerVariability, 6);
            EXPECT_EQ(PieceSprite::getScaledWidth(), version == 6 ? 4 * 64 : 0)
                << "older versions keep the fitted size in force";
        }
    }
}

// A damaged record of any kind is refused with a reason and changes
// nothing: neither the record it would have filled nor anything class-wide.
TEST_F(SavedPuzzleRecordTest, DamagedRecordsAreRefusedAndChangeNothing) {
    const SavedPuzzleRecord good = cutAndRecord(2, 2, true);
    const Bytes v6 = fuzzing::legacyRecordBytes(good, 6);
    const Bytes v4 = fuzzing::legacyRecordBytes(good, 4);
    // Offsets in a version 6 record.
    constexpr size_t kPicture = 7, kRows = 23, kCols = 27, kHeight = 31, kWidth = 35, kLobe = 39,
                     kBaseX = 44, kCount = 69, kPieces = 73;
    // The first side's point count in a version 4 record.
    constexpr size_t kFirstSideV4 = 60;
    // Writes v big-endian over the four bytes from at, in the order the seed check shows, so
    // 0xFFFFFFFF reads as -1 where a field is negative.
    auto withI32 = [](Bytes b, size_t at, uint32_t v) {
        for (int i = 0; i < 4; ++i)
            b[at + i] = static_cast<uint8_t>(v >> (24 - 8 * i));
        return b;
    };
    auto withByte = [](Bytes b, size_t at, uint8_t v) {
        b[at] = v;
        return b;
    };
    // Spoils a copy of the good record and writes it with the legacy writer. This gives bytes for
    // records whose fields break the reader's rules.
    auto changed = [&](std::function<void(SavedPuzzleRecord&)> spoil, int version = 6) {
        SavedPuzzleRecord r = good;
        spoil(r);
        return fuzzing::legacyRecordBytes(r, version);
    };

    struct Bad {
        std::string what;
        Bytes bytes;
        std::string why;
    };
    std::vector<Bad> bad;
    auto refuse = [&](std::string what, Bytes bytes, std::string why) {
        bad.push_back({std::move(what), std::move(bytes), std::move(why)});
    };
    // Every shorter prefix, the empty one included, must fail on length, for the version 4 layout
    // as well as version 6.
    for (size_t n = 0; n < v6.size(); ++n)
        refuse("version 6 cut to " + std::to_string(n), Bytes(v6.begin(), v6.begin() + n),
               "record too short");
    for (size_t n = 0; n < v4.size(); ++n)
        refuse("version 4 cut to " + std::to_string(n), Bytes(v4.begin(), v4.begin() + n),
               "record too short");
    refuse("completed, cut", Bytes{6, 15}, "record too short");
    // A completed record of the right length with another last byte fails on the mark, not on
    // length.
    refuse("completed, no end mark", Bytes{6, 15, 'x'}, "no end mark");
    refuse("version 3", withByte(v6, 0, 3), "unknown version");
    refuse("version 7", withByte(v6, 0, 7), "unknown version");
    refuse("kind 2", withByte(v6, 1, 2), "unknown kind");
    refuse("kind 0", withByte(v6, 1, 0), "unknown kind");
    refuse("count 3 for 2 x 2", withI32(v6, kCount, 3), "piece count is not rows x columns");
    refuse("count 5 for 2 x 2", withI32(v6, kCount, 5), "piece count is not rows x columns");
    // 0x7FFFFFFF is far beyond 2 x 2 but must get the same reason as a count that is off by one.
    refuse("huge count", withI32(v6, kCount, 0x7FFFFFFF), "piece count is not rows x columns");
    refuse("count of 3 rows x 2", changed([](auto& r) { r.rows = 3; }),
           "piece count is not rows x columns");
    // Piece 1 takes piece 0's cell, so one cell is left empty while the count stays at 4.
    refuse("a cell repeated, one missing", changed([](auto& r) {
               r.pieces[1].row = r.pieces[0].row;
               r.pieces[1].col = r.pieces[0].col;
           }),
           "cell repeated");
    refuse("row 0", changed([](auto& r) { r.pieces[2].row = 0; }), "cell outside the grid");
    refuse("row past the grid", changed([](auto& r) { r.pieces[2].row = 3; }),
           "cell outside the grid");
    refuse("column past the grid", changed([](auto& r) { r.pieces[3].col = 3; }),
           "cell outside the grid");
    // Byte 10 of the first 11-byte piece holds its quarter turns, and 4 or more is out of range.
    refuse("rotation byte 4", withByte(v6, kPieces + 10, 4), "rotation out of range");
    refuse("rotation byte 255", withByte(v6, kPieces + 10, 255), "rotation out of range");
    // One quarter turn is within 0 to 3, but it is refused because the record says rotation is
    // off.
    refuse("turned without rotation",
           changed([](auto& r) { r.rotationAllowed = 0, r.pieces[0].quarterTurns = 1; }),
           "rotation out of range");
    refuse("side count 9", withByte(v4, kFirstSideV4, 9), "side with more than 8 points");
    refuse("no end mark", withByte(v6, v6.size() - 1, 'T'), "no end mark");
    // The elapsed time is the four bytes just before the end mark.
    refuse("negative elapsed", withI32(v6, v6.size() - 5, 0xFFFFFFFF), "negative elapsed time");
    refuse("no rows", withI32(v6, kRows, 0), "grid outside bounds");
    refuse("256 columns", withI32(v6, kCols, 256), "grid outside bounds");
    refuse("negative rows", withI32(v6, kRows, 0xFFFFFFFF), "grid outside bounds");
    refuse("zero piece height", withI32(v6, kHeight, 0), "piece size outside bounds");
    refuse("huge piece width", withI32(v6, kWidth, 0x40000000), "piece size outside bounds");
    refuse("huge lobe margin", withI32(v6, kLobe, 0x7FFFFFFF), "piece size outside bounds");
    refuse("negative lobe margin", withI32(v6, kLobe, 0xFFFFFFF0), "piece size outside bounds");
    // 16380 gets this reason rather than the piece-size one, so it is the sprite width it leads to
    // that is refused.
    refuse("sprites past a picture's side", withI32(v6, kWidth, 16380), "pieces too large");
    // 10 000 pieces of 200 x 200 add up to 400 000 000 sprite pixels, and it is this total that is
    // refused.
    refuse("pieces past a picture's pixels", changed([](auto& r) {
               // 100 x 100 pieces of sprites 200 pixels square.
               r.rows = r.cols = 100;
               r.pieceWidth = r.pieceHeight = 100;
               r.maxLobe = 50;
               r.pieces.clear();
               for (int row = 1; row <= 100; ++row)
                   for (int col = 1; col <= 100; ++col) {
                       SavedPuzzleRecord::Piece p;
                       p.row = static_cast<uint8_t>(row);
                       p.col = static_cast<uint8_t>(col);
                       r.pieces.push_back(p);
                   }
           }),
           "pieces too large");
    refuse("huge picture", withI32(v6, kPicture, 0x10000000), "picture size outside bounds");
    refuse("negative fitted size", withI32(v6, kPicture + 8, 0xFFFFFFFF),
           "picture size outside bounds");
    // 40000 is refused although it is below 65536, so the field's range is that of a signed 16-bit
    // value.
    refuse("base x past 16 bits", withI32(v6, kBaseX, 40000), "outline setting outside 16 bits");

    // A record of another puzzle sits in place, and the class-wide values
    // are those of its cut.
    const SavedPuzzleRecord sentinel = cutAndRecord(1, 1, false, 5);
    // Reference bytes: a refused decode must leave both the output record and the class-wide
    // values encoding to exactly these.
    const Bytes sentinelBytes = encoded(sentinel);
    const Table before = table();
    // Captures the class-wide values now in force into a copy of the sentinel and encodes it. Any
    // change a refused decode made to them then shows as different bytes.
    auto globalsNow = [&] {
        SavedPuzzleRecord now = sentinel;
        now.captureGlobals();
        return encoded(now);
    };
    ASSERT_EQ(globalsNow(), sentinelBytes);
    for (const auto& [what, bytes, reason] : bad) {
        SCOPED_TRACE(what);
        SavedPuzzleRecord out = sentinel;
        const char* why = SavedPuzzleRecord::decode(bytes.data(), bytes.size(), out);
        ASSERT_NE(why, nullptr);
        EXPECT_EQ(std::string(why), reason);
        // The record handed in must come out exactly as it went in.
        EXPECT_EQ(encoded(out), sentinelBytes);
        EXPECT_EQ(globalsNow(), sentinelBytes);
        // The pieces on the canvas must also be untouched.
        EXPECT_TRUE(table() == before);
        // Nothing the fuzzer's checks would stop at either.
        fuzzing::recordEntry(bytes.data(), bytes.size());
    }
    // The unspoilt records read.
    SavedPuzzleRecord out;
    // Both unspoilt records decode, so each refusal above comes from its single change.
    EXPECT_EQ(SavedPuzzleRecord::decode(v6.data(), v6.size(), out), nullptr);
    EXPECT_EQ(SavedPuzzleRecord::decode(v4.data(), v4.size(), out), nullptr);
}

// The writer writes only a record that holds exactly rows x cols pieces,
// each cell once, and nothing else the reader would refuse.
TEST_F(SavedPuzzleRecordTest, WriterRefusesWhatCannotBeRead) {
    const SavedPuzzleRecord good = cutAndRecord(2, 3, false);
    const std::pair<const char*, std::function<void(SavedPuzzleRecord&)>> cases[] = {
        {"a piece short", [](auto& r) { r.pieces.pop_back(); }},
        {"a piece too many", [](auto& r) { r.pieces.push_back(r.pieces.front()); }},
        {"no pieces", [](auto& r) { r.pieces.clear(); }},
        {"a cell twice", [](auto& r) { r.pieces[0] = r.pieces[1]; }},
        {"a turn without rotation", [](auto& r) { r.pieces[0].quarterTurns = 2; }},
        {"negative elapsed", [](auto& r) { r.elapsed = -1; }},
        {"no grid", [](auto& r) { r.rows = 0; }},
    };
    for (const auto& [what, spoil] : cases) {
        SCOPED_TRACE(what);
        SavedPuzzleRecord r = good;
        spoil(r);
        // out starts non-empty to show that encode appends after what is there and that a refusal
        // leaves it untouched.
        Bytes out = {1, 2, 3};
        EXPECT_NE(r.encode(out), nullptr);
        EXPECT_EQ(out, (Bytes{1, 2, 3}));
    }
    Bytes out = {1, 2, 3};
    EXPECT_EQ(good.encode(out), nullptr);
    // The 3 bytes already there, 78 fixed and 6 x 11 = 66 for the pieces make 147.
    EXPECT_EQ(out.size(), 3u + 2 + 4 + 1 + 16 + 20 + 1 + 24 + 1 + 4 + 6 * 11 + 4 + 1);
}
