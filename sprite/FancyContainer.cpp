// SPDX-License-Identifier: MIT
#include "sprite/FancyContainer.h"

#include "lang/IntArray.h"
#include "lang/Lock.h"
#include "lang/TRelease.h"
#include "platform/Region.h"
#include "platform/Shims.h"
#include "sprite/AnimateSprite.h"
#include "window/Color.h"
#include "window/FancyHelper.h"
#include "window/Graphics.h"
#include "window/GraphicsI.h"
#include "window/Image.h"

#include <algorithm>
#include <cstdint>
#include <functional>
#include <unordered_set>
#include <utility>

namespace sprite {

// Enters "FancyContainer" into the class registry for the program's whole run.
static FancyContainer::FancyContainerClass s_CLASS;

namespace {

// Every child went through add, which refuses anything but a Sprite.
Sprite* asSprite(lang::Object* child) {
    return static_cast<Sprite*>(static_cast<SpriteBase*>(child));
}

// References held for the length of an operation.
class Held {
public:
    Held() = default;
    Held(const Held&) = delete;
    Held& operator=(const Held&) = delete;
    ~Held() {
        for (lang::Object* o : m_objects)
            o->release();
    }
    void add(lang::Object* o) {
        o->addRef();
        m_objects.push_back(o);
    }

private:
    std::vector<lang::Object*> m_objects;
};

} // namespace

FancyContainer::FancyContainer() {
    m_width = 1;
    m_height = 1;
    refresh();
}

FancyContainer::FancyContainer(int w, int h) {
    m_width = w;
    m_height = h;
    setupImage();
}

// Members go in reverse order after this: the dirty area, then the children
// (the list drops its references), then the Sprite parts with any cache
// image.
FancyContainer::~FancyContainer() {
    for (int i = 0; i < m_children.size(); ++i) {
        auto* child = static_cast<SpriteBase*>(m_children.elementAtUnsafe(i));
        if (child && child->holder() == this) child->setHolder(nullptr);
    }
}

bool FancyContainer::typeof(const char* name) const {
    return strcmpi(name, "FancyContainer") == 0 || Sprite::typeof(name);
}

bool FancyContainer::init(window::ImageArray&, lang::IntArray& ints) {
    // Data files come from outside: a short list is refused, not overread.
    if (ints.length < 4) return false;
    m_width = ints[2];
    m_height = ints[3];
    setPosition(ints[0], ints[1]);
    return true;
}

void FancyContainer::setData(DataLoader&) {}

void FancyContainer::setSize(int w, int h) {
    addToBounding();
    m_width = w;
    m_height = h;
    setupImage();
    addToBounding();
}

void FancyContainer::setupImage() {
    setImage(nullptr);
    refresh();
}

void FancyContainer::setBGColor(const window::Color& color) {
    m_hasBackground = true;
    m_bgColor = color.getRGB();
    addToBounding();
}

void FancyContainer::refresh() {
    {
        lang::Lock lock(m_children, lang::Lock::NoRef);
        m_localDirty.addRect(0, 0, m_width, m_height);
    }
    addToBounding();
}

void FancyContainer::refresh(util::RectangleNM& r) {
    {
        lang::Lock lock(m_children, lang::Lock::NoRef);
        m_localDirty.addRect(&r);
    }
    util::RectangleNM moved(r);
    moved.move(m_x, m_y);
    Sprite::addToBounding(moved);
}

void FancyContainer::refreshChild(SpriteBase* child) {
    if (!child->visible()) return;
    util::RectangleNM area(*child->getBounding());
    refresh(area);
}

void FancyContainer::takeIn(SpriteBase& child) {
    listChanged();
    SpriteHolder* before = child.holder();
    if (before != this) {
        if (before) {
            // Held elsewhere as well: from now on both step it in every
            // frame, and the other learns so from this wake.
            child.setManyHolders();
            before->childWoke(child);
        }
        child.setHolder(this);
    }
    // Stepped in the next frame, as every child was when it came. The
    // container wakes too: one at rest would not step it, and a child
    // already awake tells no holder of its changes.
    child.stayAwake();
    m_awake.push_back(&child);
    wake();
}

void FancyContainer::letGo(SpriteBase& child) {
    listChanged();
    if (child.holder() == this) child.setHolder(nullptr);
}

int FancyContainer::add(SpriteBase* child) {
    if (!child || !child->typeof(Sprite::type())) return 0;
    lang::TRelease<SpriteBase> hold(child);
    child->addRef();
    {
        lang::Lock lock(m_children, lang::Lock::NoRef);
        m_children.removeElement(child);
        m_children.addElement(child);
        takeIn(*child);
    }
    refreshChild(child);
    return 1;
}

int FancyContainer::add(SpriteBase* child, SpriteBase* after) {
    if (!child || !child->typeof(Sprite::type())) return 0;
    lang::Lock lock(m_children, lang::Lock::NoRef);
    lang::TRelease<SpriteBase> hold(child);
    child->addRef();
    m_children.removeElement(child);
    const int index = after ? m_children.indexOf(after) + 1 : 0;
    m_children.insertElementAt(child, index);
    takeIn(*child);
    refreshChild(child);
    return 1;
}

int FancyContainer::remove(SpriteBase* child) {
    if (!child || !child->typeof(Sprite::type())) return 0;
    lang::Lock lock(m_children, lang::Lock::NoRef);
    if (m_children.contains(child)) {
        refreshChild(child);
        m_children.removeElement(child);
        letGo(*child);
    }
    return 1;
}

void FancyContainer::reorder(const std::vector<SpriteBase*>& order) {
    // Each slot that changes drops its old element's reference before that
    // element has its new slot: every one is held meanwhile.
    for (SpriteBase* child : order)
        child->addRef();
    for (int i = 0; i < static_cast<int>(order.size()); ++i) {
        if (i < m_children.size() && m_children.elementAtUnsafe(i) == order[i]) continue;
        m_children.setElementAt(order[i], i);
    }
    m_children.setSize(static_cast<int>(order.size()));
    for (SpriteBase* child : order)
        child->release();
    listChanged();
}

void FancyContainer::addAll(const std::vector<SpriteBase*>& children) {
    Held held;
    std::vector<SpriteBase*> moved;
    std::unordered_set<SpriteBase*> moving;
    moved.reserve(children.size());
    // One add after another leaves each child where its last add put it.
    for (auto it = children.rbegin(); it != children.rend(); ++it) {
        SpriteBase* child = *it;
        if (!child || !child->typeof(Sprite::type()) || !moving.insert(child).second) continue;
        held.add(child);
        moved.push_back(child);
    }
    std::reverse(moved.begin(), moved.end());
    {
        lang::Lock lock(m_children, lang::Lock::NoRef);
        std::vector<SpriteBase*> order;
        order.reserve(static_cast<size_t>(m_children.size()) + moved.size());
        for (int i = 0; i < m_children.size(); ++i) {
            auto* child = static_cast<SpriteBase*>(m_children.elementAtUnsafe(i));
            if (!moving.count(child)) order.push_back(child);
        }
        order.insert(order.end(), moved.begin(), moved.end());
        reorder(order);
        for (SpriteBase* child : moved)
            takeIn(*child);
    }
    for (SpriteBase* child : moved)
        refreshChild(child);
}

void FancyContainer::removeAll(const std::vector<SpriteBase*>& children) {
    std::unordered_set<SpriteBase*> leaving;
    for (SpriteBase* child : children)
        if (child && child->typeof(Sprite::type())) leaving.insert(child);
    lang::Lock lock(m_children, lang::Lock::NoRef);
    std::vector<SpriteBase*> order;
    Held gone;
    order.reserve(static_cast<size_t>(m_children.size()));
    for (int i = 0; i < m_children.size(); ++i) {
        auto* child = static_cast<SpriteBase*>(m_children.elementAtUnsafe(i));
        if (!leaving.count(child)) {
            order.push_back(child);
            continue;
        }
        refreshChild(child);
        // Released after the list has let it go, as remove leaves it.
        gone.add(child);
        letGo(*child);
    }
    reorder(order);
}

SpriteBase* FancyContainer::elementAt(int i) {
    lang::Lock lock(m_children, lang::Lock::NoRef);
    if (i < 0 || i >= m_children.size()) return nullptr;
    return static_cast<SpriteBase*>(m_children.elementAtUnsafe(i));
}

int FancyContainer::getChildCount() {
    return m_children.size();
}

void FancyContainer::reloadAll() {
    lang::Lock lock(m_children, lang::Lock::NoRef);
    for (int i = 0; i < m_children.size(); ++i) {
        lang::Object* child = m_children.elementAtUnsafe(i);
        if (child && child->typeof(Sprite::type())) asSprite(child)->reloadImage();
    }
}

void FancyContainer::unloadAll() {
    lang::Lock lock(m_children, lang::Lock::NoRef);
    for (int i = 0; i < m_children.size(); ++i) {
        lang::Object* child = m_children.elementAtUnsafe(i);
        if (child && child->typeof(Sprite::type())) asSprite(child)->unloadImage();
    }
}

void FancyContainer::setAnimateSpritesPaused(bool paused) {
    lang::Lock lock(m_children, lang::Lock::NoRef);
    for (int i = 0; i < m_children.size(); ++i) {
        lang::Object* child = m_children.elementAtUnsafe(i);
        if (child && child->typeof(AnimateSprite::type()))
            static_cast<AnimateSprite*>(asSprite(child))->setPaused(paused);
    }
}

void FancyContainer::setColorBalance(int alpha, int red, int green, int blue) {
    lang::Lock lock(m_children, lang::Lock::NoRef);
    for (int i = 0; i < m_children.size(); ++i) {
        lang::Object* child = m_children.elementAtUnsafe(i);
        if (child) asSprite(child)->setColorBalance(alpha, red, green, blue);
    }
}

bool FancyContainer::nextFrame(int time, util::RectangleNM& rect, util::Region& region) {
    if (m_fadingIn) {
        window::FancyHelper* fancy = getFancy();
        int alpha = fancy->getAlphaBalance() + m_fadeStep;
        if (alpha >= 128) {
            alpha = 128;
            m_fadingIn = false;
        }
        fancy->setAlphaBalance(alpha);
        addToBounding();
    } else if (m_fadingOut) {
        window::FancyHelper* fancy = getFancy();
        const int alpha = fancy->getAlphaBalance() - m_fadeStep;
        if (alpha > 0) {
            fancy->setAlphaBalance(alpha);
            addToBounding();
        } else {
            show(false);
            m_fadingOut = false;
        }
    }
    bool result = Sprite::nextFrame(time, rect, region);

    util::Region childRegion;
    const util::RectangleNM bounds(0, 0, m_width, m_height);
    bool changed = false;
    {
        lang::Lock lock(m_children, lang::Lock::NoRef);
        changed = stepChildren(time, bounds, rect, childRegion);
    }
    if (changed) {
        // Children that changed most of the container (every piece of a
        // table shuffled at once) are reported as the whole container:
        // drawn the same, and far cheaper than joining a thousand scattered
        // areas first. The count is coarse and may take in parts outside.
        if (childRegion.holdsAtLeast(int64_t{m_width} * m_height * 2 / 3)) {
            childRegion.reset();
            childRegion.addRect(0, 0, m_width, m_height);
            if (m_visibleNow) {
                const util::RectangleNM whole(m_x, m_y, m_width, m_height);
                addToRect(rect, whole);
            }
        }
        childRegion.intersectRect(0, 0, m_width, m_height);
        {
            lang::Lock lock(m_children, lang::Lock::NoRef);
            m_localDirty.addRegion(childRegion);
        }
        if (m_visibleNow) {
            childRegion.move(m_x, m_y);
            region.addRegion(childRegion);
            result = true;
        }
    }
    return result;
}

bool FancyContainer::atRest() {
    if (m_fadingIn || m_fadingOut || !Sprite::atRest()) return false;
    if (m_wokenPending.load(std::memory_order_acquire)) return false;
    lang::Lock lock(m_children, lang::Lock::NoRef);
    return m_awake.empty();
}

void FancyContainer::childWoke(SpriteBase& child) {
    {
        std::lock_guard<std::mutex> lock(m_wokenLock);
        m_woken.push_back(&child);
    }
    m_wokenPending.store(true, std::memory_order_release);
    wake();
}

void FancyContainer::takeWoken(std::vector<SpriteBase*>& into) {
    if (!m_wokenPending.exchange(false, std::memory_order_acq_rel)) return;
    std::lock_guard<std::mutex> lock(m_wokenLock);
    into.insert(into.end(), m_woken.begin(), m_woken.end());
    m_woken.clear();
}

void FancyContainer::listChanged() {
    m_placesValid = false;
    ++m_listChanges;
}

namespace {

// Fibonacci hashing: the top bits of the address times 2^64 / phi.
size_t slotOf(const lang::Object* key, int shift) {
    return static_cast<size_t>((reinterpret_cast<uintptr_t>(key) * 0x9E3779B97F4A7C15ull) >> shift);
}

} // namespace

int FancyContainer::placeOf(SpriteBase* child) {
    if (!m_placesValid) {
        const int n = m_children.size();
        int bits = 4;
        while ((size_t{1} << bits) < static_cast<size_t>(n) * 2)
            ++bits;
        m_placesShift = 64 - bits;
        m_places.assign(size_t{1} << bits, {nullptr, -1});
        const size_t mask = m_places.size() - 1;
        for (int i = 0; i < n; ++i) {
            const lang::Object* c = m_children.elementAtUnsafe(i);
            if (!c) continue;
            size_t slot = slotOf(c, m_placesShift);
            while (m_places[slot].first && m_places[slot].first != c)
                slot = (slot + 1) & mask;
            m_places[slot] = {c, i};
        }
        m_placesValid = true;
    }
    const lang::Object* key = child;
    const size_t mask = m_places.size() - 1;
    for (size_t slot = slotOf(key, m_placesShift);; slot = (slot + 1) & mask) {
        const auto& [c, place] = m_places[slot];
        if (c == key) return place;
        if (!c) return -1;
    }
}

void FancyContainer::inPlaceOrder(std::vector<std::pair<int, SpriteBase*>>& due) {
    // With a good share of the list awake (every piece of a table gliding
    // after a scatter), one pass over the places costs less than sorting.
    const size_t places = static_cast<size_t>(m_children.size());
    if (due.size() * 8 < places) {
        std::sort(due.begin(), due.end());
        return;
    }
    m_byPlace.assign(places, nullptr);
    for (const auto& [place, child] : due) {
        if (static_cast<size_t>(place) >= places) {
            std::sort(due.begin(), due.end());
            m_byPlace.clear();
            return;
        }
        // A child both kept and woken comes once.
        m_byPlace[static_cast<size_t>(place)] = child;
    }
    due.clear();
    for (size_t p = 0; p < places; ++p)
        if (m_byPlace[p]) due.emplace_back(static_cast<int>(p), m_byPlace[p]);
    m_byPlace.clear();
}

// The children that are awake are stepped in list order, as a walk over
// the whole list would step them: one woken by an earlier child's step
// (an event handler's show) is stepped in the same frame when it comes
// later in the list, and in the next one otherwise.
bool FancyContainer::stepChildren(int time, const util::RectangleNM& bounds,
                                  util::RectangleNM& rect, util::Region& childRegion) {
    using Due = std::pair<int, SpriteBase*>;
    std::vector<SpriteBase*> taken;
    taken.swap(m_awake);
    takeWoken(taken);
    if (taken.empty()) return false;
    std::vector<Due> due;
    due.reserve(taken.size());
    // Children gone from the list since they woke drop out here, found by
    // their address alone: one may be gone for good.
    auto schedule = [&](SpriteBase* child, std::vector<Due>& into) {
        const int place = placeOf(child);
        if (place >= 0) into.emplace_back(place, child);
    };
    for (SpriteBase* child : taken)
        schedule(child, due);
    // In list order; those woken by a step while stepping wait in a heap
    // beside, and the lesser of the two comes next.
    inPlaceOrder(due);
    std::vector<Due> later;
    size_t next = 0;
    auto anyDue = [&] { return next < due.size() || !later.empty(); };
    auto takeDue = [&] {
        if (!later.empty() && (next == due.size() || later.front() < due[next])) {
            std::pop_heap(later.begin(), later.end(), std::greater<>());
            const Due d = later.back();
            later.pop_back();
            return d;
        }
        return due[next++];
    };

    const uint32_t listAsScheduled = m_listChanges;
    bool changed = false;
    std::vector<SpriteBase*> stillAwake;
    stillAwake.reserve(due.size());
    std::vector<Due> woken;
    util::RectangleNM tmp;
    SpriteBase* last = nullptr;
    int lastPlace = -1;
    while (anyDue()) {
        auto [place, child] = takeDue();
        // A child both kept and woken comes twice, one after the other.
        if (child == last) continue;
        // A step that changed the list (an event handler, on this thread)
        // may have let a child still to come go for good.
        if (m_listChanges != listAsScheduled && placeOf(child) < 0) continue;
        last = child;
        lastPlace = place;
        tmp.reshape(0, 0, 0, 0);
        const bool reported = child->nextFrame(time, tmp, childRegion);
        if (reported) {
            tmp.intersect(bounds);
            if (tmp.width > 0) {
                changed = true;
                if (m_visibleNow) {
                    tmp.move(m_x, m_y);
                    addToRect(rect, tmp);
                }
            }
        }
        // One that reported is stepped once more: a class that marks
        // itself in its step then goes on as long as it marks.
        if (reported || child->manyHolders() || !child->settle()) stillAwake.push_back(child);
        if (m_wokenPending.load(std::memory_order_acquire)) {
            std::vector<SpriteBase*> more;
            takeWoken(more);
            woken.clear();
            for (SpriteBase* w : more)
                schedule(w, woken);
            for (const Due& d : woken) {
                if (d.first > lastPlace) {
                    later.push_back(d);
                    std::push_heap(later.begin(), later.end(), std::greater<>());
                } else {
                    stillAwake.push_back(d.second);
                }
            }
        }
    }
    // Children added by a step (on this thread, the lock being recursive)
    // joined the list meanwhile.
    stillAwake.insert(stillAwake.end(), m_awake.begin(), m_awake.end());
    m_awake.swap(stillAwake);
    return changed;
}

void FancyContainer::drawChildSprites(window::Graphics* g, util::Region* region) {
    for (int i = 0; i < m_children.size(); ++i) {
        auto* child = static_cast<SpriteBase*>(m_children.elementAtUnsafe(i));
        if (child && region->inRegion(*child->getBounding())) child->drawSprite(*g);
    }
}

void FancyContainer::drawChildrenIn(window::Graphics* g, util::Region* region) {
    lang::Lock lock(m_children, lang::Lock::NoRef);
    m_redrawArea = region;
    drawChildSprites(g, region);
    m_redrawArea = nullptr;
}

void FancyContainer::drawSprite(window::Graphics& g) {
    if (!m_visibleNow) return;
    if (m_fadingIn || m_fadingOut || m_cached) {
        drawCached(g);
        return;
    }
    lang::TRelease<window::Graphics> c(g.create());
    c->clipRect(m_x, m_y, m_width, m_height);
    c->setOffset(m_x, m_y);
    lang::TRelease<util::Region> clipRegion(c->getClipRgn());
    int ox = 0;
    int oy = 0;
    c->getOffset(ox, oy);
    clipRegion->move(-ox, -oy);
    if (m_hasBackground) fillBackground(*c, *clipRegion);
    drawChildrenIn(c, clipRegion);
    c->dispose();
    lang::Lock lock(m_children, lang::Lock::NoRef);
    m_localDirty.reset();
}

// A fill is bound by the clip rectangle alone, not by the clip region: filled
// whole, the background would wipe the children outside the area being
// redrawn (between two changed places of a canvas), and they are not drawn
// again. So it is filled rectangle by rectangle of the area, as the canvas
// fills its own. A context without a drawing surface has no region and
// fills whole, as it draws whole.
void FancyContainer::fillBackground(window::Graphics& g, util::Region& area) {
    g.setColor(window::Color(static_cast<int>(m_bgColor)));
    if (!g.getMacPort()) {
        g.fillRect(0, 0, m_width, m_height);
        return;
    }
    const platform::Region* parts = area.getHandle();
    if (!parts) return;
    int n = 0;
    const platform::Box* boxes = parts->rects(n);
    for (int i = 0; i < n; ++i) {
        const util::RectangleNM r =
            util::RectangleNM(boxes[i].left, boxes[i].top, boxes[i].right - boxes[i].left,
                              boxes[i].bottom - boxes[i].top)
                .intersection(util::RectangleNM(0, 0, m_width, m_height));
        if (r.width > 0 && r.height > 0) g.fillRect(r.x, r.y, r.width, r.height);
    }
}

// Children are drawn into an image of their own, which is then drawn with
// this sprite's clip, exclude and colour parameters, so that a fade shows.
void FancyContainer::drawCached(window::Graphics& g) {
    lang::TRelease<window::Image> image(holdImage());
    if (!image) {
        auto* made = new window::Image(m_width, m_height, 2, true);
        made->setHasAlpha(true);
        setImage(made);
        made->release();
        image = holdImage();
    }
    {
        lang::Lock lock(m_children, lang::Lock::NoRef);
        if (!m_localDirty.isEmpty()) {
            if (!m_hasBackground) {
                // Clearing ignores any clip, so the whole image is drawn again.
                image->clear(0, 0, m_width, m_height);
                m_localDirty.addRect(0, 0, m_width, m_height);
            }
            lang::TRelease<window::GraphicsI> ic(image->getGraphics());
            ic->clipRgn(m_localDirty);
            if (m_hasBackground) fillBackground(*ic, m_localDirty);
            drawChildrenIn(ic, &m_localDirty);
            ic->dispose();
            m_localDirty.reset();
        }
    }
    Sprite::drawSprite(g);
}

} // namespace sprite
