// SPDX-License-Identifier: MIT
#pragma once

#include "jigsaw/SavedPuzzleRecord.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace fuzzing {

// Whether two records hold the same puzzle in the form version 6 writes:
// everything but the version read and the outlines only version 4 keeps.
inline bool sameAsWritten(const jigsaw::SavedPuzzleRecord& a, const jigsaw::SavedPuzzleRecord& b) {
    if (a.completed != b.completed) return false;
    if (a.completed) return true;
    if (a.seed != b.seed || a.leadingRotationAllowed != b.leadingRotationAllowed ||
        a.origWidth != b.origWidth || a.origHeight != b.origHeight ||
        a.scaledWidth != b.scaledWidth || a.scaledHeight != b.scaledHeight || a.rows != b.rows ||
        a.cols != b.cols || a.pieceHeight != b.pieceHeight || a.pieceWidth != b.pieceWidth ||
        a.maxLobe != b.maxLobe || a.rotationAllowed != b.rotationAllowed || a.baseX != b.baseX ||
        a.baseY != b.baseY || a.cornerVariability != b.cornerVariability ||
        a.lobeHeight != b.lobeHeight || a.lobeX != b.lobeX || a.lobeY != b.lobeY ||
        a.style != b.style || a.elapsed != b.elapsed || a.pieces.size() != b.pieces.size())
        return false;
    for (size_t i = 0; i < a.pieces.size(); ++i) {
        const auto& p = a.pieces[i];
        const auto& q = b.pieces[i];
        if (p.x != q.x || p.y != q.y || p.group != q.group || p.row != q.row || p.col != q.col ||
            p.quarterTurns != q.quarterTurns)
            return false;
    }
    return true;
}

// The saved-puzzle decoder as the canvas drives it, and the encoder on what
// it accepted: a record read must write, and what it writes must read back
// to the same puzzle and write the same bytes again. Shared by the fuzz
// target and the regression test that replays its findings.
inline void recordEntry(const uint8_t* data, size_t size) {
    jigsaw::SavedPuzzleRecord record;
    if (jigsaw::SavedPuzzleRecord::decode(data, size, record)) return;
    std::vector<uint8_t> written;
    if (const char* why = record.encode(written)) {
        std::fprintf(stderr, "accepted record does not write: %s\n", why);
        std::abort();
    }
    jigsaw::SavedPuzzleRecord again;
    if (const char* why =
            jigsaw::SavedPuzzleRecord::decode(written.data(), written.size(), again)) {
        std::fprintf(stderr, "written record does not read: %s\n", why);
        std::abort();
    }
    if (again.version != jigsaw::SavedPuzzleRecord::kVersion || !sameAsWritten(record, again))
        std::abort();
    std::vector<uint8_t> rewritten;
    if (again.encode(rewritten) || rewritten != written) std::abort();
}

} // namespace fuzzing
