// SPDX-License-Identifier: MIT
#include "util/Region.h"

#include "platform/Region.h"
#include "platform/Shims.h"
#include "util/RectangleNM.h"

#include <algorithm>
#include <array>
#include <bit>
#include <climits>
#include <cstdint>
#include <vector>

namespace util {

namespace {

// The platform's region coordinates are 16-bit; wider values and sums wrap.
int16_t cut(int64_t v) { return static_cast<int16_t>(v); }

// Enough for every sprite of a scene to mark its area each frame, few
// enough that a region never read (a hidden container's) stays small.
constexpr size_t kMaxPending = 4096;
// Below this many collected rectangles holdsAtLeast joins them and counts
// exactly: the union is cheap.
constexpr size_t kCountCoarselyFrom = 64;
// The coarse count's grid: cells of 4 pixels or more, at most 256 a side.
constexpr int kMinCellShift = 2;
constexpr int kMaxCellsASide = 256;

bool contains(const platform::Box& outer, const platform::Box& inner) {
    return inner.left >= outer.left && inner.top >= outer.top && inner.right <= outer.right &&
           inner.bottom <= outer.bottom;
}

int64_t areaOf(const platform::Region& region) {
    int n = 0;
    const platform::Box* boxes = region.rects(n);
    int64_t sum = 0;
    for (int i = 0; i < n; ++i)
        sum +=
            (int64_t{boxes[i].right} - boxes[i].left) * (int64_t{boxes[i].bottom} - boxes[i].top);
    return sum;
}

} // namespace

Region::~Region() { delete m_handle; }

void Region::addRect(RectangleNM* r) {
    if (r)
        addRect(r->x, r->y, r->width, r->height);
}

void Region::addRect(int x, int y, int w, int h) {
    addBox(platform::Box{cut(x), cut(y), cut(int64_t{x} + w), cut(int64_t{y} + h)});
}

void Region::addBox(const platform::Box& box) {
    if (!m_handle && m_pending.empty()) {
        m_handle = new platform::Region(box.left, box.top, box.right, box.bottom);
        return;
    }
    if (m_handle && m_handle->rectCount() == 1 && contains(m_handle->bounds(), box)) return;
    m_pending.push_back(box);
    if (box.right > box.left && box.bottom > box.top)
        m_pendingArea += (int64_t{box.right} - box.left) * (int64_t{box.bottom} - box.top);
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
    m_pendingArea = 0;
}

platform::Region* Region::getHandle() {
    flush();
    return m_handle;
}

void Region::addRegion(Region& other) {
    if (&other == this) return;
    // Rectangles still collected there are collected here as they are: a
    // container hands its children's areas on to its holder every frame,
    // and they are joined once, where they are read.
    // (The first rectangle of an area is its handle at once.)
    if (!other.m_handle || other.m_handle->rectCount() <= 1) {
        if (other.m_handle) addBox(other.m_handle->bounds());
        for (const platform::Box& b : other.m_pending)
            addBox(b);
        return;
    }
    other.flush();
    if (!other.m_handle)
        return;
    flush();
    if (!m_handle)
        m_handle = new platform::Region;
    m_handle->unite(*other.m_handle);
}

void Region::intersectRect(int x, int y, int w, int h) {
    if (w > 0 && h > 0 && (m_handle || !m_pending.empty())) {
        // Nothing outside the rectangle: nothing to cut, and the rectangles
        // collected stay collected.
        const platform::Box cutTo{cut(x), cut(y), cut(int64_t{x} + w), cut(int64_t{y} + h)};
        bool inside = !m_handle || m_handle->isEmpty() || contains(cutTo, m_handle->bounds());
        for (size_t i = 0; inside && i < m_pending.size(); ++i) {
            const platform::Box& b = m_pending[i];
            inside = b.right <= b.left || b.bottom <= b.top || contains(cutTo, b);
        }
        if (inside) return;
    }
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
    m_pendingArea = 0;
    delete m_handle;
    m_handle = nullptr;
}

void Region::move(int dx, int dy) {
    const int32_t x = cut(dx);
    const int32_t y = cut(dy);
    if (x == 0 && y == 0) return;
    // Rectangles collected move as they are, to be joined later: edges cut
    // to 16 bits and offsets of 16 bits add up without overflow, as the
    // joined area's would.
    for (platform::Box& b : m_pending)
        b = platform::Box{b.left + x, b.top + y, b.right + x, b.bottom + y};
    if (m_handle) m_handle->offset(x, y);
}

bool Region::inRegion(const RectangleNM& r) {
    if (r.width <= 0 || r.height <= 0) return false;
    flush();
    if (!m_handle) return false;
    return m_handle->intersectsRect(cut(r.x), cut(r.y), cut(int64_t{r.x} + r.width),
                                    cut(int64_t{r.y} + r.height));
}

bool Region::holdsAtLeast(int64_t pixels) {
    if (pixels <= 0) return true;
    if (m_pending.size() < kCountCoarselyFrom) {
        flush();
        return m_handle && areaOf(*m_handle) >= pixels;
    }
    // The area is at most what its parts add up to, which answers most
    // frames of a canvas (a few sprites moving) at once.
    if ((m_handle ? areaOf(*m_handle) : 0) + m_pendingArea < pixels) return false;
    // Cells wholly inside one rectangle of the area or of those collected
    // are inside the area; their count is the answer's coarse part.
    int n = 0;
    const platform::Box* joined = m_handle ? m_handle->rects(n) : nullptr;
    auto forEachPart = [&](auto&& visit) {
        for (int i = 0; i < n; ++i)
            visit(joined[i]);
        for (const platform::Box& b : m_pending)
            if (b.right > b.left && b.bottom > b.top) visit(b);
    };
    platform::Box bounds{INT32_MAX, INT32_MAX, INT32_MIN, INT32_MIN};
    forEachPart([&](const platform::Box& b) {
        bounds = platform::Box{std::min(bounds.left, b.left), std::min(bounds.top, b.top),
                               std::max(bounds.right, b.right), std::max(bounds.bottom, b.bottom)};
    });
    if (bounds.right <= bounds.left) return false;
    const int64_t width = int64_t{bounds.right} - bounds.left;
    const int64_t height = int64_t{bounds.bottom} - bounds.top;
    int shift = kMinCellShift;
    while (((width - 1) >> shift) + 1 > kMaxCellsASide ||
           ((height - 1) >> shift) + 1 > kMaxCellsASide)
        ++shift;
    constexpr int kWords = kMaxCellsASide / 64;
    std::vector<std::array<uint64_t, kWords>> rows(
        static_cast<size_t>(((height - 1) >> shift) + 1));
    const int64_t cell = int64_t{1} << shift;
    // Counted as they are marked, so that the count stops once it is
    // enough: an area about to go whole is usually far over.
    const int64_t enough = (pixels + cell * cell - 1) / (cell * cell);
    int64_t cells = 0;
    bool reached = false;
    forEachPart([&](const platform::Box& b) {
        if (reached) return;
        // From the first cell whose left edge is inside to the last whose
        // right edge is, and the same for rows.
        const int64_t c0 = (int64_t{b.left} - bounds.left + cell - 1) >> shift;
        const int64_t c1 = ((int64_t{b.right} - bounds.left) >> shift) - 1;
        const int64_t r0 = (int64_t{b.top} - bounds.top + cell - 1) >> shift;
        const int64_t r1 = ((int64_t{b.bottom} - bounds.top) >> shift) - 1;
        if (c0 > c1 || r0 > r1) return;
        for (int w = static_cast<int>(c0 >> 6); w <= static_cast<int>(c1 >> 6); ++w) {
            const int64_t lo = std::max<int64_t>(c0 - 64 * w, 0);
            const int64_t hi = std::min<int64_t>(c1 - 64 * w, 63);
            const uint64_t bits = (~uint64_t{0} >> (63 - hi)) & (~uint64_t{0} << lo);
            for (int64_t r = r0; r <= r1; ++r) {
                uint64_t& word = rows[static_cast<size_t>(r)][static_cast<size_t>(w)];
                cells += std::popcount(bits & ~word);
                word |= bits;
            }
        }
        reached = cells >= enough;
    });
    return reached;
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
