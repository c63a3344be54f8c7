// SPDX-License-Identifier: MIT
#pragma once

#include <vector>

#include "sprite/FancyContainer.h"

namespace jigsaw {

class PieceSprite;

// The table: the container of the play scene (colour and pattern tiles,
// gadgets, the reference picture and the pieces). Its one rule of its own is
// the drawing order: lifted pieces and their shadows lie above every other
// child, the shadows beneath all lifted pieces.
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
};

} // namespace jigsaw
