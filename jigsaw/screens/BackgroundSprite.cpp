// SPDX-License-Identifier: MIT
#include "jigsaw/screens/BackgroundSprite.h"

#include "jigsaw/PieceSprite.h"
#include "lang/Lock.h"
#include "lang/TRelease.h"
#include "platform/Shims.h"
#include "util/Region.h"
#include "window/GraphicsI.h"
#include "window/Image.h"

#include <optional>
#include <vector>

namespace jigsaw {

BackgroundSprite::BackgroundSprite(int w, int h) : FancyContainer(w, h) {}

BackgroundSprite::~BackgroundSprite() {
    dropGround();
    if (m_groundColor) m_groundColor->release();
    if (m_groundPattern) m_groundPattern->release();
}

void BackgroundSprite::setGround(sprite::TiledSprite* color, sprite::TiledSprite* pattern) {
    if (color) color->addRef();
    if (pattern) pattern->addRef();
    lang::Lock children(m_children, lang::Lock::NoRef);
    if (m_groundColor) m_groundColor->release();
    if (m_groundPattern) m_groundPattern->release();
    m_groundColor = color;
    m_groundPattern = pattern;
}

void BackgroundSprite::dropGround() {
    if (m_ground) m_ground->release();
    m_ground = nullptr;
    for (sprite::TiledSprite::Look* look : {&m_groundColorLook, &m_groundPatternLook}) {
        if (look->image) look->image->release();
        look->image = nullptr;
    }
}

bool BackgroundSprite::coversTable(const sprite::TiledSprite::Look& look) const {
    return look.visible && look.x == 0 && look.y == 0 && look.width == m_width &&
           look.height == m_height;
}

bool BackgroundSprite::drawGround(window::Graphics& g) {
    if (!m_groundColor || !m_groundPattern || m_children.size() < 2 ||
        m_children.elementAtUnsafe(0) != m_groundColor ||
        m_children.elementAtUnsafe(1) != m_groundPattern) {
        dropGround();
        return false;
    }
    const std::optional<sprite::TiledSprite::Look> color = m_groundColor->look();
    const std::optional<sprite::TiledSprite::Look> pattern = m_groundPattern->look();
    const lang::TRelease<window::Image> colorTile(color ? color->image : nullptr);
    const lang::TRelease<window::Image> patternTile(pattern ? pattern->image : nullptr);
    // The colour fills every pixel beneath the pattern, so the ground owes
    // nothing to what lies under the table. Without a pattern the fill
    // alone is cheaper than a copy.
    if (!color || !pattern || color->image || !coversTable(*color) || !coversTable(*pattern) ||
        !pattern->image || !pattern->imageValid) {
        dropGround();
        return false;
    }
    if (!m_ground || *color != m_groundColorLook || *pattern != m_groundPatternLook) {
        dropGround();
        // Made as the canvas makes its own picture, so that the tiles are
        // drawn onto it exactly as onto the canvas.
        lang::TRelease<window::Image> ground(new window::Image(m_width, m_height, 2, true));
        if (!ground->valid()) return false;
        window::GraphicsI* onto = ground->getGraphics();
        if (!onto) return false;
        m_groundColor->drawSprite(*onto);
        m_groundPattern->drawSprite(*onto);
        onto->dispose();
        onto->release();
        m_ground = ground;
        m_ground->addRef();
        // The looks kept hold their tile images, so that no other image can
        // come to those addresses while the ground stands for them.
        m_groundColorLook = *color;
        m_groundPatternLook = *pattern;
        for (window::Image* tile : {color->image, pattern->image})
            if (tile) tile->addRef();
    }
    g.drawImage(*m_ground, 0, 0);
    return true;
}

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
    const int first = drawGround(*g) ? 2 : 0;
    for (int i = first; i < m_children.size(); ++i) {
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
