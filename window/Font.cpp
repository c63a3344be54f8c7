// SPDX-License-Identifier: MIT
#include "window/Font.h"

#include "lang/Lock.h"
#include "platform/FontFace.h"
#include "platform/Port.h"
#include "platform/Shims.h"
#include "platform/Text.h"
#include "window/FontMetrics.h"

namespace window {

// The members are initialised in declaration order and m_face is declared last, so find() gets the
// masked style and the narrowed size. For example, a style of 9 is stored and looked up as 1.
Font::Font(const char* name, int style, int size, int, int, int)
    : m_family(static_cast<int16_t>(platform::FontFace::familyNumber(name ? name : ""))),
      m_style(static_cast<int16_t>(style & (kBold | kItalic | kUnderline))),
      m_size(static_cast<int16_t>(size)),
      m_face(&platform::FontFace::find(name ? name : "", m_style, m_size)) {}

Font::~Font() {
    // The font holds the reference that new gave the metrics, and this releases it. The acquire
    // load pairs with the release store in getFontMetrics().
    if (FontMetrics* metrics = m_metrics.load(std::memory_order_acquire))
        metrics->release();
}

void Font::apply() const {
    if (platform::Port* port = platform::Port::current())
        platform::setPortFace(*port, m_face);
}

FontMetrics* Font::getFontMetrics() {
    // The first load skips the monitor once the metrics exist.
    FontMetrics* metrics = m_metrics.load(std::memory_order_acquire);
    if (!metrics) {
        lang::Lock lock(*this, lang::Lock::NoRef);
        // The metrics are checked again under the monitor, so two threads that both saw null still
        // make only one.
        metrics = m_metrics.load(std::memory_order_relaxed);
        if (!metrics) {
            metrics = new FontMetrics(this);
            m_metrics.store(metrics, std::memory_order_release);
        }
    }
    // The font keeps the first reference, and every caller gets one more of its own.
    metrics->addRef();
    return metrics;
}

bool Font::typeof(const char* name) const {
    return strcmpi(name, "Font") == 0 || Object::typeof(name);
}

} // namespace window
