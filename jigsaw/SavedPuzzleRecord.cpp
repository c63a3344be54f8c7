// SPDX-License-Identifier: MIT
#include "jigsaw/SavedPuzzleRecord.h"

#include "jigsaw/PieceSprite.h"
#include "platform/Surface.h"

#include <algorithm>
#include <limits>

namespace jigsaw {

namespace {

// No picture, piece or sprite side may pass what a picture may have.
constexpr int32_t kMaxSide = platform::Surface::kMaxSide;
// All pieces together may hold no more pixels than the largest picture the
// program accepts: a real puzzle's pieces cover its picture about four
// times over, far below this.
constexpr int64_t kMaxPiecePixels = static_cast<int64_t>(platform::Surface::kMaxPixels);
// Outline offsets are drawn as 16-bit coordinates.
constexpr int32_t kMaxOffset = std::numeric_limits<int16_t>::max();
// Together with kMaxOffset this bounds outline settings to -32768..32767, the int16 range.
constexpr int32_t kMinOffset = std::numeric_limits<int16_t>::min();

// Big-endian fields from a byte block; each answers false at the end.
class Reader {
public:
    // Reads from offset 0 forward, and never moves the offset past length.
    Reader(const uint8_t* bytes, size_t length) : m_bytes(bytes), m_length(length) {}

    bool u8(uint8_t& v) {
        // Because the offset never passes the length, m_at + n cannot wrap, and a short read
        // leaves the offset where it was.
        if (m_at + 1 > m_length) return false;
        v = m_bytes[m_at++];
        return true;
    }
    bool i16(int16_t& v) {
        if (m_at + 2 > m_length) return false;
        // Two bytes, high first, read as two's complement: FF FE gives 0xFFFE, which is -2.
        v = static_cast<int16_t>(static_cast<uint16_t>(m_bytes[m_at] << 8 | m_bytes[m_at + 1]));
        m_at += 2;
        return true;
    }
    bool i32(int32_t& v) {
        if (m_at + 4 > m_length) return false;
        uint32_t u = 0;
        for (int i = 0; i < 4; ++i)
            u = u << 8 | m_bytes[m_at + i];
        v = static_cast<int32_t>(u);
        m_at += 4;
        return true;
    }
    // The offset never passes the length, so this cannot underflow.
    size_t left() const { return m_length - m_at; }

private:
    const uint8_t* m_bytes;
    size_t m_length;
    size_t m_at = 0;
};

// The mirror of Reader: it appends big-endian fields to the caller's vector and never fails.
class Writer {
public:
    explicit Writer(std::vector<uint8_t>& out) : m_out(out) {}
    void u8(uint8_t v) { m_out.push_back(v); }
    void i16(int16_t v) {
        // The value goes through an unsigned type so that shifting a negative value is well
        // defined: -2 becomes 0xFFFE and is written as FF FE.
        const auto u = static_cast<uint16_t>(v);
        m_out.push_back(static_cast<uint8_t>(u >> 8));
        m_out.push_back(static_cast<uint8_t>(u));
    }
    void i32(int32_t v) {
        const auto u = static_cast<uint32_t>(v);
        for (int shift = 24; shift >= 0; shift -= 8)
            m_out.push_back(static_cast<uint8_t>(u >> shift));
    }

private:
    std::vector<uint8_t>& m_out;
};

// The fewest bytes a piece record can have.
size_t pieceBytes(int version) {
    // Version 4 is x, y, a group byte, row, column, turns and four side counts (12 bytes, points
    // not counted); later versions are x, y, an i32 group, row, column and turns (11 bytes).
    return version == 4 ? 2 + 2 + 1 + 3 + 4 : 2 + 2 + 4 + 3;
}

// A side of a version 4 record, for pieces of width x height.
bool readSide(Reader& in, Side& side, int width, int height) {
    uint8_t count = 0;
    // The count is checked before any point is read, so the fixed array below cannot overflow.
    if (!in.u8(count) || count > Side::kMaxPoints) return false;
    tagPOINT points[Side::kMaxPoints] = {};
    for (int i = 0; i < count; ++i) {
        int16_t x = 0;
        int16_t y = 0;
        if (!in.i16(x) || !in.i16(y)) return false;
        points[i] = {x, y};
    }
    // Stored points go in as they are: no rotation mapping and no jitter, so no random draws are
    // made.
    side.setPoints(points, count, width, height);
    return true;
}

bool inRange(int64_t v, int64_t lo, int64_t hi) {
    return v >= lo && v <= hi;
}

} // namespace

// The version keeps its default of kVersion, so encode writes three bytes: version, kind and end
// mark.
SavedPuzzleRecord SavedPuzzleRecord::completedRecord() {
    SavedPuzzleRecord record;
    record.completed = true;
    return record;
}

const char* SavedPuzzleRecord::check() const {
    if (version < 4 || version > 6) return "unknown version";
    // A completed record carries no geometry, so nothing past the version is checked.
    if (completed) return nullptr;
    for (int32_t size : {origWidth, origHeight, scaledWidth, scaledHeight})
        if (!inRange(size, 0, kMaxSide)) return "picture size outside bounds";
    if (!inRange(rows, 1, kMaxGridSide) || !inRange(cols, 1, kMaxGridSide))
        return "grid outside bounds";
    if (!inRange(pieceWidth, 1, kMaxSide) || !inRange(pieceHeight, 1, kMaxSide) ||
        !inRange(maxLobe, 0, kMaxSide))
        return "piece size outside bounds";
    // A sprite is the piece plus the lobe margin on each side, worked out in 64 bits: width 100
    // with maxLobe 30 gives 160.
    int64_t spriteWidth = int64_t{pieceWidth} + 2 * int64_t{maxLobe};
    int64_t spriteHeight = int64_t{pieceHeight} + 2 * int64_t{maxLobe};
    // With rotation the sprite is made square on its longer side, so a quarter-turned piece still
    // fits: 160 x 120 becomes 160 x 160.
    if (rotationAllowed) spriteWidth = spriteHeight = std::max(spriteWidth, spriteHeight);
    // rows is widened first, so the whole product is worked out in 64 bits.
    if (spriteWidth > kMaxSide || spriteHeight > kMaxSide ||
        int64_t{rows} * cols * spriteWidth * spriteHeight > kMaxPiecePixels)
        return "pieces too large";
    for (int32_t offset : {baseX, baseY, cornerVariability, lobeHeight, lobeX, lobeY})
        if (!inRange(offset, kMinOffset, kMaxOffset)) return "outline setting outside 16 bits";
    if (pieces.size() != static_cast<size_t>(rows) * static_cast<size_t>(cols))
        return "piece count is not rows x columns";
    // seen[(row - 1) * cols + (col - 1)]: with 4 columns, row 2 and column 3 map to 6. With the
    // count equal to rows x cols and no cell repeated, every cell appears exactly once.
    std::vector<bool> seen(pieces.size(), false);
    for (const Piece& piece : pieces) {
        if (piece.row < 1 || piece.row > rows || piece.col < 1 || piece.col > cols)
            return "cell outside the grid";
        const size_t cell = static_cast<size_t>(piece.row - 1) * cols + (piece.col - 1);
        if (seen[cell]) return "cell repeated";
        seen[cell] = true;
        // Quarter turns are 0 to 3, and must be 0 when rotation is off.
        if (piece.quarterTurns > 3 || (piece.quarterTurns != 0 && !rotationAllowed))
            return "rotation out of range";
    }
    if (elapsed < 0) return "negative elapsed time";
    return nullptr;
}

// The record is built in the local r and copied to out only after every check passes.
const char* SavedPuzzleRecord::decode(const uint8_t* bytes, size_t length, SavedPuzzleRecord& out) {
    // Null bytes with length 0 get to the reader, whose first u8 fails and gives the same answer.
    if (!bytes && length > 0) return "record too short";
    Reader in(bytes, length);
    SavedPuzzleRecord r;
    uint8_t kind = 0;
    if (!in.u8(r.version) || !in.u8(kind)) return "record too short";
    if (r.version < 4 || r.version > 6) return "unknown version";
    // A completed record is just the end mark after the kind; every other field keeps its default.
    if (kind == kCompleted) {
        uint8_t mark = 0;
        if (!in.u8(mark)) return "record too short";
        if (mark != kEndMark) return "no end mark";
        r.completed = true;
        out = std::move(r);
        return nullptr;
    }
    if (kind != kInProgress) return "unknown kind";

    // Versions 5 and 6 add the seed and the first rotation byte before the geometry.
    if (r.version >= 5 && (!in.i32(r.seed) || !in.u8(r.leadingRotationAllowed)))
        return "record too short";
    if (r.version >= 6 && (!in.i32(r.origWidth) || !in.i32(r.origHeight) ||
                           !in.i32(r.scaledWidth) || !in.i32(r.scaledHeight)))
        return "record too short";
    if (!in.i32(r.rows) || !in.i32(r.cols) || !in.i32(r.pieceHeight) || !in.i32(r.pieceWidth) ||
        !in.i32(r.maxLobe) || !in.u8(r.rotationAllowed))
        return "record too short";
    // A version-4 record has one rotation byte, so the leading copy mirrors it.
    if (r.version < 5) r.leadingRotationAllowed = r.rotationAllowed;
    if (!in.i32(r.baseX) || !in.i32(r.baseY) || !in.i32(r.cornerVariability) ||
        !in.i32(r.lobeHeight) || !in.i32(r.lobeX) || !in.i32(r.lobeY) || !in.u8(r.style))
        return "record too short";
    int32_t n = 0;
    if (!in.i32(n)) return "record too short";
    // The grid is checked before the pieces are read, so that a count can
    // never make the reader allocate more than the bytes could hold.
    if (!inRange(r.rows, 1, kMaxGridSide) || !inRange(r.cols, 1, kMaxGridSide))
        return "grid outside bounds";
    // Both sides are at most 255, so rows * cols is at most 65025 and cannot overflow.
    if (n != r.rows * r.cols) return "piece count is not rows x columns";
    // Dividing instead of multiplying avoids overflow. A 10 x 10 version-6 grid needs at least
    // 1100 bytes left, so a lying count fails here before resize allocates.
    if (in.left() / pieceBytes(r.version) < static_cast<size_t>(n)) return "record too short";
    r.pieces.resize(static_cast<size_t>(n));
    for (Piece& piece : r.pieces) {
        uint8_t group = 0;
        if (!in.i16(piece.x) || !in.i16(piece.y)) return "record too short";
        if (r.version == 4) {
            if (!in.u8(group)) return "record too short";
            piece.group = group;
        } else if (!in.i32(piece.group)) {
            return "record too short";
        }
        if (!in.u8(piece.row) || !in.u8(piece.col) || !in.u8(piece.quarterTurns))
            return "record too short";
        if (r.version == 4) {
            for (Side& side : piece.sides) {
                uint8_t count = 0;
                // The count is peeked through a copy of the reader without moving it; readSide
                // then reads the count again, and the oversized case gets its own message.
                if (!Reader(in).u8(count)) return "record too short";
                if (count > Side::kMaxPoints) return "side with more than 8 points";
                if (!readSide(in, side, r.pieceWidth, r.pieceHeight)) return "record too short";
            }
        }
    }
    uint8_t mark = 0;
    // Anything after the end mark is left unread.
    if (!in.i32(r.elapsed) || !in.u8(mark)) return "record too short";
    if (mark != kEndMark) return "no end mark";
    // check repeats the grid test and adds every range the layout does not enforce, so out only
    // ever receives a record check accepts.
    if (const char* why = r.check()) return why;
    out = std::move(r);
    return nullptr;
}

const char* SavedPuzzleRecord::encode(std::vector<uint8_t>& out) const {
    // The check runs on a copy marked version 6, so a record decoded from version 4 or 5 is
    // checked as what will be written.
    SavedPuzzleRecord written = *this;
    written.version = kVersion;
    if (const char* why = written.check()) return why;
    // The bytes are built apart and appended in one step at the end.
    std::vector<uint8_t> bytes;
    Writer w(bytes);
    w.u8(kVersion);
    if (completed) {
        w.u8(kCompleted);
    } else {
        w.u8(kInProgress);
        // The field order matches the version-6 path of decode, including height before width in
        // the geometry.
        w.i32(seed);
        w.u8(leadingRotationAllowed);
        for (int32_t v : {origWidth, origHeight, scaledWidth, scaledHeight, rows, cols, pieceHeight,
                          pieceWidth, maxLobe})
            w.i32(v);
        w.u8(rotationAllowed);
        for (int32_t v : {baseX, baseY, cornerVariability, lobeHeight, lobeX, lobeY})
            w.i32(v);
        w.u8(style);
        // check has made the size rows x cols, at most 65025, so it fits an i32.
        w.i32(static_cast<int32_t>(pieces.size()));
        for (const Piece& piece : pieces) {
            w.i16(piece.x);
            w.i16(piece.y);
            // The group is always written as i32 and the sides never are, because version 6 draws
            // outlines again from the seed.
            w.i32(piece.group);
            w.u8(piece.row);
            w.u8(piece.col);
            w.u8(piece.quarterTurns);
        }
        w.i32(elapsed);
    }
    // Both kinds end with the mark that decode requires.
    w.u8(kEndMark);
    out.insert(out.end(), bytes.begin(), bytes.end());
    return nullptr;
}

// Only the settings are filled; seed, pieces and elapsed are left to the caller.
void SavedPuzzleRecord::captureGlobals() {
    origWidth = PieceSprite::gOrigWidth;
    origHeight = PieceSprite::gOrigHeight;
    scaledWidth = PieceSprite::gScaledWidth;
    scaledHeight = PieceSprite::gScaledHeight;
    rows = PieceSprite::gRows;
    cols = PieceSprite::gCols;
    pieceHeight = PieceSprite::gHeight;
    pieceWidth = PieceSprite::gWidth;
    maxLobe = PieceSprite::gMaxLobe;
    rotationAllowed = PieceSprite::gRotationAllowed;
    leadingRotationAllowed = rotationAllowed;
    baseX = Side::gBaseX;
    baseY = Side::gBaseY;
    cornerVariability = Side::gCornerVariability;
    lobeHeight = Side::gLobeHeight;
    lobeX = Side::gLobeX;
    lobeY = Side::gLobeY;
    style = Side::gStyle;
}

void SavedPuzzleRecord::applyGlobals() const {
    // Older records keep whatever picture sizes are already in force.
    if (version >= 6) {
        PieceSprite::gOrigWidth = origWidth;
        PieceSprite::gOrigHeight = origHeight;
        PieceSprite::gScaledWidth = scaledWidth;
        PieceSprite::gScaledHeight = scaledHeight;
    }
    PieceSprite::setPuzzleSize(rows, cols);
    // Every size-derived setting first, the jitter bounds among them, which
    // the record does not hold; then what the record holds overrides.
    PieceSprite::setPieceSize(pieceWidth, pieceHeight);
    PieceSprite::gMaxLobe = maxLobe;
    PieceSprite::gRotationAllowed = rotationAllowed;
    Side::gBaseX = baseX;
    Side::gBaseY = baseY;
    Side::gCornerVariability = cornerVariability;
    Side::gLobeHeight = lobeHeight;
    Side::gLobeX = lobeX;
    Side::gLobeY = lobeY;
    Side::gStyle = static_cast<CutStyleT>(style);
}

SavedPuzzleRecord::Piece SavedPuzzleRecord::pieceOf(PieceSprite& sprite) {
    auto position = [](int v) {
        // Positions are clamped into the i16 field: a destination of 40000 is stored as 32767.
        return static_cast<int16_t>(std::clamp(v, int{INT16_MIN}, int{INT16_MAX}));
    };
    Piece piece;
    // A piece still gliding into place is written where it comes to rest.
    piece.x = position(sprite.getDestinationX());
    piece.y = position(sprite.getDestinationY());
    piece.group = sprite.getGroup();
    piece.row = static_cast<uint8_t>(sprite.getRow());
    piece.col = static_cast<uint8_t>(sprite.getCol());
    // Degrees become quarter turns: 270 is stored as 3.
    piece.quarterTurns = static_cast<uint8_t>(sprite.getRotation() / 90);
    for (int k = 0; k < 4; ++k)
        piece.sides[k] = sprite.getSide(k);
    return piece;
}

} // namespace jigsaw
