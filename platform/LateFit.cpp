// SPDX-License-Identifier: MIT
#include "platform/LateFit.h"

#include "platform/ScreenFit.h"

namespace platform {

namespace {

WindowSize sizeOf(const Box& b) {
    return WindowSize{b.right - b.left, b.bottom - b.top};
}

Point cornerOf(const Box& b) {
    return Point{b.left, b.top};
}

} // namespace

LateFit::LateFit(Point asked, WindowSize size, WindowSize minimum)
    : m_asked(asked), m_size(size), m_minimum(minimum) {}

bool LateFit::placedAsAsked(const Box& content, const Box& sides) const {
    const int32_t dx = content.left - m_asked.x;
    const int32_t dy = content.top - m_asked.y;
    return dx >= 0 && dx <= sides.left && dy >= 0 && dy <= sides.top;
}

LateFit::Step LateFit::stop() {
    m_stopped = true;
    return Step{Step::Kind::Stop, std::nullopt, std::nullopt};
}

LateFit::Step LateFit::ask(const Box& content, const Box& sides) {
    if (m_asks >= kAsks) return stop();
    const Box& target = *m_target;
    Step step{Step::Kind::Ask, std::nullopt, std::nullopt};
    if (sizeOf(content) != sizeOf(target)) step.size = sizeOf(target);
    if (cornerOf(content) != cornerOf(target)) {
        if (m_asks == 0) {
            // Asked as the window manager took the place asked as the
            // window came, which is where it puts the content for it.
            m_asked = Point{target.left - (content.left - m_asked.x),
                            target.top - (content.top - m_asked.y)};
        } else if (placedAsAsked(content, sides)) {
            // This window manager puts what is asked elsewhere in the
            // frame's sides: asked again, less the difference, which
            // keeps the frame's corner between the target's and the
            // target's less the sides, inside the area.
            m_asked =
                Point{m_asked.x + target.left - content.left, m_asked.y + target.top - content.top};
        }
        step.place = m_asked;
    }
    if (!step.size && !step.place) return stop();
    ++m_asks;
    m_looks = 0;
    m_from = cornerOf(content);
    m_sizeFrom = sizeOf(content);
    return step;
}

LateFit::Step LateFit::look(const Look& now) {
    if (m_stopped) return Step{Step::Kind::Stop, std::nullopt, std::nullopt};
    ++m_looks;
    if (!now.leftAlone) return stop();
    if (!now.framed) {
        const int patience = m_target ? kLooksForAnAnswer : kLooksForTheFrame;
        return m_looks >= patience ? stop() : Step{};
    }
    const Box& content = now.framed->content;
    const Box sides = ScreenFit::sidesOf(content, now.framed->frame);
    const WindowSize has = sizeOf(content);
    if (!m_target) {
        // Sized, or placed where no window manager puts what was asked: the
        // player or a window rule had the window as it came.
        if (has != m_size || !placedAsAsked(content, sides)) return stop();
        m_target = ScreenFit::refitFramed(content, now.framed->frame, now.usable, m_minimum);
        if (!m_target) return stop();
        return ask(content, sides);
    }
    const Box& target = *m_target;
    if (cornerOf(content) == cornerOf(target) && has == sizeOf(target)) return stop();
    const bool sizeTaken = has == sizeOf(target);
    const bool sizeKept = has == m_sizeFrom;
    const bool stayed = cornerOf(content) == m_from;
    const bool asAsked = placedAsAsked(content, sides);
    // A size or a place the fit did not ask for is someone else's.
    if ((!sizeTaken && !sizeKept) || (!asAsked && !stayed)) return stop();
    // Moved within the frame's sides of the place asked and sized as
    // asked: the window manager's answer, which only needs the difference.
    if (sizeTaken && asAsked && !stayed) return ask(content, sides);
    // No answer yet: the window manager may still be at it.
    if (m_looks < kLooksForAnAnswer) return Step{};
    // It dropped what it did not take.
    return ask(content, sides);
}

} // namespace platform
