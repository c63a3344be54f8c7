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

platform::Region* makeRect(int x, int y, int w, int h) {
    return new platform::Region(cut(x), cut(y), cut(int64_t{x} + w), cut(int64_t{y} + h));
}

} // namespace

Region::~Region() { delete m_handle; }

void Region::addRect(RectangleNM* r) {
    if (r)
        addRect(r->x, r->y, r->width, r->height);
}

void Region::addRect(int x, int y, int w, int h) {
    platform::Region* added = makeRect(x, y, w, h);
    if (!m_handle) {
        m_handle = added;
        return;
    }
    m_handle->unite(*added);
    delete added;
}

void Region::addRegion(Region& other) {
    if (!other.m_handle)
        return;
    if (!m_handle)
        m_handle = new platform::Region;
    m_handle->unite(*other.m_handle);
}

void Region::intersectRect(int x, int y, int w, int h) {
    if (!m_handle)
        return;
    if (w > 0 && h > 0)
        m_handle->intersectRect(cut(x), cut(y), cut(int64_t{x} + w), cut(int64_t{y} + h));
    else
        reset();
}

void Region::reset() {
    delete m_handle;
    m_handle = nullptr;
}

void Region::move(int dx, int dy) {
    if (m_handle)
        m_handle->offset(cut(dx), cut(dy));
}

bool Region::inRegion(const RectangleNM& r) {
    if (r.width <= 0 || r.height <= 0 || !m_handle)
        return false;
    return m_handle->intersectsRect(cut(r.x), cut(r.y), cut(int64_t{r.x} + r.width),
                                    cut(int64_t{r.y} + r.height));
}

bool Region::isEmpty() const { return !m_handle || m_handle->isEmpty(); }

bool Region::typeof(const char* name) const {
    return strcmpi(name, "Region") == 0 || Object::typeof(name);
}

} // namespace util
