// SPDX-License-Identifier: MIT
#pragma once

#include "lang/Object.h"
#include "platform/Region.h"

#include <array>
#include <cstdint>
#include <vector>

namespace util {

class RectangleNM;

// An area built from rectangles, such as the canvas's dirty area. The
// handle is null for the empty area; the region owns it.
//
// The platform's region coordinates are 16-bit: the edges of a rectangle
// and the offsets of a move are cut to 16 bits, as stored layouts expect,
// while rectangles themselves keep 32-bit values.
//
// Rectangles added are collected and joined to the area in one union when
// it is next read (or when very many have gathered): a canvas's dirty area
// takes a rectangle from every moving sprite each frame, and one union each
// would cost the area's size every time. A rectangle inside an area that is
// one rectangle (a whole canvas marked for repainting) adds nothing and is
// dropped at once.
//
// Not locked: a shared region is guarded by its owner's monitor, reads
// included, since a read may join the collected rectangles.
class Region : public lang::Object {
public:
    Region() = default;
    // Takes over h.
    explicit Region(platform::Region* h) : m_handle(h) {}
    ~Region() override;
    Region(const Region&) = delete;
    Region& operator=(const Region&) = delete;

    virtual void addRect(RectangleNM* r);
    virtual void addRect(int x, int y, int w, int h);
    virtual void move(int dx, int dy);
    virtual void reset();
    // Whether r shares a pixel with the area; false for an empty r.
    virtual bool inRegion(const RectangleNM& r);
    virtual platform::Region* getHandle();

    bool isEmpty() const;
    void addRegion(Region& other);
    // Keeps only the part inside the rectangle; an empty rectangle empties
    // the region and drops its handle.
    void intersectRect(int x, int y, int w, int h);
    // Whether the area holds at least this many pixels. While many
    // rectangles are still collected the answer comes from a coarse count
    // that joins nothing, so a false answer may come for an area nearly that
    // large; a true one is always right. Lets a canvas give up a huge dirty
    // area for a whole repaint without paying for its union first.
    bool holdsAtLeast(int64_t pixels);

    bool typeof(const char* name) const override;

private:
    // Joins the collected rectangles to the area.
    void flush();
    // Adds a rectangle already cut to 16 bits.
    void addBox(const platform::Box& box);
    // Marks the cells of holdsAtLeast's coarse count wholly inside box.
    void mark(const platform::Box& box);

    // The coarse count of holdsAtLeast: a grid over the area's bounds as
    // they were when it was laid out, each row of cells as bits, and how
    // many of the collected rectangles have been marked. Valid while
    // rectangles are only added.
    struct Count {
        bool valid = false;
        platform::Box bounds{0, 0, 0, 0};
        int shift = 0;
        std::vector<std::array<uint64_t, 4>> rows;
        int64_t cells = 0;
        size_t marked = 0;
    };

    platform::Region* m_handle = nullptr;
    // Cut to 16 bits as added; empty ones are kept too, since any addition
    // makes a handle, as callers of getHandle expect.
    std::vector<platform::Box> m_pending;
    // What the non-empty rectangles collected add up to, overlaps counted
    // twice.
    int64_t m_pendingArea = 0;
    Count m_count;
};

} // namespace util
