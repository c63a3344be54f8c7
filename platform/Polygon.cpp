// SPDX-License-Identifier: MIT
#include "platform/Polygon.h"

#include <algorithm>

namespace platform {

void Polygon::add(int32_t x, int32_t y) {
    const Vertex v{x, y};
    if (m_vertices.empty() || !(m_vertices.back() == v)) m_vertices.push_back(v);
}

void Polygon::offset(int32_t dx, int32_t dy) {
    // Wrapping arithmetic: a polygon moved out of range and back again
    // comes home unchanged, instead of hitting undefined overflow.
    for (Vertex& v : m_vertices) {
        v.x = static_cast<int32_t>(static_cast<uint32_t>(v.x) + static_cast<uint32_t>(dx));
        v.y = static_cast<int32_t>(static_cast<uint32_t>(v.y) + static_cast<uint32_t>(dy));
    }
}

Box Polygon::bounds() const {
    if (m_vertices.empty()) return Box{0, 0, 0, 0};
    Box b{m_vertices[0].x, m_vertices[0].y, m_vertices[0].x, m_vertices[0].y};
    for (const Vertex& v : m_vertices) {
        b.left = std::min(b.left, v.x);
        b.top = std::min(b.top, v.y);
        b.right = std::max(b.right, v.x);
        b.bottom = std::max(b.bottom, v.y);
    }
    return b;
}

} // namespace platform
