// SPDX-License-Identifier: MIT
#include "jigsaw/screens/PreviewSprite.h"

#include "jigsaw/PieceSprite.h"
#include "platform/Shims.h"
#include "sprite/SpriteArray.h"
#include "window/Graphics.h"

namespace jigsaw {

PreviewSprite::PreviewSprite() = default;

PreviewSprite::~PreviewSprite() {
    releasePieces();
}

bool PreviewSprite::typeof(const char* name) const {
    return strcmpi(name, "PreviewSprite") == 0 || Sprite::typeof(name);
}

void PreviewSprite::copyPieces(int smoothness) {
    m_smoothness = smoothness;
    releasePieces();
    const int rows = PieceSprite::getRows();
    const int cols = PieceSprite::getCols();
    auto* held = new sprite::SpriteArray(rows * cols);
    for (int row = 1; row <= rows; ++row)
        for (int col = 1; col <= cols; ++col) {
            PieceSprite* piece = PieceSprite::getPiece(row, col);
            if (piece) piece->addRef();
            (*held)[row + (col - 1) * rows - 1] = piece;
        }
    m_heldPieces = held;
    m_heldRows = rows;
    m_heldCols = cols;
}

PieceSprite* PreviewSprite::getPiece(int row, int col) {
    if (!m_heldPieces || row < 1 || row > m_heldRows || col < 1 || col > m_heldCols) return nullptr;
    return static_cast<PieceSprite*>(
        static_cast<sprite::SpriteBase*>((*m_heldPieces)[row + (col - 1) * m_heldRows - 1]));
}

void PreviewSprite::releasePieces() {
    if (m_heldPieces) {
        for (int i = 0; i < m_heldPieces->length; ++i) {
            lang::Object* piece = m_heldPieces->data[i];
            m_heldPieces->data[i] = nullptr;
            if (piece) piece->release();
        }
        m_heldPieces->release();
    }
    m_heldPieces = nullptr;
    m_heldRows = 0;
    m_heldCols = 0;
}

void PreviewSprite::drawSprite(window::Graphics& g) {
    Sprite::drawSprite(g);
    if (!m_visibleNow || !m_heldPieces) return;
    const int x = m_x;
    const int y = m_y;
    g.setOffset(x, y);
    for (int row = 1; row <= m_heldRows; ++row)
        for (int col = 1; col <= m_heldCols; ++col)
            if (PieceSprite* piece = getPiece(row, col)) piece->drawEdges(g, m_smoothness);
    g.setOffset(-x, -y);
}

} // namespace jigsaw
