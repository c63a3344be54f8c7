// SPDX-License-Identifier: MIT
#pragma once

#include "lang/Object.h"

#include <atomic>
#include <cstdint>
#include <vector>

namespace window {
class Graphics;
class Image;
} // namespace window

namespace jigsaw {

class PieceSprite;

// The outlines of one cut of the preview in an image of their own, clear but
// for the lines' pixels, in one colour; and where its top left lies
// relative to the preview's.
//
// A thousand outlines take several frames' time to draw, so the canvas has
// them drawn away from the frames and its monitor, and hands the finished
// image to the preview. The preview draws the same image itself where none
// was handed over.
//
// Threads: made under the canvas's monitor; draw runs once, on any thread,
// with no lock: it reads only the pieces' outlines and positions, which no
// one changes once a preview holds them, through references of its own.
// abandon may come from any thread meanwhile. The results are read after
// draw has returned, by whoever the drawing thread handed them to.
class PreviewOutlines : public lang::Object {
public:
    // pieces in the order in which their lines are drawn; null ones are
    // left out.
    PreviewOutlines(const std::vector<PieceSprite*>& pieces, int smoothness, uint32_t rgb);
    ~PreviewOutlines() override;
    PreviewOutlines(const PreviewOutlines&) = delete;
    PreviewOutlines& operator=(const PreviewOutlines&) = delete;

    bool typeof(const char* name) const override;

    // Draws the image, unless there is nothing to draw, no image can be
    // had or the outlines were abandoned before it was done: then there is
    // none.
    void draw();
    // Asks a drawing under way to stop between two pieces: the outlines
    // will not be wanted.
    void abandon() { m_abandoned.store(true, std::memory_order_release); }
    bool abandoned() const { return m_abandoned.load(std::memory_order_acquire); }
    // Each piece's outline straight into g, in g's colour, as the image
    // holds them.
    void drawLines(window::Graphics& g) const;

    int getSmoothness() const { return m_smoothness; }
    // 0xRRGGBB of the lines.
    uint32_t getColor() const { return m_rgb; }
    // Null until draw made it.
    window::Image* getImage() const { return m_image; }
    int getX() const { return m_x; }
    int getY() const { return m_y; }

private:
    std::vector<PieceSprite*> m_pieces;
    int32_t m_smoothness;
    uint32_t m_rgb;
    std::atomic<bool> m_abandoned{false};
    window::Image* m_image = nullptr;
    int32_t m_x = 0;
    int32_t m_y = 0;
};

} // namespace jigsaw
