// SPDX-License-Identifier: MIT
#include "jigsaw/screens/BackgroundSprite.h"

#include "jigsaw/PieceSprite.h"
#include "lang/Lock.h"
#include "platform/Shims.h"
#include "util/Region.h"

#include <vector>

namespace jigsaw {

BackgroundSprite::BackgroundSprite(int w, int h) : FancyContainer(w, h) {}

BackgroundSprite::~BackgroundSprite() = default;

bool BackgroundSprite::typeof(const char* name) const {
    return strcmpi(name, "BackgroundSprite") == 0 || FancyContainer::typeof(name);
}

bool BackgroundSprite::takesPart(sprite::SpriteBase& child, util::Region* region) {
    return !region || region->inRegion(*child.getBounding());
}

void BackgroundSprite::drawShadowOf(PieceSprite& piece, window::Graphics& g) {
    piece.drawShadow(g);
}

void BackgroundSprite::drawChildSprites(window::Graphics* g, util::Region* region) {
    if (!m_visibleNow || !g) return;
    // The lifted pieces are gathered in the first pass, so that the later
    // two passes do not test the whole list, which holds every piece, again.
    std::vector<PieceSprite*> lifted;
    for (int i = 0; i < m_children.size(); ++i) {
        auto* child = static_cast<sprite::SpriteBase*>(m_children.elementAtUnsafe(i));
        if (!child || !takesPart(*child, region)) continue;
        if (child->typeof(PieceSprite::type())) {
            auto* piece = static_cast<PieceSprite*>(child);
            if (piece->hasShadow()) {
                lifted.push_back(piece);
                continue;
            }
        }
        child->drawSprite(*g);
    }
    for (PieceSprite* piece : lifted)
        drawShadowOf(*piece, *g);
    for (PieceSprite* piece : lifted)
        piece->drawSprite(*g);
}

std::vector<PieceSprite*> BackgroundSprite::pieceSnapshot() {
    std::vector<PieceSprite*> pieces;
    lang::Lock children(m_children, lang::Lock::NoRef);
    pieces.reserve(static_cast<size_t>(m_children.size()));
    for (int i = 0; i < m_children.size(); ++i) {
        lang::Object* child = m_children.elementAtUnsafe(i);
        if (!child || !child->typeof(PieceSprite::type())) continue;
        child->addRef();
        pieces.push_back(static_cast<PieceSprite*>(child));
    }
    return pieces;
}

} // namespace jigsaw
