// SPDX-License-Identifier: MIT
// The game canvas: saving the puzzle on the table, resuming a saved one, and
// the return to the gallery once a save is over.
#include "jigsaw/JigsawCanvas.h"

#include "jigsaw/PieceSprite.h"
#include "jigsaw/screens/BackgroundSprite.h"
#include "jigsaw/screens/GallerySprite.h"
#include "lang/Lock.h"

namespace jigsaw {

using lang::Lock;

// FIXME: the saved-puzzle record is being built.
bool JigsawCanvas::savePuzzle(bool) { return false; }
bool JigsawCanvas::loadPuzzle(const lang::String&) { return false; }

void JigsawCanvas::savingDone() {
    Lock canvas(*this, Lock::NoRef);
    if (state() == StateSaving) {
        showGameArea(false);
        if (m_completionPicture) m_completionPicture->show(false);
        removePieces();
        m_gallery->setCurCategory(m_gallery->getCurCategory());
        m_gallery->show(true);
        m_gallery->showThumbnails(true);
        setState(popState());
    } else if (m_table) {
        // The notice lay over the table: have it repainted.
        m_table->show(false);
        m_table->show(true);
    }
}

} // namespace jigsaw
