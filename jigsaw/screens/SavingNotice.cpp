// SPDX-License-Identifier: MIT
#include "jigsaw/screens/SavingNotice.h"

#include "jigsaw/JigsawCanvas.h"
#include "jigsaw/screens/DialogParts.h"
#include "platform/Shims.h"
#include "util/RectangleNM.h"
#include "window/ImageArray.h"

#include <algorithm>

namespace jigsaw {

namespace {

constexpr int kStep = 5;

} // namespace

SavingNotice::SavingNotice(JigsawCanvas* canvas, window::ImageArray& images, lang::IntArray& ints)
    : m_canvas(canvas) {
    sprite::Sprite* background =
        DialogParts::addSprite(*this, DialogParts::imageAt(images, 75), 0, 0);
    setSize(background->getWidth(), background->getHeight());
    m_bar = DialogParts::addSprite(*this, DialogParts::imageAt(images, 74),
                                   DialogParts::intAt(ints, 161), DialogParts::intAt(ints, 162));
    m_bar->show(false);
    show(false);
}

SavingNotice::~SavingNotice() = default;

bool SavingNotice::typeof(const char* name) const {
    return strcmpi(name, "SavingNotice") == 0 || FancyContainer::typeof(name);
}

int SavingNotice::canvasPercent() {
    return m_canvas ? m_canvas->getPercent() : 101;
}

void SavingNotice::finished() {
    if (m_canvas) m_canvas->savingDone();
}

void SavingNotice::start() {
    m_progress.store(0, std::memory_order_release);
    show(true);
}

void SavingNotice::show(bool v) {
    if (v) centre();
    Sprite::show(v);
}

void SavingNotice::centre() {
    DialogParts::centre(m_canvas, *this);
}

bool SavingNotice::nextFrame(int time, util::RectangleNM& rect, util::Region& region) {
    // The step's own changes come first, so that this frame's collection
    // below reports them.
    bool stepped = false;
    const int shown = m_progress.load(std::memory_order_acquire);
    if (visible() && shown >= 0) {
        stepped = true;
        // A percentage below 0 would read as idle and leave the notice up
        // for good: the bar then stays empty.
        const int next = std::max(0, std::min(shown + kStep, canvasPercent()));
        // Hidden first so that both areas are repainted whatever changes.
        m_bar->show(false);
        Sprite::show(false);
        if (next > 100) {
            m_progress.store(-1, std::memory_order_release);
            finished();
        } else {
            m_progress.store(next, std::memory_order_release);
            centre();
            m_bar->setClip(nullptr);
            util::RectangleNM part(*m_bar->getBounding());
            part.width = part.width * next / 100;
            m_bar->setClip(&part);
            m_bar->show(true);
            Sprite::show(true);
        }
    }
    FancyContainer::nextFrame(time, rect, region);
    return stepped;
}

} // namespace jigsaw
