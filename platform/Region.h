// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>

namespace platform {

// One rectangle of an area; right and bottom are exclusive.
struct Box {
    int32_t left;
    int32_t top;
    int32_t right;
    int32_t bottom;
};

// An area of the pixel plane made of rectangles, the platform's stand-in for
// a clip or update region. Used by one thread at a time.
class Region {
public:
    // The empty area.
    Region();
    // The rectangle; empty when right <= left or bottom <= top.
    Region(int32_t left, int32_t top, int32_t right, int32_t bottom);
    Region(const Region& other);
    Region& operator=(const Region& other);
    ~Region();

    bool isEmpty() const;
    void unite(const Region& other);
    void intersect(const Region& other);
    void intersectRect(int32_t left, int32_t top, int32_t right, int32_t bottom);
    void subtract(const Region& other);
    void offset(int32_t dx, int32_t dy);
    // Whether the rectangle and the area share at least one pixel.
    bool intersectsRect(int32_t left, int32_t top, int32_t right, int32_t bottom) const;
    bool containsPoint(int32_t x, int32_t y) const;
    // The bounding box; all zeros for the empty area.
    Box bounds() const;

    // The area as disjoint rectangles in bands from the top, each band from
    // the left.
    int rectCount() const;
    Box rectAt(int i) const;

private:
    // Room for the library's region record, kept inline so that a region
    // costs one allocation at most (sizes are checked where it is used).
    alignas(void*) unsigned char m_storage[24];
};

} // namespace platform
