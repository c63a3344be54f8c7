// SPDX-License-Identifier: MIT
#include "util/Region.h"

#include "platform/Region.h"
#include "platform/Shims.h"
#include "util/RectangleNM.h"

#include <cstdint>

namespace util {

namespace {

// The platform's region coordinates are 16-bit; wider values and sums wrap.
int16_t cut(int64_t v) { return static_cast<int16_t>(v); }

// Enough to make one union far cheaper than as many single ones, few enough
// that a region never read (a hidden container's) stays small.
constexpr size_t kMaxPending = 256;

} // namespace

Region::~Region() { delete m_handle; }

void Region::addRect(RectangleNM* r) {
    if (r)
        addRect(r->x, r->y, r->width, r->height);
}

void Region::addRect(int x, int y, int w, int h) {
    m_pending.push_back(platform::Box{cut(x), cut(y), cut(int64_t{x} + w), cut(int64_t{y} + h)});
    if (m_pending.size() >= kMaxPending) flush();
}

void Region::flush() {
    if (m_pending.empty()) return;
    const int n = static_cast<int>(m_pending.size());
    if (!m_handle)
        m_handle = new platform::Region(m_pending.data(), n);
    else
        m_handle->uniteRects(m_pending.data(), n);
    m_pending.clear();
}

platform::Region* Region::getHandle() {
    flush();
    return m_handle;
}

void Region::addRegion(Region& other) {
    if (&other == this) return;
    other.flush();
    if (!other.m_handle)
        return;
    flush();
    if (!m_handle)
        m_handle = new platform::Region;
    m_handle->unite(*other.m_handle);
}

void Region::intersectRect(int x, int y, int w, int h) {
    flush();
    if (!m_handle)
        return;
    if (w > 0 && h > 0)
        m_handle->intersectRect(cut(x), cut(y), cut(int64_t{x} + w), cut(int64_t{y} + h));
    else
        reset();
}

void Region::reset() {
    m_pending.clear();
    delete m_handle;
    m_handle = nullptr;
}

void Region::move(int dx, int dy) {
    flush();
    if (m_handle)
        m_handle->offset(cut(dx), cut(dy));
}

bool Region::inRegion(const RectangleNM& r) {
    if (r.width <= 0 || r.height <= 0) return false;
    flush();
    if (!m_handle) return false;
    return m_handle->intersectsRect(cut(r.x), cut(r.y), cut(int64_t{r.x} + r.width),
                                    cut(int64_t{r.y} + r.height));
}

bool Region::isEmpty() const {
    for (const platform::Box& b : m_pending)
        if (b.right > b.left && b.bottom > b.top) return false;
    return !m_handle || m_handle->isEmpty();
}

bool Region::typeof(const char* name) const {
    return strcmpi(name, "Region") == 0 || Object::typeof(name);
}

} // namespace util
