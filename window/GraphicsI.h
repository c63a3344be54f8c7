// SPDX-License-Identifier: MIT
#pragma once

#include "util/RectangleNM.h"
#include "window/GraphicsW.h"

namespace window {

// A context drawing into an image. Text, lines, shapes and curves go through
// the port of the image's drawing surface, as on a window; images and filled
// rectangles go through the compositor, which knows alpha, colour balance,
// drop shadows and additive drawing; single pixels are blended here.
//
// The software clip clipBox (image coordinates) bounds fills and shadows;
// the clip region bounds everything else. Both narrow with clipRect.
//
// Threads: used by one thread at a time, like the image it draws into.
class GraphicsI : public GraphicsW {
public:
    // Draws into image (referenced); fancy, when given, is the compositor
    // (referenced), else one is made on first need.
    GraphicsI(Image& image, FancyHelper* fancy);
    ~GraphicsI() override;

    bool drawImage(Image& image, int x, int y) override;
    bool drawImageShadow(Image& image, int x, int y) override;
    void setPixel(int x, int y, unsigned int argb) override;
    void setPixel(int x, int y) override;
    unsigned int getPixel(int x, int y) override;
    void clipRect(int x, int y, int w, int h) override;
    Graphics* create() override;
    void fillRect(int x, int y, int w, int h) override;
    void fillRectInClip(int x, int y, int w, int h) override;
    FancyHelper* getFancyHelper() override;
    void createDC() override;

    // The image drawn into.
    virtual Image* getImage();

    bool typeof(const char* name) const override;
    static const char* type() { return "GraphicsI"; }

    // What a single pixel becomes when argb is set over dst: argb itself
    // when its alpha is 255, else red, green and blue blended by that alpha
    // (in 256ths) and alpha 255.
    static uint32_t blendPixel(uint32_t dst, uint32_t argb);

private:
    // The pixel word at the offset point, or null outside the image.
    uint32_t* pixelAt(int x, int y);

    Image* m_image;
    FancyHelper* m_fancy;
    util::RectangleNM m_clipBox;
};

} // namespace window
