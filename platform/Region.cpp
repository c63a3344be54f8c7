// SPDX-License-Identifier: MIT
#include "platform/Region.h"

#include <pixman.h>

#include <new>

namespace platform {

namespace {

static_assert(sizeof(pixman_region32_t) <= 24, "region storage too small");
static_assert(alignof(pixman_region32_t) <= alignof(void*), "region storage misaligned");

pixman_region32_t* raw(unsigned char* storage) {
    return std::launder(reinterpret_cast<pixman_region32_t*>(storage));
}

const pixman_region32_t* raw(const unsigned char* storage) {
    return std::launder(reinterpret_cast<const pixman_region32_t*>(storage));
}

Box toBox(const pixman_box32_t& b) { return Box{b.x1, b.y1, b.x2, b.y2}; }

} // namespace

Region::Region() { pixman_region32_init(new (m_storage) pixman_region32_t); }

Region::Region(int32_t left, int32_t top, int32_t right, int32_t bottom) {
    auto* r = new (m_storage) pixman_region32_t;
    if (right <= left || bottom <= top)
        pixman_region32_init(r);
    else
        pixman_region32_init_rect(r, left, top,
                                  static_cast<uint32_t>(right) - static_cast<uint32_t>(left),
                                  static_cast<uint32_t>(bottom) - static_cast<uint32_t>(top));
}

Region::Region(const Region& other) {
    auto* r = new (m_storage) pixman_region32_t;
    pixman_region32_init(r);
    pixman_region32_copy(r, raw(other.m_storage));
}

Region& Region::operator=(const Region& other) {
    if (&other != this)
        pixman_region32_copy(raw(m_storage), raw(other.m_storage));
    return *this;
}

Region::~Region() { pixman_region32_fini(raw(m_storage)); }

bool Region::isEmpty() const { return !pixman_region32_not_empty(raw(m_storage)); }

void Region::unite(const Region& other) {
    pixman_region32_union(raw(m_storage), raw(m_storage), raw(other.m_storage));
}

void Region::intersect(const Region& other) {
    pixman_region32_intersect(raw(m_storage), raw(m_storage), raw(other.m_storage));
}

void Region::intersectRect(int32_t left, int32_t top, int32_t right, int32_t bottom) {
    intersect(Region(left, top, right, bottom));
}

void Region::subtract(const Region& other) {
    pixman_region32_subtract(raw(m_storage), raw(m_storage), raw(other.m_storage));
}

void Region::offset(int32_t dx, int32_t dy) { pixman_region32_translate(raw(m_storage), dx, dy); }

bool Region::intersectsRect(int32_t left, int32_t top, int32_t right, int32_t bottom) const {
    if (right <= left || bottom <= top)
        return false;
    pixman_box32_t box{left, top, right, bottom};
    return pixman_region32_contains_rectangle(raw(m_storage), &box) != PIXMAN_REGION_OUT;
}

bool Region::containsPoint(int32_t x, int32_t y) const {
    return pixman_region32_contains_point(raw(m_storage), x, y, nullptr);
}

Box Region::bounds() const {
    if (isEmpty())
        return Box{0, 0, 0, 0};
    return toBox(*pixman_region32_extents(raw(m_storage)));
}

int Region::rectCount() const { return pixman_region32_n_rects(raw(m_storage)); }

Box Region::rectAt(int i) const {
    int n = 0;
    const pixman_box32_t* boxes = pixman_region32_rectangles(raw(m_storage), &n);
    if (i < 0 || i >= n)
        return Box{0, 0, 0, 0};
    return toBox(boxes[i]);
}

} // namespace platform
