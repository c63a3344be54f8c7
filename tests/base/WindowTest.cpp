// SPDX-License-Identifier: MIT
// The window layer on SDL's dummy video driver: centring, the control list,
// invalidation and repainting, events through the event loop, requests from
// other threads, the pointer.
#include "platform/Window.h"
#include "platform/Cursor.h"
#include "platform/EventLoop.h"
#include "platform/MainTask.h"
#include "platform/Shims.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

using platform::Box;
using platform::ControlId;
using platform::EventLoop;
using platform::Region;
using platform::Window;
using platform::WindowEvent;
using platform::WindowEventKind;

namespace {

bool sameBox(const Box& a, const Box& b) {
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

std::string show(const Box& b) {
    return "(" + std::to_string(b.left) + ", " + std::to_string(b.top) + ", " +
           std::to_string(b.right) + ", " + std::to_string(b.bottom) + ")";
}

// Two regions cover the same pixels when each minus the other is empty, however either is split
// into rectangles.
bool sameArea(const Region& a, const Region& b) {
    Region onlyA(a);
    onlyA.subtract(b);
    Region onlyB(b);
    onlyB.subtract(a);
    return onlyA.isEmpty() && onlyB.isEmpty();
}

// Overlapping boxes merge, so the result covers their union once.
Region areaOf(std::initializer_list<Box> boxes) {
    Region r;
    for (const Box& b : boxes)
        r.unite(Region(b.left, b.top, b.right, b.bottom));
    return r;
}

// Records what a window or a control receives.
class Recorder : public platform::WindowEventHandler {
public:
    bool handleWindowEvent(const WindowEvent& event) override {
        // A single event dispatched off the main thread sets the flag for good; tests check it
        // stays false.
        if (!platform::isMainThread())
            offMainTask = true;
        events.push_back(event);
        // The stored copy drops the area pointer; the region it points to is copied into areas
        // instead, so later checks never follow a pointer taken during dispatch.
        events.back().area = nullptr;
        if (event.area)
            areas.push_back(*event.area);
        // onEvent runs after the event is recorded, so tests use it to log the order in which
        // handlers are called.
        if (onEvent)
            onEvent(event);
        // The answer tells the dispatcher whether the event was handled; the tests set it to
        // decide whether a key or a close goes any further.
        return answer;
    }

    int count(WindowEventKind kind) const {
        int n = 0;
        for (const WindowEvent& e : events)
            n += e.kind == kind;
        return n;
    }

    std::vector<WindowEvent> events;
    std::vector<Region> areas;
    std::function<void(const WindowEvent&)> onEvent;
    bool answer = false;
    bool offMainTask = false;
};

// What the screen was handed.
std::vector<std::vector<Box>> gScreenUpdates;

// Installed as the screen update hook: each call becomes one entry, so the list's size counts
// presents and each entry's size counts the rectangles handed.
void recordScreenUpdate(Window&, const Box* rects, int count) {
    gScreenUpdates.emplace_back(rects, rects + count);
}

// A 1000 by 800 screen whose top left is (100, 50); the centring expectations below are worked
// from it.
Box fakeScreen() { return Box{100, 50, 1100, 850}; }

class WindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The program's test runs set this; a run by hand gets it too.
        setenv("SDL_VIDEODRIVER", "dummy", 0);
        gScreenUpdates.clear();
        // The previous hooks are kept so TearDown can put them back.
        m_previousScreen = Window::setScreenBoundsSource(&fakeScreen);
        m_previousUpdate = Window::setScreenUpdate(&recordScreenUpdate);
    }

    void TearDown() override {
        // The window is dropped before draining, so work posted by its destruction runs inside
        // this test.
        m_window.reset();
        drain();
        // A quit request still pending is handed to EventLoop::run, as CloseAndQuit does, so the
        // next test does not start with it.
        if (EventLoop::quitRequested())
            EventLoop::run();
        Window::setScreenBoundsSource(m_previousScreen);
        Window::setScreenUpdate(m_previousUpdate);
    }

    std::shared_ptr<Window>& open(int32_t w, int32_t h) {
        m_window = Window::create(w, h);
        EXPECT_TRUE(m_window);
        if (m_window)
            m_window->setHandler(&m_handler);
        // Draining and then clearing keeps the events and screen updates caused by opening out of
        // each test's counts.
        drain();
        m_handler.events.clear();
        m_handler.areas.clear();
        gScreenUpdates.clear();
        return m_window;
    }

    // Dispatches until nothing is left to do.
    static void drain() {
        // The loop ends on the first call to dispatchOne that answers false.
        while (EventLoop::dispatchOne(0.02)) {
        }
    }

    // The window is looked up by id on every call, so once SDL has destroyed it this answers null.
    SDL_Window* sdlWindow() const { return SDL_GetWindowFromID(m_window->sdlId()); }

    // ASSERT_EQ inside a void helper ends only the helper, not the test that called it.
    void push(SDL_Event event) { ASSERT_EQ(SDL_PushEvent(&event), 1) << SDL_GetError(); }

    SDL_Event windowEvent(Uint8 which) const {
        SDL_Event e{};
        e.type = SDL_WINDOWEVENT;
        e.window.windowID = m_window->sdlId();
        e.window.event = which;
        return e;
    }

    // Motion and button events use different members of the event union; the held-button state is
    // set only for motion, and a click count of 1 only for buttons.
    SDL_Event mouse(Uint32 type, Uint8 button, Sint32 x, Sint32 y, Uint32 state = 0) const {
        SDL_Event e{};
        e.type = type;
        if (type == SDL_MOUSEMOTION) {
            e.motion.windowID = m_window->sdlId();
            e.motion.state = state;
            e.motion.x = x;
            e.motion.y = y;
        } else {
            e.button.windowID = m_window->sdlId();
            e.button.button = button;
            e.button.clicks = 1;
            e.button.x = x;
            e.button.y = y;
        }
        return e;
    }

    SDL_Event returnKey() const {
        SDL_Event e{};
        e.type = SDL_KEYDOWN;
        e.key.windowID = m_window->sdlId();
        e.key.keysym.scancode = SDL_SCANCODE_RETURN;
        // Both the scancode and the key symbol are set.
        e.key.keysym.sym = SDLK_RETURN;
        return e;
    }

    std::shared_ptr<Window> m_window;
    Recorder m_handler;
    Window::ScreenBoundsSource m_previousScreen = nullptr;
    Window::ScreenUpdate m_previousUpdate = nullptr;
};

} // namespace

TEST_F(WindowTest, OpensHiddenCentredOnTheScreenWithBoundedSides) {
    open(400, 300);
    ASSERT_TRUE(m_window);
    EXPECT_FALSE(m_window->isVisible());
    EXPECT_FALSE(SDL_GetWindowFlags(sdlWindow()) & SDL_WINDOW_SHOWN);
    EXPECT_TRUE(SDL_GetWindowFlags(sdlWindow()) & SDL_WINDOW_RESIZABLE);
    // The fake screen is (100, 50) - (1100, 850).
    EXPECT_TRUE(sameBox(m_window->bounds(), Box{400, 300, 800, 600})) << show(m_window->bounds());
    int x = 0;
    int y = 0;
    SDL_GetWindowPosition(sdlWindow(), &x, &y);
    EXPECT_EQ(x, 400);
    EXPECT_EQ(y, 300);

    m_window->setSize(0, 20000);
    // Each side is clamped separately, between 1 and kMaxSide.
    EXPECT_EQ(m_window->size(), (Window::Size{1, Window::kMaxSide}));
    m_window->setSize(640, 480);
    m_window->centre();
    // 640 by 480 centred: left = 100 + 360 / 2 = 280, top = 50 + 320 / 2 = 210.
    EXPECT_TRUE(sameBox(m_window->bounds(), Box{280, 210, 920, 690})) << show(m_window->bounds());

    // A negative position is kept as given, and the size stays 640 by 480.
    m_window->setPosition(-20, 30);
    EXPECT_TRUE(sameBox(m_window->bounds(), Box{-20, 30, 620, 510})) << show(m_window->bounds());
}

TEST_F(WindowTest, PixelsAreTheWindowSurface) {
    open(64, 32);
    platform::PixelBuffer pixels = m_window->pixels();
    ASSERT_FALSE(pixels.isEmpty());
    EXPECT_EQ(pixels.width, 64);
    EXPECT_EQ(pixels.height, 32);
    // A row can be longer than the width, so rows are reached through the stride.
    EXPECT_GE(pixels.stride, pixels.width);
    // The last pixel of a 64 by 32 window is written through the buffer and read back from the SDL
    // surface, one pitch per row.
    pixels.row(31)[63] = 0xFF123456u;
    SDL_Surface* surface = SDL_GetWindowSurface(sdlWindow());
    ASSERT_TRUE(surface);
    const auto* row = reinterpret_cast<const uint32_t*>(
        static_cast<const uint8_t*>(surface->pixels) + 31 * surface->pitch);
    // Only the low 24 bits are compared; the top byte of the surface pixel is not checked.
    EXPECT_EQ(row[63] & 0x00FFFFFFu, 0x123456u);

    // After a resize the pixels are fetched anew at the new size.
    m_window->setSize(100, 50);
    pixels = m_window->pixels();
    EXPECT_EQ(pixels.width, 100);
    EXPECT_EQ(pixels.height, 50);
}

TEST_F(WindowTest, RepaintHandsOnlyTheInvalidatedAreaToTheScreen) {
    open(200, 100);
    Recorder lower;
    Recorder upper;
    Recorder hidden;
    // Later controls lie on top; hidden covers the whole window but is made invisible.
    const ControlId lowerId = m_window->controls().add(Box{0, 0, 100, 100}, &lower);
    m_window->controls().add(Box{50, 0, 200, 50}, &upper);
    const ControlId hiddenId = m_window->controls().add(Box{0, 0, 200, 100}, &hidden);
    m_window->controls().setVisible(hiddenId, false);
    // This first update paints what opening and adding controls invalidated, so the checks below
    // see only the new invalidations.
    m_window->update();
    gScreenUpdates.clear();
    m_handler.areas.clear();
    lower.areas.clear();
    upper.areas.clear();

    std::vector<std::string> order;
    m_handler.onEvent = [&](const WindowEvent&) { order.push_back("window"); };
    lower.onEvent = [&](const WindowEvent&) { order.push_back("lower"); };
    upper.onEvent = [&](const WindowEvent&) { order.push_back("upper"); };

    m_window->invalidateRect(Box{10, 10, 20, 20});
    m_window->invalidateRect(Box{150, 60, 160, 70});
    m_window->invalidateRect(Box{190, 90, 300, 300}); // partly outside
    m_window->update();

    const Region expected =
        areaOf({Box{10, 10, 20, 20}, Box{150, 60, 160, 70}, Box{190, 90, 200, 100}});
    ASSERT_EQ(gScreenUpdates.size(), 1u);
    Region handed;
    for (const Box& b : gScreenUpdates[0])
        handed.unite(Region(b.left, b.top, b.right, b.bottom));
    EXPECT_TRUE(sameArea(handed, expected));
    ASSERT_EQ(m_handler.areas.size(), 1u);
    EXPECT_TRUE(sameArea(m_handler.areas[0], expected));
    // Each control draws its own part only; a hidden one draws nothing.
    ASSERT_EQ(lower.areas.size(), 1u);
    EXPECT_TRUE(sameArea(lower.areas[0], areaOf({Box{10, 10, 20, 20}})));
    EXPECT_TRUE(upper.areas.empty());
    EXPECT_TRUE(hidden.areas.empty());
    // The window paints before its controls, and a control whose part is empty is not called.
    EXPECT_EQ(order, (std::vector<std::string>{"window", "lower"}));

    // Nothing left to draw: nothing goes to the screen.
    m_window->update();
    EXPECT_EQ(gScreenUpdates.size(), 1u);

    // Invalidating on its own leads to a repaint from the event loop.
    m_window->invalidateRect(Box{60, 10, 70, 20});
    // No update is called: invalidating is enough for the event loop to repaint.
    drain();
    ASSERT_EQ(gScreenUpdates.size(), 2u);
    ASSERT_EQ(gScreenUpdates[1].size(), 1u);
    EXPECT_TRUE(sameBox(gScreenUpdates[1][0], Box{60, 10, 70, 20}));
    ASSERT_FALSE(upper.areas.empty());
    EXPECT_TRUE(sameArea(upper.areas.back(), areaOf({Box{60, 10, 70, 20}})));
    // This rectangle lies within both lower and upper, so each is handed it.
    EXPECT_TRUE(sameArea(lower.areas.back(), areaOf({Box{60, 10, 70, 20}})));

    // Pixels drawn directly go to the screen by present, clipped to the window.
    m_window->present(areaOf({Box{-5, -5, 5, 5}}));
    ASSERT_EQ(gScreenUpdates.size(), 3u);
    ASSERT_EQ(gScreenUpdates[2].size(), 1u);
    // (-5, -5, 5, 5) clipped to the window's (0, 0) corner gives (0, 0, 5, 5).
    EXPECT_TRUE(sameBox(gScreenUpdates[2][0], Box{0, 0, 5, 5}));

    m_window->controls().remove(lowerId);
    EXPECT_FALSE(m_window->controls().contains(lowerId));
}

TEST(ControlListTest, HitTestingFocusAndBounds) {
    // The list is built without a window, so hit testing, focus and bounds are checked on their
    // own.
    platform::ControlList list(nullptr);
    Recorder a;
    Recorder b;
    const ControlId idA = list.add(Box{0, 0, 100, 100}, &a);
    const ControlId idB = list.add(Box{50, 50, 150, 150}, &b);
    EXPECT_NE(idA, idB);

    struct Probe {
        int32_t x;
        int32_t y;
        ControlId expected;
    };
    // The later control lies on top; right and bottom edges are outside.
    for (const Probe& p :
         {Probe{75, 75, idB}, Probe{25, 25, idA}, Probe{99, 49, idA}, Probe{100, 100, idB},
          Probe{150, 150, platform::kNoControl}, Probe{-1, 0, platform::kNoControl}}) {
        SCOPED_TRACE(std::to_string(p.x) + ", " + std::to_string(p.y));
        EXPECT_EQ(list.hitTest(p.x, p.y), p.expected);
    }
    list.setVisible(idB, false);
    EXPECT_EQ(list.hitTest(75, 75), idA);
    EXPECT_EQ(list.hitTest(120, 120), platform::kNoControl);
    list.setVisible(idB, true);
    EXPECT_EQ(list.hitTest(75, 75), idB);

    EXPECT_EQ(list.focus(), platform::kNoControl);
    EXPECT_TRUE(list.setFocus(idA));
    EXPECT_EQ(list.focus(), idA);
    // An id the list does not hold is refused and leaves the focus alone.
    EXPECT_FALSE(list.setFocus(12345));
    EXPECT_EQ(list.focus(), idA);
    EXPECT_TRUE(list.setFocus(idB));
    EXPECT_EQ(list.focus(), idB);
    // Removing the focused control clears the focus and forgets its handler.
    list.remove(idB);
    EXPECT_EQ(list.focus(), platform::kNoControl);
    EXPECT_EQ(list.hitTest(120, 120), platform::kNoControl);
    EXPECT_EQ(list.handler(idB), nullptr);

    list.setBounds(idA, Box{10, 10, 20, 30});
    ASSERT_EQ(a.count(WindowEventKind::BoundsChanged), 1);
    EXPECT_TRUE(sameBox(a.events.back().bounds, Box{10, 10, 20, 30}));
    // Setting the same bounds again sends no second BoundsChanged.
    list.setBounds(idA, Box{10, 10, 20, 30});
    EXPECT_EQ(a.count(WindowEventKind::BoundsChanged), 1);
    EXPECT_EQ(list.hitTest(15, 25), idA);
}

// The display takes each rectangle as a request of its own: a rectangle
// that the area's bands cut into several (another one shares some of its
// rows) still goes as one, and the area handed on is the same.
TEST_F(WindowTest, PresentHandsEachRectangleOnWhole) {
    open(200, 100);
    struct Case {
        const char* name;
        std::vector<Box> area;
        size_t handed;
    };
    const Case cases[] = {
        {"one rectangle", {Box{10, 10, 30, 40}}, 1},
        {"two sharing rows", {Box{10, 10, 30, 40}, Box{50, 20, 70, 30}}, 2},
        {"a staircase", {Box{0, 0, 20, 20}, Box{30, 10, 50, 30}, Box{60, 20, 80, 40}}, 3},
        {"overlapping", {Box{10, 10, 30, 30}, Box{20, 20, 40, 40}}, 3},
        {"side by side", {Box{10, 10, 30, 30}, Box{30, 10, 50, 30}}, 1},
        {"partly outside", {Box{-10, 5, 20, 15}, Box{190, 0, 250, 90}}, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        gScreenUpdates.clear();
        Region area;
        for (const Box& b : c.area)
            area.unite(Region(b.left, b.top, b.right, b.bottom));
        m_window->present(area);
        ASSERT_EQ(gScreenUpdates.size(), 1u);
        EXPECT_EQ(gScreenUpdates[0].size(), c.handed);
        Region handed;
        for (const Box& b : gScreenUpdates[0]) {
            Region one(b.left, b.top, b.right, b.bottom);
            // Disjoint: nothing goes twice.
            Region shared(handed);
            shared.intersect(one);
            EXPECT_TRUE(shared.isEmpty());
            handed.unite(one);
        }
        // The expected area is the one asked for, clipped to the 200 by 100 window.
        area.intersectRect(0, 0, 200, 100);
        EXPECT_TRUE(sameArea(handed, area));
    }
}

TEST_F(WindowTest, KeysGoToTheFocusedControlThenToTheWindow) {
    open(200, 100);
    Recorder control;
    const ControlId id = m_window->controls().add(Box{0, 0, 50, 50}, &control);

    // Without focus the window has the key.
    push(returnKey());
    // No control has focus, so the window receives the key.
    drain();
    EXPECT_EQ(m_handler.count(WindowEventKind::KeyDown), 1);

    m_window->controls().setFocus(id);
    control.answer = false;
    push(returnKey());
    drain();
    EXPECT_EQ(control.count(WindowEventKind::KeyDown), 1);
    // A focused control that answers false passes the key on to the window too.
    EXPECT_EQ(m_handler.count(WindowEventKind::KeyDown), 2);

    control.answer = true;
    // Once the control answers true the window no longer receives the key.
    push(returnKey());
    drain();
    EXPECT_EQ(control.count(WindowEventKind::KeyDown), 2);
    EXPECT_EQ(m_handler.count(WindowEventKind::KeyDown), 2);
    EXPECT_EQ(control.events.back().character, platform::kCharReturn);
}

TEST_F(WindowTest, MouseAndWindowEventsReachTheHandler) {
    open(200, 100);
    push(mouse(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_RIGHT, 12, 34));
    push(windowEvent(SDL_WINDOWEVENT_FOCUS_GAINED));
    drain();
    ASSERT_EQ(m_handler.count(WindowEventKind::MouseDown), 1);
    const WindowEvent& down = m_handler.events.front();
    EXPECT_EQ(down.x, 12);
    EXPECT_EQ(down.y, 34);
    EXPECT_EQ(down.modifiers, 5u);
    EXPECT_EQ(m_handler.count(WindowEventKind::Activate), 1);
    // Focus gained arrives as Activate and sets isActive.
    EXPECT_TRUE(m_window->isActive());

    push(windowEvent(SDL_WINDOWEVENT_FOCUS_LOST));
    push(windowEvent(SDL_WINDOWEVENT_MINIMIZED));
    // Minimising arrives as Collapse and restoring as Expand, which clears isCollapsed.
    push(windowEvent(SDL_WINDOWEVENT_RESTORED));
    drain();
    EXPECT_EQ(m_handler.count(WindowEventKind::Deactivate), 1);
    EXPECT_FALSE(m_window->isActive());
    EXPECT_EQ(m_handler.count(WindowEventKind::Collapse), 1);
    EXPECT_EQ(m_handler.count(WindowEventKind::Expand), 1);
    EXPECT_FALSE(m_window->isCollapsed());

    // A size change from outside is told; one the program made is not.
    SDL_SetWindowSize(sdlWindow(), 320, 240);
    drain();
    ASSERT_EQ(m_handler.count(WindowEventKind::Resize), 1);
    EXPECT_EQ(m_window->size(), (Window::Size{320, 240}));
    // The program's own setSize sends no Resize.
    m_window->setSize(300, 200);
    drain();
    EXPECT_EQ(m_handler.count(WindowEventKind::Resize), 1);
    // Either way the whole window is drawn again.
    ASSERT_FALSE(m_handler.areas.empty());
    EXPECT_TRUE(sameArea(m_handler.areas.back(), areaOf({Box{0, 0, 300, 200}})));
    EXPECT_FALSE(m_handler.offMainTask);
}

// A window manager changes the window and then reports it: by the time the
// first of its events is dispatched, SDL already answers the new position and
// the new size to every one of them. Each step puts the window where the
// desktop would, then delivers the events in the order SDL sends them for it.
TEST_F(WindowTest, EverySizeChangeFromTheDesktopIsToldOnce) {
    open(300, 200);
    const Box first = m_window->bounds();
    struct Step {
        const char* what;
        Box to;
        std::vector<Uint8> events;
        int resizes;
    };
    const Box screen = fakeScreen();
    const Box moved{first.left - 50, first.top - 40, first.right - 50, first.bottom - 40};
    const std::vector<Step> steps = {
        {"maximise",
         screen,
         {SDL_WINDOWEVENT_MAXIMIZED, SDL_WINDOWEVENT_MOVED, SDL_WINDOWEVENT_SIZE_CHANGED},
         1},
        {"restore",
         first,
         {SDL_WINDOWEVENT_RESTORED, SDL_WINDOWEVENT_MOVED, SDL_WINDOWEVENT_SIZE_CHANGED},
         1},
        {"border drag keeping the top left",
         Box{first.left, first.top, first.left + 420, first.top + 310},
         {SDL_WINDOWEVENT_SIZE_CHANGED},
         1},
        {"drag from the top left corner",
         Box{first.left - 80, first.top - 60, first.left + 420, first.top + 310},
         {SDL_WINDOWEVENT_MOVED, SDL_WINDOWEVENT_SIZE_CHANGED},
         1},
        {"a size told before the move",
         moved,
         {SDL_WINDOWEVENT_SIZE_CHANGED, SDL_WINDOWEVENT_MOVED},
         1},
        {"a move alone",
         Box{moved.left + 7, moved.top + 9, moved.right + 7, moved.bottom + 9},
         {SDL_WINDOWEVENT_MOVED},
         0},
        {"the same size told again",
         Box{moved.left + 7, moved.top + 9, moved.right + 7, moved.bottom + 9},
         {SDL_WINDOWEVENT_SIZE_CHANGED},
         0},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        const int before = m_handler.count(WindowEventKind::Resize);
        m_handler.areas.clear();
        // The window is first put where the desktop would leave it, so every event of the step
        // sees the final position and size.
        SDL_SetWindowPosition(sdlWindow(), step.to.left, step.to.top);
        SDL_SetWindowSize(sdlWindow(), step.to.right - step.to.left, step.to.bottom - step.to.top);
        // What SDL queued by itself is replaced by the desktop's order.
        SDL_FlushEvent(SDL_WINDOWEVENT);
        for (Uint8 which : step.events)
            push(windowEvent(which));
        drain();
        // Moves alone and a size told again cost no Resize; each real size change costs exactly
        // one, whichever event reports it first.
        EXPECT_EQ(m_handler.count(WindowEventKind::Resize) - before, step.resizes);
        EXPECT_TRUE(sameBox(m_window->bounds(), step.to)) << show(m_window->bounds());
        if (step.resizes == 0)
            continue;
        const auto told =
            std::find_if(m_handler.events.rbegin(), m_handler.events.rend(),
                         [](const WindowEvent& e) { return e.kind == WindowEventKind::Resize; });
        if (told != m_handler.events.rend()) {
            EXPECT_TRUE(sameBox(told->bounds, step.to)) << show(told->bounds);
        }
        // The whole new content is drawn.
        const Box content{0, 0, step.to.right - step.to.left, step.to.bottom - step.to.top};
        EXPECT_TRUE(!m_handler.areas.empty() &&
                    sameArea(m_handler.areas.back(), areaOf({content})));
    }
}

// The shim answers the window's collapsed state as the desktop last told it.
TEST_F(WindowTest, IsIconicAnswersWhetherTheWindowIsCollapsed) {
    open(200, 100);
    EXPECT_FALSE(IsIconic(m_window.get()));
    push(windowEvent(SDL_WINDOWEVENT_MINIMIZED));
    drain();
    EXPECT_TRUE(IsIconic(m_window.get()));
    push(windowEvent(SDL_WINDOWEVENT_RESTORED));
    drain();
    EXPECT_FALSE(IsIconic(m_window.get()));
    // A null window answers false.
    EXPECT_FALSE(IsIconic(nullptr));
}

TEST_F(WindowTest, CloseAndQuit) {
    open(200, 100);
    // A handled close leaves the window to its owner.
    m_handler.answer = true;
    push(windowEvent(SDL_WINDOWEVENT_CLOSE));
    drain();
    EXPECT_EQ(m_handler.count(WindowEventKind::Close), 1);
    // A close the handler answers true for leaves the window open.
    EXPECT_FALSE(m_window->isDisposed());

    // A handled quit ends nothing by itself.
    SDL_Event quit{};
    quit.type = SDL_QUIT;
    push(quit);
    drain();
    EXPECT_EQ(m_handler.count(WindowEventKind::Quit), 1);
    EXPECT_FALSE(EventLoop::quitRequested());

    m_handler.answer = false;
    push(quit);
    drain();
    EXPECT_EQ(m_handler.count(WindowEventKind::Quit), 2);
    // Only a quit the handler leaves unanswered requests the end of the loop.
    EXPECT_TRUE(EventLoop::quitRequested());
    // run is called with the quit already requested, and the test goes on after it.
    EventLoop::run();

    // An unhandled close disposes of the window.
    const uint32_t id = m_window->sdlId();
    push(windowEvent(SDL_WINDOWEVENT_CLOSE));
    drain();
    EXPECT_TRUE(m_window->isDisposed());
    // Unhandled, the close disposes of the window and SDL destroys it.
    EXPECT_EQ(SDL_GetWindowFromID(id), nullptr);
    // Requests to a disposed window do nothing.
    m_window->show();
    m_window->invalidateAll();
    m_window->update();
    // A disposed window hands out an empty pixel buffer.
    EXPECT_TRUE(m_window->pixels().isEmpty());
    drain();
}

TEST_F(WindowTest, UserResizeFollowsThePointerWithinLimits) {
    open(300, 200);
    push(mouse(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_LEFT, 290, 190));
    drain();
    // The pointer is pressed at (290, 190) and the resize starts there with a minimum of 250 by
    // 150.
    m_window->startUserResize(290, 190, 250, 150);
    push(mouse(SDL_MOUSEMOTION, 0, 340, 230, SDL_BUTTON_LMASK));
    drain();
    // The pointer moved by (+50, +40), so 300 by 200 becomes 350 by 240.
    EXPECT_EQ(m_window->size(), (Window::Size{350, 240}));
    push(mouse(SDL_MOUSEMOTION, 0, 10, 10, SDL_BUTTON_LMASK));
    drain();
    // Moving back to (10, 10) would shrink both sides below the minimum, so each is held at 250 by
    // 150.
    EXPECT_EQ(m_window->size(), (Window::Size{250, 150}));
    push(mouse(SDL_MOUSEMOTION, 0, 400, 100, SDL_BUTTON_LMASK));
    push(mouse(SDL_MOUSEBUTTONUP, SDL_BUTTON_LEFT, 400, 100));
    drain();
    // (400, 100) is 110 right and 90 up from the press: the width becomes 410, while 110 high is
    // held at 150.
    EXPECT_EQ(m_window->size(), (Window::Size{410, 150}));
    // Only the press reached the handler; the end is one Resize.
    EXPECT_EQ(m_handler.count(WindowEventKind::MouseDown), 1);
    EXPECT_EQ(m_handler.count(WindowEventKind::MouseDrag), 0);
    EXPECT_EQ(m_handler.count(WindowEventKind::MouseUp), 0);
    ASSERT_EQ(m_handler.count(WindowEventKind::Resize), 1);

    // Asked for when the button is already up, it ends at once.
    m_window->startUserResize(10, 10, 250, 150);
    EXPECT_EQ(m_handler.count(WindowEventKind::Resize), 2);
    push(mouse(SDL_MOUSEMOTION, 0, 5, 5));
    drain();
    // With no resize running, motion reaches the handler as MouseMove.
    EXPECT_EQ(m_handler.count(WindowEventKind::MouseMove), 1);
}

TEST_F(WindowTest, RequestsFromOtherThreadsRunOnTheMainTask) {
    open(200, 100);
    Recorder control;
    const ControlId id = m_window->controls().add(Box{0, 0, 10, 10}, &control);
    std::shared_ptr<Window> window = m_window;
    std::thread worker([window, id] {
        window->setTitle("Caf\xE9");
        window->show();
        window->setSize(300, 150);
        window->controls().setBounds(id, Box{5, 5, 25, 25});
        window->invalidateRect(Box{0, 0, 1, 1});
    });
    worker.join();
    // Only posted so far.
    EXPECT_STREQ(SDL_GetWindowTitle(sdlWindow()), "");
    EXPECT_FALSE(SDL_GetWindowFlags(sdlWindow()) & SDL_WINDOW_SHOWN);
    EXPECT_EQ(control.count(WindowEventKind::BoundsChanged), 0);
    // The control list itself changes at once.
    EXPECT_TRUE(sameBox(m_window->controls().bounds(id), Box{5, 5, 25, 25}));

    drain();
    // SDL is handed a different byte string from the one set, while title() answers the bytes as
    // set.
    EXPECT_STREQ(SDL_GetWindowTitle(sdlWindow()), "Caf\xC3\xA9");
    EXPECT_EQ(m_window->title(), "Caf\xE9");
    EXPECT_TRUE(SDL_GetWindowFlags(sdlWindow()) & SDL_WINDOW_SHOWN);
    EXPECT_TRUE(m_window->isVisible());
    EXPECT_EQ(m_window->size(), (Window::Size{300, 150}));
    EXPECT_EQ(control.count(WindowEventKind::BoundsChanged), 1);
    // Every notice went to the handlers from the main task.
    EXPECT_FALSE(control.offMainTask);
    EXPECT_FALSE(m_handler.offMainTask);
    EXPECT_FALSE(gScreenUpdates.empty());

    // Disposed of from elsewhere: once, on the main task.
    const uint32_t sdlId = m_window->sdlId();
    std::thread disposer([window] {
        window->dispose();
        window->dispose();
    });
    disposer.join();
    // dispose marks the window at once, even from another thread, but SDL's window lives until the
    // main task runs the posted work.
    EXPECT_TRUE(m_window->isDisposed());
    EXPECT_NE(SDL_GetWindowFromID(sdlId), nullptr);
    drain();
    // Disposing twice still destroys the SDL window only once.
    EXPECT_EQ(SDL_GetWindowFromID(sdlId), nullptr);
}

TEST_F(WindowTest, WindowLastReleasedOnAnotherThreadIsDestroyedOnTheMainTask) {
    open(100, 100);
    const uint32_t sdlId = m_window->sdlId();
    // The test's own reference moves to the thread, so the reset there is the last one.
    std::thread last([window = std::move(m_window)]() mutable { window.reset(); });
    last.join();
    // Releasing the last reference off the main task leaves the SDL window in place until the main
    // task drains.
    EXPECT_NE(SDL_GetWindowFromID(sdlId), nullptr);
    drain();
    EXPECT_EQ(SDL_GetWindowFromID(sdlId), nullptr);
}

TEST_F(WindowTest, CursorRequestsAreExchangedAndAppliedOnTheMainTask) {
    open(100, 100);
    using platform::Cursor;
    using platform::CursorKind;
    Cursor::set(CursorKind::Arrow);
    EXPECT_EQ(Cursor::applied(), CursorKind::Arrow);

    CursorKind previous = CursorKind::Arrow;
    std::thread other([&previous] {
        // set answers the kind requested before it, here the Arrow set above.
        previous = Cursor::set(CursorKind::OpenHand);
        Cursor::set(CursorKind::ClosedHand);
    });
    other.join();
    EXPECT_EQ(previous, CursorKind::Arrow);
    EXPECT_EQ(Cursor::requested(), CursorKind::ClosedHand);
    // Off the main task the requests are only recorded: requested() has the last one, applied() is
    // unchanged until the drain.
    EXPECT_EQ(Cursor::applied(), CursorKind::Arrow);
    drain();
    EXPECT_EQ(Cursor::applied(), CursorKind::ClosedHand);

    // Hiding twice hides once; any other shape shows the pointer again.
    Cursor::set(CursorKind::Hidden);
    Cursor::set(CursorKind::Hidden);
    EXPECT_EQ(SDL_ShowCursor(SDL_QUERY), SDL_DISABLE);
    // Moving from Hidden to any other shape shows the pointer again, and set answers Hidden as the
    // previous kind.
    EXPECT_EQ(Cursor::set(CursorKind::Wait), CursorKind::Hidden);
    EXPECT_EQ(SDL_ShowCursor(SDL_QUERY), SDL_ENABLE);

    for (CursorKind hand : {CursorKind::OpenHand, CursorKind::ClosedHand}) {
        const char* const* rows = Cursor::picture(hand);
        ASSERT_NE(rows, nullptr);
        // Each hand picture is square: kPictureSide rows of kPictureSide characters.
        for (int y = 0; y < Cursor::kPictureSide; ++y)
            EXPECT_EQ(std::strlen(rows[y]), size_t(Cursor::kPictureSide)) << "row " << y;
    }
}
