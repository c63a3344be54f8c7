// SPDX-License-Identifier: MIT
#include "jigsaw/screens/PictureSprite.h"

#include "jigsaw/BitmapScaler.h"
#include "jigsaw/JigsawCanvas.h"
#include "jigsaw/PieceSprite.h"
#include "lang/Lock.h"
#include "lang/TRelease.h"
#include "platform/Shims.h"
#include "sprite/ButtonSprite.h"
#include "sprite/TiledSprite.h"
#include "window/Color.h"
#include "window/Event.h"
#include "window/Image.h"

namespace jigsaw {

namespace {

// The picture's height per size step.
constexpr int kStepHeight = 92;
// The white frame on every side.
constexpr int kFrame = 2;

// Builds an enabled button over the given strip. The constructor keeps the returned pointer, and
// the destructor releases it.
sprite::ButtonSprite* makeButton(window::Image* strip) {
    auto* button = new sprite::ButtonSprite(strip, 1, 2, 1, 0, -1, -1, -1);
    button->enable(true);
    return button;
}

// hittest answers the rectangle as last computed, so it is computed afresh.
bool hits(sprite::ButtonSprite& button, int x, int y) {
    button.getBounding();
    return button.hittestAndEnabled(x, y);
}

} // namespace

// Members are added to the container in a fixed order: the border, the picture, the close button,
// the size button. The picture is inset by kFrame, and setupImage sizes the border to the whole
// sprite, so a white ring 2 pixels wide shows around the picture. Until setupImage succeeds, the
// sprite has no picture and stays hidden.
PictureSprite::PictureSprite(window::Image* closeStrip, window::Image* sizeStrip)
    : m_border(new sprite::TiledSprite(0, 0, nullptr, 0, 0, 0, 0)),
      m_closeButton(makeButton(closeStrip)), m_sizeButton(makeButton(sizeStrip)),
      m_picture(new sprite::Sprite()) {
    m_border->setColor(window::Color::white);
    m_picture->setPosition(kFrame, kFrame);
    add(m_border);
    add(m_picture);
    add(m_closeButton);
    add(m_sizeButton);
    show(false);
}

// Releases the four references that the constructor created with new and makeButton.
PictureSprite::~PictureSprite() {
    m_border->release();
    m_closeButton->release();
    m_sizeButton->release();
    m_picture->release();
}

bool PictureSprite::typeof(const char* name) const {
    return strcmpi(name, type()) == 0 || FancyContainer::typeof(name);
}

window::Image* PictureSprite::puzzlePicture() {
    return PieceSprite::getPuzzleImage();
}

void PictureSprite::setupImage() {
    setupImage(puzzlePicture());
}

// The picture is scaled so its height fits the current step and is never enlarged. Example: at
// step 2 the limit is 184. A 400 x 300 picture gets s = 184 / 300 ≈ 0.613, so it is 245 x 184
// after rounding to nearest, and the sprite becomes 249 x 188. A 120 x 80 picture stays 120 x 80.
// Scaling runs outside the lock; only the swap and the resize are done under it.
void PictureSprite::setupImage(window::Image* source) {
    if (!source || !source->valid()) return;
    // Held while scaling, in case the canvas sets another puzzle picture
    // meanwhile.
    lang::TRelease<window::Image> picture(source);
    // The extra reference balances the one that picture's TRelease gives up on return, so the
    // caller's count is unchanged.
    picture->addRef();
    const int w = picture->getWidth();
    const int h = picture->getHeight();
    const int limit = kStepHeight * getSizeStep();
    float s = 1.0f;
    if (h > limit) s = static_cast<float>(limit) / static_cast<float>(h);
    const int scaledWidth = static_cast<int>(w * static_cast<double>(s) + 0.5);
    const int scaledHeight = static_cast<int>(h * static_cast<double>(s) + 0.5);

    lang::TRelease<BitmapScaler> scaler(new BitmapScaler(picture));
    scaler->scale(scaledWidth, scaledHeight, nullptr, BitmapScaler::kAreaAverage);
    // When scaling yields no image, the sprite keeps its previous picture and size.
    lang::TRelease<window::Image> scaled(scaler->detach());
    if (!scaled) return;

    lang::Lock lock(*this, lang::Lock::NoRef);
    m_picture->setImage(scaled);
    // setSize updates m_width and m_height, which the border and the close button's position read
    // next.
    setSize(scaledWidth + 2 * kFrame, scaledHeight + 2 * kFrame);
    m_border->setSize(m_width, m_height);
    // The close button sits flush with the top-right corner. The size button is not moved here.
    m_closeButton->setPosition(m_width - m_closeButton->getWidth(), 0);
    // Clears a hover look the button may still have from before the resize.
    m_closeButton->setState(sprite::ButtonSprite::NORMAL);
}

// The buttons are tested in coordinates relative to the sprite. The body is tested with the
// event's own coordinates against the bounding box. The size button is checked first, then the
// close button, then the body.
int PictureSprite::mouseDown(window::Event* e) {
    const int x = e->x - getX();
    const int y = e->y - getY();
    if (hits(*m_sizeButton, x, y)) {
        JigsawCanvas::playClick();
        const int step = getSizeStep();
        // Cycles 1 → 2 → 3 → 1. Any value of 3 or more also wraps to 1.
        m_sizeStep.store(step >= 3 ? 1 : step + 1, std::memory_order_release);
        // Rebuilds the picture at once at the new step, here on the input thread, under this
        // sprite's monitor.
        setupImage();
        return kResultSize;
    }
    if (hits(*m_closeButton, x, y)) {
        JigsawCanvas::playClick();
        return kResultClose;
    }
    if (getBounding()->inside(e->x, e->y)) {
        JigsawCanvas::playClick();
        return kResultDrag;
    }
    return 0;
}

bool PictureSprite::mouseMove(window::Event* e) {
    const int x = e->x - getX();
    const int y = e->y - getY();
    // Both buttons are always updated, never short-circuited, so leaving one button clears its
    // hover look.
    const bool overSize = m_sizeButton->onMouseMove(x, y);
    const bool overClose = m_closeButton->onMouseMove(x, y);
    return overSize || overClose;
}

} // namespace jigsaw
