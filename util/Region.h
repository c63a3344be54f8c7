// SPDX-License-Identifier: MIT
#pragma once

#include "lang/Object.h"

namespace platform {
class Region;
}

namespace util {

class RectangleNM;

// An area built from rectangles, such as the canvas's dirty area. The
// handle is null for the empty area; the region owns it.
//
// The platform's region coordinates are 16-bit: the edges of a rectangle
// and the offsets of a move are cut to 16 bits, as stored layouts expect,
// while rectangles themselves keep 32-bit values.
//
// Not locked: a shared region is guarded by its owner's monitor.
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
    virtual platform::Region* getHandle() { return m_handle; }

    bool isEmpty() const;
    void addRegion(Region& other);
    // Keeps only the part inside the rectangle; an empty rectangle empties
    // the region and drops its handle.
    void intersectRect(int x, int y, int w, int h);

    bool typeof(const char* name) const override;

private:
    platform::Region* m_handle = nullptr;
};

} // namespace util
