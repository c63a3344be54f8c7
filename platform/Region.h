// SPDX-License-Identifier: MIT
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <type_traits>
#include <vector>

namespace platform {

// One rectangle of an area; right and bottom are exclusive.
struct Box {
    int32_t left;
    int32_t top;
    int32_t right;
    int32_t bottom;
};

// An area of the pixel plane made of rectangles, the platform's stand-in for
// a clip or update region. Used by one thread at a time, reads included: an
// area walked or tested many times over without changing (a canvas's clip,
// drawn through by hundreds of sprites a frame) builds itself a lookup on
// the way, which any change drops. Copies share the lookup until they
// change: a frame's dirty area is copied into each drawing context's clip,
// and each would otherwise build the same lookup again. The shared part is
// built once, whichever copy's thread comes first.
class Region {
public:
    // The empty area.
    Region();
    // The rectangle; empty when right <= left or bottom <= top.
    Region(int32_t left, int32_t top, int32_t right, int32_t bottom);
    // The union of count rectangles, which may overlap; empty ones add
    // nothing.
    Region(const Box* rects, int count);
    Region(const Region& other);
    Region& operator=(const Region& other);
    ~Region();

    bool isEmpty() const;
    void unite(const Region& other);
    // Adds count rectangles at once, far cheaper than one unite each.
    void uniteRects(const Box* rects, int count);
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
    // All of them at once, valid until the area next changes.
    const Box* rects(int& count) const;
    // The area as disjoint columns: runs of the rectangles above of the
    // same left and right edges joined top to bottom, since the bands cut
    // every rectangle that shares rows with another into several. In no
    // particular order.
    void columns(std::vector<Box>& out) const;
    // The first rectangle (in walking order) whose bottom lies below y, or
    // rectCount(): the walk over the rectangles meeting a band of rows
    // starts there and ends at the first rectangle whose top is at or below
    // the band's bottom, since bands are sorted and never overlap.
    int firstRectBelow(int32_t y) const;
    // Calls visit(const Box&) with the part of the area inside box, as
    // disjoint rectangles in no particular order. Parts that the bands of
    // the area cut apart are joined where they line up, so a picture drawn
    // through a clip of many parts is drawn in as few pieces as its own
    // rows allow.
    template <class Visit> void forEachRectIn(const Box& box, Visit&& visit) const {
        using Visitor = std::remove_reference_t<Visit>;
        walkIn(
            box, [](void* v, const Box& b) { (*static_cast<Visitor*>(v))(b); },
            const_cast<void*>(static_cast<const void*>(&visit)));
    }

private:
    struct Lookup;
    // What copies of one area share: its lookup once built, and how often
    // the copies have asked about the area meanwhile.
    struct Shared {
        std::atomic<const Lookup*> lookup{nullptr};
        std::atomic<int> asked{0};
        ~Shared();
    };
    void walkIn(const Box& box, void (*visit)(void*, const Box&), void* context) const;
    // The lookup, once the area has been asked about often enough since it
    // last changed; null before.
    const Lookup* lookup() const;
    // What copies share, made on first use.
    const std::shared_ptr<Shared>& shared() const;
    // Every change of the area goes through here.
    void changed();
    // Whether the rectangle holds the whole area, so that cutting the area
    // to it changes nothing.
    bool within(int32_t left, int32_t top, int32_t right, int32_t bottom) const;

    // Room for the library's region record, kept inline so that a region
    // costs one allocation at most (sizes are checked where it is used).
    alignas(void*) unsigned char m_storage[24];
    mutable std::shared_ptr<Shared> m_shared;
    // The shared lookup once this copy has found it, held by m_shared.
    mutable const Lookup* m_lookup = nullptr;
    // The walk's mark of each column of the lookup already visited (a
    // column spans several cells), this copy's own.
    mutable std::vector<uint32_t> m_visited;
    mutable uint32_t m_walk = 0;
};

} // namespace platform
