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
static_assert(kMaxCellsASide <= 64 * 4, "a row of cells is four words");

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
        m_count.valid = false;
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
    m_count.valid = false;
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
    m_count.valid = false;
    m_pending.clear();
    m_pendingArea = 0;
    delete m_handle;
    m_handle = nullptr;
}

void Region::move(int dx, int dy) {
    const int32_t x = cut(dx);
    const int32_t y = cut(dy);
    if (x == 0 && y == 0) return;
    m_count.valid = false;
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
    // The area is at most what its parts add up to, which answers most
    // frames of a canvas (a few sprites moving) at once.
    if ((m_handle ? areaOf(*m_handle) : 0) + m_pendingArea < pixels) return false;
    if (m_pending.size() < kCountCoarselyFrom) {
        flush();
        return m_handle && areaOf(*m_handle) >= pixels;
    }
    // Cells wholly inside one rectangle of the area or of those collected
    // are inside the area; their count is the answer's coarse part. The
    // cells stay marked while rectangles are only added, so that a canvas
    // may ask again and again as its layers report and each rectangle is
    // marked once.
    Count& count = m_count;
    if (!count.valid) {
        int n = 0;
        const platform::Box* joined = m_handle ? m_handle->rects(n) : nullptr;
        platform::Box bounds{INT32_MAX, INT32_MAX, INT32_MIN, INT32_MIN};
        auto widen = [&](const platform::Box& b) {
            if (b.right <= b.left || b.bottom <= b.top) return;
            bounds =
                platform::Box{std::min(bounds.left, b.left), std::min(bounds.top, b.top),
                              std::max(bounds.right, b.right), std::max(bounds.bottom, b.bottom)};
        };
        for (int i = 0; i < n; ++i)
            widen(joined[i]);
        for (const platform::Box& b : m_pending)
            widen(b);
        if (bounds.right <= bounds.left) return false;
        const int64_t width = int64_t{bounds.right} - bounds.left;
        const int64_t height = int64_t{bounds.bottom} - bounds.top;
        int shift = kMinCellShift;
        while (((width - 1) >> shift) + 1 > kMaxCellsASide ||
               ((height - 1) >> shift) + 1 > kMaxCellsASide)
            ++shift;
        count.bounds = bounds;
        count.shift = shift;
        count.rows.assign(static_cast<size_t>(((height - 1) >> shift) + 1), {});
        count.cells = 0;
        count.marked = 0;
        count.valid = true;
        for (int i = 0; i < n; ++i)
            mark(joined[i]);
    }
    const int64_t cell = int64_t{1} << count.shift;
    // Counted as they are marked, so that the count stops once it is
    // enough: an area about to go whole is usually far over.
    const int64_t enough = (pixels + cell * cell - 1) / (cell * cell);
    while (count.cells < enough && count.marked < m_pending.size())
        mark(m_pending[count.marked++]);
    return count.cells >= enough;
}

void Region::mark(const platform::Box& box) {
    Count& count = m_count;
    // Rectangles collected after the cells were laid out may reach beyond
    // them; their part inside still counts.
    const platform::Box b{
        std::max(box.left, count.bounds.left), std::max(box.top, count.bounds.top),
        std::min(box.right, count.bounds.right), std::min(box.bottom, count.bounds.bottom)};
    if (b.right <= b.left || b.bottom <= b.top) return;
    const int shift = count.shift;
    const int64_t cell = int64_t{1} << shift;
    // From the first cell whose left edge is inside to the last whose right
    // edge is, and the same for rows.
    const int64_t c0 = (int64_t{b.left} - count.bounds.left + cell - 1) >> shift;
    const int64_t c1 = ((int64_t{b.right} - count.bounds.left) >> shift) - 1;
    const int64_t r0 = (int64_t{b.top} - count.bounds.top + cell - 1) >> shift;
    const int64_t r1 = ((int64_t{b.bottom} - count.bounds.top) >> shift) - 1;
    if (c0 > c1 || r0 > r1) return;
    for (int w = static_cast<int>(c0 >> 6); w <= static_cast<int>(c1 >> 6); ++w) {
        const int64_t lo = std::max<int64_t>(c0 - 64 * w, 0);
        const int64_t hi = std::min<int64_t>(c1 - 64 * w, 63);
        const uint64_t bits = (~uint64_t{0} >> (63 - hi)) & (~uint64_t{0} << lo);
        for (int64_t r = r0; r <= r1; ++r) {
            uint64_t& word = count.rows[static_cast<size_t>(r)][static_cast<size_t>(w)];
            // Most cells of a crowded table are marked already.
            if (const uint64_t fresh = bits & ~word) {
                count.cells += std::popcount(fresh);
                word |= fresh;
            }
        }
    }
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
