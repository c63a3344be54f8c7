// SPDX-License-Identifier: MIT
#include "platform/Region.h"

#include <pixman.h>

#include <algorithm>
#include <cstddef>
#include <new>
#include <vector>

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

// rects hands out the library's boxes as they are.
static_assert(sizeof(Box) == sizeof(pixman_box32_t));
static_assert(offsetof(Box, left) == offsetof(pixman_box32_t, x1));
static_assert(offsetof(Box, top) == offsetof(pixman_box32_t, y1));
static_assert(offsetof(Box, right) == offsetof(pixman_box32_t, x2));
static_assert(offsetof(Box, bottom) == offsetof(pixman_box32_t, y2));

void initRect(pixman_region32_t* r, int32_t left, int32_t top, int32_t right, int32_t bottom) {
    if (right <= left || bottom <= top)
        pixman_region32_init(r);
    else
        pixman_region32_init_rect(r, left, top,
                                  static_cast<uint32_t>(right) - static_cast<uint32_t>(left),
                                  static_cast<uint32_t>(bottom) - static_cast<uint32_t>(top));
}

const pixman_box32_t* asBoxes(const Box* rects) {
    return reinterpret_cast<const pixman_box32_t*>(rects);
}

// An area builds its lookup once it has been walked or tested this often
// since it last changed, and only when it has this many rectangles; smaller
// areas are walked band by band.
constexpr int kAskedBeforeLookup = 2;
constexpr int kRectsForLookup = 16;
// The lookup's grid: at most this many cells a side, none smaller than 16
// pixels, so that a sprite spans only a few.
constexpr int kMaxCellsASide = 64;
constexpr int kMinCellShift = 4;

} // namespace

// The area as disjoint columns, each a run of band rectangles of the same
// left and right edges joined top to bottom (the bands cut every rectangle
// of a canvas's dirty area into several), and a grid of cells over the
// bounds listing the columns that reach into each cell.
struct Region::Lookup {
    std::vector<Box> columns;
    Box extents{0, 0, 0, 0};
    int shift = 0;
    int cellColumns = 0;
    int cellRows = 0;
    // Cell c lists cellItems[cellStart[c]] up to cellItems[cellStart[c + 1]].
    std::vector<int> cellStart;
    std::vector<int> cellItems;
    // Each row of cells as bits, a bit set for a cell that some column
    // reaches into: most rectangles tested lie wholly off the area, and
    // are told so by a word or two.
    std::vector<uint64_t> occupied;

    explicit Lookup(const Region& area);
    // The cells under [left, right) x [top, bottom), cut to the extents;
    // false when none. Asked for every sprite of a frame: inline.
    bool cells(int32_t left, int32_t top, int32_t right, int32_t bottom, int& c0, int& r0, int& c1,
               int& r1) const {
        const int32_t l = std::max(left, extents.left);
        const int32_t t = std::max(top, extents.top);
        const int32_t r = std::min(right, extents.right);
        const int32_t b = std::min(bottom, extents.bottom);
        if (l >= r || t >= b) return false;
        c0 = static_cast<int>((int64_t{l} - extents.left) >> shift);
        c1 = static_cast<int>((int64_t{r} - 1 - extents.left) >> shift);
        r0 = static_cast<int>((int64_t{t} - extents.top) >> shift);
        r1 = static_cast<int>((int64_t{b} - 1 - extents.top) >> shift);
        return true;
    }
};

Region::Lookup::Lookup(const Region& area) {
    area.columns(columns);
    extents = area.bounds();

    const int64_t width = int64_t{extents.right} - extents.left;
    const int64_t height = int64_t{extents.bottom} - extents.top;
    shift = kMinCellShift;
    while (((width - 1) >> shift) + 1 > kMaxCellsASide ||
           ((height - 1) >> shift) + 1 > kMaxCellsASide)
        ++shift;
    cellColumns = static_cast<int>(((width - 1) >> shift) + 1);
    cellRows = static_cast<int>(((height - 1) >> shift) + 1);
    const size_t cellCount = static_cast<size_t>(cellColumns) * static_cast<size_t>(cellRows);
    cellStart.assign(cellCount + 1, 0);
    auto forCells = [&](const Box& c, auto&& f) {
        const int cl = static_cast<int>((int64_t{c.left} - extents.left) >> shift);
        const int cr = static_cast<int>((int64_t{c.right} - 1 - extents.left) >> shift);
        const int rt = static_cast<int>((int64_t{c.top} - extents.top) >> shift);
        const int rb = static_cast<int>((int64_t{c.bottom} - 1 - extents.top) >> shift);
        for (int row = rt; row <= rb; ++row)
            for (int col = cl; col <= cr; ++col)
                f(static_cast<size_t>(row) * static_cast<size_t>(cellColumns) +
                  static_cast<size_t>(col));
    };
    for (const Box& c : columns)
        forCells(c, [&](size_t cell) { ++cellStart[cell + 1]; });
    for (size_t c = 0; c < cellCount; ++c)
        cellStart[c + 1] += cellStart[c];
    cellItems.resize(static_cast<size_t>(cellStart[cellCount]));
    std::vector<int> fill(cellStart.begin(), cellStart.end() - 1);
    for (size_t k = 0; k < columns.size(); ++k)
        forCells(columns[k], [&](size_t cell) {
            cellItems[static_cast<size_t>(fill[cell]++)] = static_cast<int>(k);
        });
    static_assert(kMaxCellsASide <= 64, "a row of cells is one word");
    occupied.assign(static_cast<size_t>(cellRows), 0);
    for (int row = 0; row < cellRows; ++row)
        for (int col = 0; col < cellColumns; ++col) {
            const size_t cell = static_cast<size_t>(row) * static_cast<size_t>(cellColumns) +
                                static_cast<size_t>(col);
            if (cellStart[cell + 1] > cellStart[cell])
                occupied[static_cast<size_t>(row)] |= uint64_t{1} << col;
        }
}

Region::Region() {
    pixman_region32_init(new (m_storage) pixman_region32_t);
}

Region::Region(int32_t left, int32_t top, int32_t right, int32_t bottom) {
    initRect(new (m_storage) pixman_region32_t, left, top, right, bottom);
}

Region::Region(const Box* rects, int count) {
    if (rects && count == 1) {
        // The library takes a single rectangle as it comes and complains
        // about an inverted one.
        initRect(new (m_storage) pixman_region32_t, rects->left, rects->top, rects->right,
                 rects->bottom);
        return;
    }
    auto* r = new (m_storage) pixman_region32_t;
    if (!rects || count <= 0 || !pixman_region32_init_rects(r, asBoxes(rects), count))
        pixman_region32_init(r);
}

// Only areas large enough for a lookup share one; copies of small ones
// cost no allocation.
Region::Region(const Region& other) {
    auto* r = new (m_storage) pixman_region32_t;
    pixman_region32_init(r);
    pixman_region32_copy(r, raw(other.m_storage));
    if (other.rectCount() >= kRectsForLookup) {
        m_shared = other.shared();
        m_lookup = other.m_lookup;
    }
}

Region& Region::operator=(const Region& other) {
    if (&other != this) {
        pixman_region32_copy(raw(m_storage), raw(other.m_storage));
        changed();
        if (other.rectCount() >= kRectsForLookup) {
            m_shared = other.shared();
            m_lookup = other.m_lookup;
        }
    }
    return *this;
}

Region::Shared::~Shared() {
    delete lookup.load(std::memory_order_acquire);
}

const std::shared_ptr<Region::Shared>& Region::shared() const {
    if (!m_shared) m_shared = std::make_shared<Shared>();
    return m_shared;
}

void Region::changed() {
    m_shared.reset();
    m_lookup = nullptr;
}

const Region::Lookup* Region::lookup() const {
    if (m_lookup) return m_lookup;
    // A small area (a whole repaint is one rectangle) never has one.
    if (rectCount() < kRectsForLookup) return nullptr;
    Shared& s = *shared();
    if (const Lookup* l = s.lookup.load(std::memory_order_acquire)) return m_lookup = l;
    if (s.asked.fetch_add(1, std::memory_order_relaxed) + 1 < kAskedBeforeLookup) return nullptr;
    // Copies on two threads may both build it; the first one stays.
    auto made = std::make_unique<Lookup>(*this);
    const Lookup* expected = nullptr;
    if (s.lookup.compare_exchange_strong(expected, made.get(), std::memory_order_acq_rel))
        return m_lookup = made.release();
    return m_lookup = expected;
}

bool Region::within(int32_t left, int32_t top, int32_t right, int32_t bottom) const {
    if (right <= left || bottom <= top) return false;
    const pixman_box32_t* e = pixman_region32_extents(raw(m_storage));
    return e->x1 >= left && e->y1 >= top && e->x2 <= right && e->y2 <= bottom;
}

Region::~Region() { pixman_region32_fini(raw(m_storage)); }

bool Region::isEmpty() const { return !pixman_region32_not_empty(raw(m_storage)); }

void Region::unite(const Region& other) {
    pixman_region32_union(raw(m_storage), raw(m_storage), raw(other.m_storage));
    changed();
}

void Region::uniteRects(const Box* rects, int count) {
    if (!rects || count <= 0) return;
    if (isEmpty()) {
        *this = Region(rects, count);
        return;
    }
    unite(Region(rects, count));
}

void Region::intersect(const Region& other) {
    // Cut to a rectangle that holds it all, the area stays as it is, and
    // keeps its lookup: a drawing context's clip is cut to its bounds again
    // and again.
    if (other.rectCount() == 1) {
        const pixman_box32_t* b = pixman_region32_extents(raw(other.m_storage));
        if (within(b->x1, b->y1, b->x2, b->y2)) return;
    }
    pixman_region32_intersect(raw(m_storage), raw(m_storage), raw(other.m_storage));
    changed();
}

void Region::intersectRect(int32_t left, int32_t top, int32_t right, int32_t bottom) {
    if (within(left, top, right, bottom)) return;
    intersect(Region(left, top, right, bottom));
}

void Region::subtract(const Region& other) {
    pixman_region32_subtract(raw(m_storage), raw(m_storage), raw(other.m_storage));
    changed();
}

void Region::offset(int32_t dx, int32_t dy) {
    if (dx == 0 && dy == 0) return;
    pixman_region32_translate(raw(m_storage), dx, dy);
    changed();
}

bool Region::intersectsRect(int32_t left, int32_t top, int32_t right, int32_t bottom) const {
    if (right <= left || bottom <= top)
        return false;
    const pixman_box32_t* extents = pixman_region32_extents(raw(m_storage));
    if (right <= extents->x1 || left >= extents->x2 || bottom <= extents->y1 || top >= extents->y2)
        return false;
    // An area of one rectangle is its extents.
    if (rectCount() == 1) return true;
    if (const Lookup* l = lookup()) {
        int c0 = 0, r0 = 0, c1 = 0, r1 = 0;
        if (!l->cells(left, top, right, bottom, c0, r0, c1, r1)) return false;
        const uint64_t span = (~uint64_t{0} >> (63 - c1)) & (~uint64_t{0} << c0);
        uint64_t any = 0;
        for (int row = r0; row <= r1; ++row)
            any |= l->occupied[static_cast<size_t>(row)] & span;
        if (!any) return false;
        for (int row = r0; row <= r1; ++row) {
            const size_t base = static_cast<size_t>(row) * static_cast<size_t>(l->cellColumns);
            for (size_t k = static_cast<size_t>(l->cellStart[base + static_cast<size_t>(c0)]);
                 k < static_cast<size_t>(l->cellStart[base + static_cast<size_t>(c1) + 1]); ++k) {
                const Box& c = l->columns[static_cast<size_t>(l->cellItems[k])];
                if (c.left < right && c.right > left && c.top < bottom && c.bottom > top)
                    return true;
            }
        }
        return false;
    }
    // The library's own test walks every band above the rectangle.
    int n = 0;
    const Box* boxes = rects(n);
    for (int i = firstRectBelow(top); i < n && boxes[i].top < bottom; ++i)
        if (boxes[i].left < right && boxes[i].right > left) return true;
    return false;
}

void Region::walkIn(const Box& box, void (*visit)(void*, const Box&), void* context) const {
    if (box.right <= box.left || box.bottom <= box.top) return;
    auto part = [&](const Box& c) {
        const Box b{std::max(c.left, box.left), std::max(c.top, box.top),
                    std::min(c.right, box.right), std::min(c.bottom, box.bottom)};
        if (b.left < b.right && b.top < b.bottom) visit(context, b);
    };
    if (const Lookup* l = lookup()) {
        int c0 = 0, r0 = 0, c1 = 0, r1 = 0;
        if (!l->cells(box.left, box.top, box.right, box.bottom, c0, r0, c1, r1)) return;
        if (m_visited.size() != l->columns.size()) {
            m_visited.assign(l->columns.size(), 0);
            m_walk = 0;
        }
        if (++m_walk == 0) {
            std::fill(m_visited.begin(), m_visited.end(), 0);
            m_walk = 1;
        }
        for (int row = r0; row <= r1; ++row) {
            const size_t base = static_cast<size_t>(row) * static_cast<size_t>(l->cellColumns);
            for (size_t k = static_cast<size_t>(l->cellStart[base + static_cast<size_t>(c0)]);
                 k < static_cast<size_t>(l->cellStart[base + static_cast<size_t>(c1) + 1]); ++k) {
                const size_t column = static_cast<size_t>(l->cellItems[k]);
                if (m_visited[column] == m_walk) continue;
                m_visited[column] = m_walk;
                part(l->columns[column]);
            }
        }
        return;
    }
    // Without a lookup the bands are walked from the first in the box's
    // rows, joining each part of a band to the run above it when the two
    // line up: a rectangle that the bands cut apart goes as one, whatever
    // the other parts of its bands do.
    constexpr int kMaxParts = 8;
    int32_t runLeft[kMaxParts];
    int32_t runRight[kMaxParts];
    int32_t runTop[kMaxParts];
    int32_t bandLeft[kMaxParts];
    int32_t bandRight[kMaxParts];
    int32_t bandTop[kMaxParts];
    int parts = 0;
    int32_t runBottom = 0;
    int n = 0;
    const Box* boxes = rects(n);
    // A whole repaint's area, walked once by every sprite.
    if (n == 1) {
        part(boxes[0]);
        return;
    }
    const Box* p = boxes + firstRectBelow(box.top);
    const Box* const end = boxes + n;
    auto endRun = [&](int m) {
        visit(context, Box{runLeft[m], runTop[m], runRight[m], runBottom});
    };
    while (p < end && p->top < box.bottom) {
        const Box* const band = p;
        const int32_t firstRow = p->top;
        const int32_t top = std::max(firstRow, box.top);
        const int32_t bottom = std::min(p->bottom, box.bottom);
        int k = 0;
        for (; p < end && p->top == firstRow; ++p) {
            if (p->right <= box.left || p->left >= box.right) continue;
            if (k < kMaxParts) {
                bandLeft[k] = std::max(p->left, box.left);
                bandRight[k] = std::min(p->right, box.right);
            }
            ++k;
        }
        if (k > kMaxParts) {
            // Too many parts to join: the band goes as it is.
            for (int m = 0; m < parts; ++m)
                endRun(m);
            parts = 0;
            for (const Box* q = band; q < p; ++q)
                part(Box{q->left, top, q->right, bottom});
            continue;
        }
        // Both lists run from the left and neither overlaps itself.
        const bool adjoins = top == runBottom;
        int r = 0;
        for (int m = 0; m < k; ++m) {
            while (r < parts && runLeft[r] < bandLeft[m])
                endRun(r++);
            if (adjoins && r < parts && runLeft[r] == bandLeft[m] && runRight[r] == bandRight[m]) {
                bandTop[m] = runTop[r++];
                continue;
            }
            bandTop[m] = top;
        }
        while (r < parts)
            endRun(r++);
        std::copy(bandLeft, bandLeft + k, runLeft);
        std::copy(bandRight, bandRight + k, runRight);
        std::copy(bandTop, bandTop + k, runTop);
        parts = k;
        runBottom = bottom;
    }
    for (int m = 0; m < parts; ++m)
        endRun(m);
}

void Region::columns(std::vector<Box>& out) const {
    out.clear();
    int n = 0;
    const Box* boxes = rects(n);
    // Columns still open at the band above, from the left.
    std::vector<int> open;
    std::vector<int> next;
    for (int i = 0; i < n;) {
        const int32_t top = boxes[i].top;
        next.clear();
        size_t j = 0;
        for (; i < n && boxes[i].top == top; ++i) {
            const Box& b = boxes[i];
            while (j < open.size() && out[static_cast<size_t>(open[j])].left < b.left)
                ++j;
            if (j < open.size()) {
                Box& c = out[static_cast<size_t>(open[j])];
                if (c.left == b.left && c.right == b.right && c.bottom == top) {
                    c.bottom = b.bottom;
                    next.push_back(open[j]);
                    continue;
                }
            }
            next.push_back(static_cast<int>(out.size()));
            out.push_back(b);
        }
        open.swap(next);
    }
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

const Box* Region::rects(int& count) const {
    const pixman_box32_t* boxes = pixman_region32_rectangles(raw(m_storage), &count);
    return reinterpret_cast<const Box*>(boxes);
}

int Region::firstRectBelow(int32_t y) const {
    int n = 0;
    const Box* boxes = rects(n);
    if (n == 0) return 0;
    // Bottoms never decrease along the walk. Without branches: the search
    // runs once for every sprite drawn, and its steps are unpredictable.
    const Box* first = boxes;
    int len = n;
    while (len > 1) {
        const int half = len / 2;
        first += first[half - 1].bottom <= y ? half : 0;
        len -= half;
    }
    return static_cast<int>(first - boxes) + (first->bottom <= y ? 1 : 0);
}

Box Region::rectAt(int i) const {
    int n = 0;
    const pixman_box32_t* boxes = pixman_region32_rectangles(raw(m_storage), &n);
    if (i < 0 || i >= n)
        return Box{0, 0, 0, 0};
    return toBox(boxes[i]);
}

} // namespace platform
