// SPDX-License-Identifier: MIT
#pragma once

#include <vector>

#include "sprite/FancyContainer.h"
#include "sprite/TiledSprite.h"

namespace jigsaw {

class PieceSprite;

// The table: the container of the play scene (colour and pattern tiles,
// gadgets, the reference picture and the pieces). Its one rule of its own is
// the drawing order: lifted pieces and their shadows lie above every other
// child, the shadows beneath all lifted pieces.
//
// The ground, a plain colour with a translucent pattern over it, is the
// same in every frame until the player picks another or the table's size
// changes: the table keeps it composed, and copies it where a frame
// repaints, instead of blending the pattern over the colour there again.
//
// Threads: the canvas calls the setters (size, visibility, children added,
// removed and reordered) under its monitor, and the render thread runs
// nextFrame under it too; drawChildSprites runs in the screen update on the
// main task with the child-list lock held (FancyContainer). The table takes
// no lock of its own.
class BackgroundSprite : public sprite::FancyContainer {
public:
    // A table of the canvas's size.
    BackgroundSprite(int w, int h);
    ~BackgroundSprite() override;

    bool typeof(const char* name) const override;
    static const char* type() { return "BackgroundSprite"; }

    // Three passes in list order over the children whose bounds meet the
    // region (every child when region is null): every child but the lifted
    // pieces, then the lifted pieces' shadows, then the lifted pieces.
    void drawChildSprites(window::Graphics* g, util::Region* region) override;

    // The ground's two tiles, children of the table: the colour and the
    // pattern over it. While they are the first two children, cover the
    // table and draw plainly, they are drawn from the composed ground kept
    // for their looks; otherwise as any other child. Either may be null.
    void setGround(sprite::TiledSprite* color, sprite::TiledSprite* pattern);

    // The pieces among the children, lowest first, each with a reference
    // for the caller: a snapshot taken under the child list's lock, so that
    // a reordering elsewhere cannot make a walk meet one piece twice.
    std::vector<PieceSprite*> pieceSnapshot();

protected:
    // Draws one lifted piece's shadow; tests watch the order through it.
    virtual void drawShadowOf(PieceSprite& piece, window::Graphics& g);

private:
    // Whether a child is drawn in this update.
    static bool takesPart(sprite::SpriteBase& child, util::Region* region);
    // Under the child-list lock: draws the kept ground, composed anew when
    // the tiles' looks changed, and answers whether it did; false when the
    // tiles must be drawn as children.
    bool drawGround(window::Graphics& g);
    // Whether a look is of a tile drawn over the whole table.
    bool coversTable(const sprite::TiledSprite::Look& look) const;
    void dropGround();

    // The ground's tiles, with references; set under the child-list lock.
    sprite::TiledSprite* m_groundColor = nullptr;
    sprite::TiledSprite* m_groundPattern = nullptr;
    // The main task's: the composed ground and the looks it was composed
    // for, each holding a reference to its tile image.
    window::Image* m_ground = nullptr;
    sprite::TiledSprite::Look m_groundColorLook;
    sprite::TiledSprite::Look m_groundPatternLook;
};

} // namespace jigsaw
