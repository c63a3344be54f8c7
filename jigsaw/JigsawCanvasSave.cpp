// SPDX-License-Identifier: MIT
// The game canvas: saving the puzzle on the table, resuming a saved one, and
// the return to the gallery once a save is over.
#include "jigsaw/JigsawCanvas.h"

#include "jigsaw/PieceSprite.h"
#include "jigsaw/PieceThread.h"
#include "jigsaw/SavedPuzzleRecord.h"
#include "jigsaw/screens/BackgroundSprite.h"
#include "jigsaw/screens/GallerySprite.h"
#include "jigsaw/screens/SavingNotice.h"
#include "lang/ByteArray.h"
#include "lang/Exception.h"
#include "lang/Lock.h"
#include "lang/System.h"
#include "sprite/User.h"

#include <cstring>
#include <vector>

namespace jigsaw {

using lang::Lock;

namespace {

// A saved record's bytes as the options store keeps them.
void copyInto(const std::vector<uint8_t>& bytes, lang::ByteArray& out) {
    out.setSize(static_cast<int>(bytes.size()));
    if (!bytes.empty()) std::memcpy(out.data, bytes.data(), bytes.size());
}

} // namespace

lang::String JigsawCanvas::savedPuzzleKey() {
    if (!m_gallery) return lang::String();
    const lang::String* folder = m_gallery->getCurFolder();
    const lang::String* file = m_gallery->getCurFile();
    if (!folder || !file || folder->length() == 0 || file->length() == 0) return lang::String();
    return *folder + ":" + *file;
}

bool JigsawCanvas::savePuzzle(bool withNotice, lang::String* failure) {
    Lock canvas(*this, Lock::NoRef);
    auto* notice = static_cast<SavingNotice*>(layer(LayerSaving));
    if (withNotice && notice) {
        m_percent.store(0, std::memory_order_release);
        notice->start();
    }
    const lang::String key = savedPuzzleKey();
    SavedPuzzleRecord record;
    std::vector<uint8_t> bytes;
    const char* refused = nullptr;
    lang::String neverSaved;
    if (completed()) {
        record = SavedPuzzleRecord::completedRecord();
    } else {
        record.captureGlobals();
        record.seed = m_seed;
        record.leadingRotationAllowed = record.rotationAllowed;
        record.elapsed = elapsed();
        std::vector<PieceSprite*> pieces =
            m_table ? m_table->pieceSnapshot() : std::vector<PieceSprite*>();
        const int n = static_cast<int>(pieces.size());
        record.pieces.reserve(pieces.size());
        for (int k = 0; k < n; ++k) {
            record.pieces.push_back(SavedPuzzleRecord::pieceOf(*pieces[static_cast<size_t>(k)]));
            pieces[static_cast<size_t>(k)]->release();
            if (withNotice)
                m_percent.store(static_cast<int>(int64_t{100} * (k + 1) / n),
                                std::memory_order_release);
        }
    }
    refused = key.length() == 0 ? "no puzzle is chosen" : record.encode(bytes);
    bool saved = false;
    if (!refused) {
        lang::ByteArray stored;
        copyInto(bytes, stored);
        saved = user()->setLargeDataOption(key, stored);
        if (!saved) {
            // A store that saves nothing in this run tried no write: the
            // player learns why it never will.
            neverSaved = user()->whyNothingIsSaved();
            refused = neverSaved.length() > 0 ? neverSaved.c_str()
                                              : "the preferences file could not be written";
        }
    }
    // The notice ends whatever happened: the game never stays waiting for
    // a save that failed.
    m_percent.store(101, std::memory_order_release);
    if (!saved) {
        lang::String why("The puzzle could not be saved: ");
        why += refused;
        why += ".";
        if (failure)
            *failure = why;
        else
            tellPlayer(why);
    }
    return saved;
}

bool JigsawCanvas::loadPuzzle(const lang::String& file) {
    const lang::String key = savedPuzzleKey();
    lang::ByteArray bytes;
    sprite::User* options = user();
    if (key.length() == 0 ||
        (!options->getLargeDataOption(key, bytes) && !options->getDataOption(key, bytes)))
        throw new lang::Exception("This puzzle has no saved game to resume.");
    // The record is read and checked whole before anything changes: a
    // damaged one leaves the table, the settings and the record as they
    // were.
    SavedPuzzleRecord record;
    if (const char* why =
            SavedPuzzleRecord::decode(bytes.data, static_cast<size_t>(bytes.length), record)) {
        lang::String text("This saved puzzle cannot be resumed (");
        text += why;
        text += "). Start it anew from the gallery to replace it.";
        throw new lang::Exception(text);
    }
    if (record.completed) throw new lang::Exception("This puzzle is already finished.");

    // Outlines from version 5 on are drawn again from the seed, on this
    // thread, in the order they were cut in.
    if (record.version >= 5) {
        m_seed = record.seed;
        m_random.seed(m_seed);
    } else {
        // Version 4 keeps its outlines; a seed of its own lets it be saved
        // again as version 6.
        m_seed = lang::System::currentTimeMillis();
    }
    {
        Lock canvas(*this, Lock::NoRef);
        record.applyGlobals();
    }
    PieceSprite::start(file, PieceSprite::getScaledWidth(), PieceSprite::getScaledHeight());

    const int n = static_cast<int>(record.pieces.size());
    for (const SavedPuzzleRecord::Piece& saved : record.pieces) {
        // The question and the piece share one hold of the monitor.
        Lock canvas(*this, Lock::NoRef);
        if (cutCancelled()) return false;
        auto* piece = new PieceSprite(saved.row, saved.col, saved.x, saved.y, saved.group,
                                      saved.quarterTurns * 90);
        if (record.version < 5) piece->setSides(saved.sides.data());
        m_pieces.addElement(piece);
        m_table->add(piece);
    }
    int k = 0;
    for (int row = 1; row <= PieceSprite::getRows(); ++row) {
        for (int col = 1; col <= PieceSprite::getCols(); ++col) {
            if (cutCancelled()) return false;
            PieceSprite::getPiece(row, col)->completeInit(record.version);
            m_percent.store(static_cast<int>(int64_t{100} * ++k / n), std::memory_order_release);
        }
    }
    Lock canvas(*this, Lock::NoRef);
    m_largestGroup = std::max(m_largestGroup, PieceSprite::calcAllConnected());
    resizeGameArea(true);
    m_percent.store(100, std::memory_order_release);
    m_elapsed.store(record.elapsed, std::memory_order_release);
    return true;
}

void JigsawCanvas::savingDone() {
    Lock canvas(*this, Lock::NoRef);
    if (state() == StateSaving) {
        // The gallery reads its category again, so that the badges show
        // what was just saved; this runs on the render thread, so the
        // gallery's reader reads it, and the first frame that finds it read
        // shows the gallery. The table stays until then.
        m_gallery->askForCategory(m_gallery->getCurCategory());
        m_returningToGallery = true;
    } else if (m_table) {
        // The notice lay over the table: have it repainted.
        m_table->show(false);
        m_table->show(true);
    }
}

void JigsawCanvas::returnToGallery() {
    Lock canvas(*this, Lock::NoRef);
    m_returningToGallery = false;
    showGameArea(false);
    if (m_completionPicture) m_completionPicture->show(false);
    removePieces();
    m_gallery->show(true);
    m_gallery->showThumbnails(true);
    setState(popState());
}

} // namespace jigsaw
