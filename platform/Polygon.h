// SPDX-License-Identifier: MIT
#pragma once

#include "platform/Region.h"

#include <cstdint>
#include <vector>

namespace platform {

// One corner of a polygon.
struct Vertex {
    int32_t x;
    int32_t y;

    bool operator==(const Vertex&) const = default;
};

// A closed outline as a chain of corners; the last corner joins the first
// when the polygon is filled. Recorded by a port (Port::openPolygon) or
// built directly. A plain value, copied freely.
class Polygon {
public:
    const std::vector<Vertex>& vertices() const { return m_vertices; }
    bool isEmpty() const { return m_vertices.empty(); }
    // Appends a corner; one equal to the last corner adds nothing, since a
    // zero-length edge changes neither the fill nor the frame.
    void add(int32_t x, int32_t y);
    void clear() { m_vertices.clear(); }
    // Moves every corner.
    void offset(int32_t dx, int32_t dy);
    // (least x, least y, greatest x, greatest y) of the corners: a fill
    // never leaves this box, while a frame's one-pixel pen reaches one
    // pixel further right and down. All zeros when empty.
    Box bounds() const;

private:
    std::vector<Vertex> m_vertices;
};

} // namespace platform
