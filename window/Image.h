// SPDX-License-Identifier: MIT
#pragma once

#include "lang/Object.h"
#include "lang/String.h"
#include "platform/Raster.h"

#include <cstdint>
#include <functional>

namespace platform {
class Surface;
}

namespace window {

class CDC;
class GraphicsI;

// A picture of 32-bit pixels 0xAARRGGBB (one native word per pixel, rows top
// to bottom), held either in a heap block or in an offscreen world, with a
// flag telling whether the alpha bytes mean anything, and the name it was
// loaded from so that it can be freed and loaded again.
//
// A source of the form "picture|mask" names a picture and the alpha mask
// applied to it; reload() applies the mask again.
//
// Threads: an image carries no lock. It may be made, loaded, flushed and
// drawn on any thread; its users serialise their access.
class Image : public lang::Object {
public:
    // Decodes an encoded picture (GIF, PNG or JPEG) held in memory. The
    // source stays empty, so the image cannot be reloaded.
    Image(unsigned char* data, int len);
    // Decodes an encoded picture for a box of boxWidth x boxHeight that it
    // is shown in: one larger than the box is reduced while it is read and
    // cut to the box (PictureReduction), so that its cost follows the box,
    // not the picture; one that fits has the pixels the constructor above
    // gives it. The pixels are a heap block; the source stays empty. A PNG
    // or JPEG that would cost more than a small bound to read for the box
    // is refused; abandon is asked as the rows of either come, and true
    // gives the reading up. Either way the image stays invalid.
    Image(unsigned char* data, int len, int boxWidth, int boxHeight,
          const std::function<bool()>& abandon = {});
    // Keeps name as the source and loads it: a name beginning with "+" is an
    // item of the resource files, any other a file path. A bar in the name is
    // not split here.
    explicit Image(const lang::String& name);
    // A blank w x h image without alpha and without source, its pixels in an
    // offscreen world when system is true, else in a heap block. fill 1
    // clears every byte to 0; any other fill leaves the pixels undefined. A
    // size that cannot be had leaves the image invalid.
    Image(int w, int h, int fill, bool system);
    ~Image() override;
    Image(const Image&) = delete;
    Image& operator=(const Image&) = delete;

    // A new context drawing into this image, without compositor; the caller
    // owns it.
    virtual GraphicsI* getGraphics();

    // Row stride in bytes.
    virtual int getImageBufferWidth() const;
    // The first pixel, or null while the image is invalid.
    virtual unsigned char* getImageBuffer();
    virtual lang::String& getImageSource();
    // A new image with the same size, storage kind, alpha flag, pixels and
    // source; the caller owns it. An invalid image clones to an invalid one.
    virtual Image* clone();

    bool typeof(const char* name) const override;
    static const char* type() { return "Image"; }

    // 0 x 0 while the image is invalid.
    int getWidth() const { return m_width; }
    int getHeight() const { return m_height; }
    bool valid() const { return m_pixels != nullptr; }
    bool hasAlpha() const { return m_hasAlpha != 0; }
    // Ignored while the image has no pixels.
    void setHasAlpha(bool b);
    bool hasSystemObj() const { return m_world != nullptr; }
    platform::Surface* gworld() const { return m_world; }
    // Moves heap pixels into an offscreen world (once). Answers whether the
    // image has a world afterwards; when the world cannot be made, the heap
    // pixels stay as they were.
    bool makeSystemObj();
    // makeSystemObj shaped for CallFromMainTask: image points to an Image;
    // answers its world, or null when it cannot have one.
    static void* RemoteMakeGWorld(void* image);
    // The pixels of the image's world as a copy source, after giving the
    // image a world; empty when it cannot have one.
    platform::PixelBuffer bitMapForCopyBits();
    // The drawing surface: a port on the image's world, made once and kept
    // by the image until its pixels are freed. Null when the image cannot
    // have a world.
    CDC* getWriteDC();

    // Decodes len bytes, recognising the format by its first bytes. Any
    // pixels held before are freed; the source is kept.
    void createImage(unsigned char* data, int len);
    // Loads an item or file by name. A file that cannot be read leaves the
    // image invalid: one bad file must not stop the loading of the rest.
    void createImage(const lang::String& name);

    // Applies mask as alpha (tiled from the top left) and records the mask's
    // name in the source, replacing any mask named there before.
    void setAlpha(const Image& mask);
    // Applies mask as alpha without touching the source. A mask without
    // pixels is skipped.
    void setAlphaInternal(const Image& mask);
    // One tile of the mask with its top left at (tx, ty): alpha becomes 255
    // minus the mask's blue, so black is opaque and white transparent.
    void setAlphaAt(const Image& mask, int tx, int ty);

    // Shows an image with alpha on white for good: every pixel becomes the
    // opaque blend::overWhite of itself and the alpha flag is cleared. An
    // image without alpha is left alone.
    void composeOnWhite();

    // Frees the pixels and clears the alpha flag; the source stays.
    void flush();
    // Loads the picture again from the source when the image has no pixels;
    // answers whether it has pixels afterwards.
    bool reload();
    // Sets the pixels of the rectangle, cut to the image, to 0.
    void clear(int x, int y, int w, int h);

private:
    void freePixels();
    // Takes a heap block from malloc as the pixels, or frees it and stays
    // invalid when the size is not one a picture may have.
    void adoptHeapPixels(unsigned char* block, int w, int h);
    void createReducedImage(unsigned char* data, int len, int boxWidth, int boxHeight,
                            const std::function<bool()>& abandon);

    platform::Surface* m_world = nullptr;
    CDC* m_drawSurface = nullptr;
    unsigned char* m_pixels = nullptr;
    int32_t m_height = 0;
    int32_t m_width = 0;
    uint8_t m_hasAlpha = 0;
    lang::String m_source;
};

} // namespace window
