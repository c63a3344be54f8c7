// SPDX-License-Identifier: MIT
#pragma once

#include "jigsaw/SavedPuzzleRecord.h"

#include <cstdint>
#include <vector>

namespace fuzzing {

// A record's bytes in the layout of version 4, 5 or 6 as earlier releases
// wrote them, field by field and unchecked; this program writes version 6
// only. For the fuzzer's seeds and the tests of the decoder. Version 4
// keeps each piece's outline and a one-byte group.
inline std::vector<uint8_t> legacyRecordBytes(const jigsaw::SavedPuzzleRecord& r, int version) {
    std::vector<uint8_t> out;
    auto u8 = [&](int v) { out.push_back(static_cast<uint8_t>(v)); };
    auto i16 = [&](int v) {
        u8(v >> 8);
        u8(v);
    };
    auto i32 = [&](int32_t v) {
        const auto u = static_cast<uint32_t>(v);
        for (int shift = 24; shift >= 0; shift -= 8)
            u8(static_cast<int>(u >> shift));
    };
    u8(version);
    if (r.completed) {
        u8(jigsaw::SavedPuzzleRecord::kCompleted);
        u8(jigsaw::SavedPuzzleRecord::kEndMark);
        return out;
    }
    u8(jigsaw::SavedPuzzleRecord::kInProgress);
    if (version >= 5) {
        i32(r.seed);
        u8(r.leadingRotationAllowed);
    }
    if (version >= 6)
        for (int32_t v : {r.origWidth, r.origHeight, r.scaledWidth, r.scaledHeight})
            i32(v);
    for (int32_t v : {r.rows, r.cols, r.pieceHeight, r.pieceWidth, r.maxLobe})
        i32(v);
    u8(r.rotationAllowed);
    for (int32_t v : {r.baseX, r.baseY, r.cornerVariability, r.lobeHeight, r.lobeX, r.lobeY})
        i32(v);
    u8(r.style);
    i32(static_cast<int32_t>(r.pieces.size()));
    for (const auto& p : r.pieces) {
        i16(p.x);
        i16(p.y);
        if (version == 4)
            u8(p.group);
        else
            i32(p.group);
        u8(p.row);
        u8(p.col);
        u8(p.quarterTurns);
        if (version == 4) {
            for (const jigsaw::Side& side : p.sides) {
                u8(side.getBezierCount());
                for (int i = 0; i < side.getBezierCount(); ++i) {
                    i16(side.getBezierPoints()[i].x);
                    i16(side.getBezierPoints()[i].y);
                }
            }
        }
    }
    i32(r.elapsed);
    u8(jigsaw::SavedPuzzleRecord::kEndMark);
    return out;
}

} // namespace fuzzing
