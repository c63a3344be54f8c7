// SPDX-License-Identifier: MIT
// Components in a frame: mouse routing, keyboard focus and the key's climb
// up the parent chain, painting.
#include "ToolkitFixture.h"

#include "platform/Port.h"
#include "window/Cursor.h"

#include <SDL.h>

#include <thread>

using namespace toolkit_test;

class ComponentTest : public ToolkitTest {};
using platform::WindowEvent;
using platform::WindowEventKind;

namespace {

WindowEvent mouse(WindowEventKind kind, int x, int y, uint32_t modifiers = 0) {
    WindowEvent e;
    e.kind = kind;
    e.x = x;
    e.y = y;
    e.modifiers = modifiers;
    e.clickCount = kind == WindowEventKind::MouseDown ? 2 : 0;
    return e;
}

WindowEvent key(WindowEventKind kind, uint8_t character) {
    WindowEvent e;
    e.kind = kind;
    e.character = character;
    return e;
}

class RecordingFrame : public window::Frame {
public:
    bool keyDown(window::Event* e, int) override {
        keys.push_back(e->key);
        return false;
    }
    std::vector<int> keys;
};

} // namespace

TEST_F(ComponentTest, MouseGoesToTheComponentUnderItOnlyInAnActiveWindow) {
    window::Frame* frame = openFrame();
    auto* child = new Recorder;
    Releaser hold{child};
    child->create(frame, util::RectangleNM(10, 20, 100, 50));

    frame->handleWindowEvent(WindowEvent{WindowEventKind::Deactivate});
    EXPECT_FALSE(frame->handleWindowEvent(mouse(WindowEventKind::MouseDown, 15, 25)));
    EXPECT_TRUE(child->seen.empty());

    frame->handleWindowEvent(WindowEvent{WindowEventKind::Activate});
    // Delivered, but still left to the standard handling of the click.
    EXPECT_FALSE(frame->handleWindowEvent(mouse(WindowEventKind::MouseDown, 15, 25, 5)));
    ASSERT_EQ(child->seen.size(), 1u);
    EXPECT_EQ(child->seen[0].id, 1);
    EXPECT_EQ(child->seen[0].x, 5);
    EXPECT_EQ(child->seen[0].y, 5);
    EXPECT_EQ(child->seen[0].modifiers, 5u);
    EXPECT_EQ(child->seen[0].clickCount, 2);

    // An up is followed by a move at the same point without modifiers.
    child->seen.clear();
    EXPECT_TRUE(frame->handleWindowEvent(mouse(WindowEventKind::MouseUp, 109, 69, 7)));
    ASSERT_EQ(child->seen.size(), 2u);
    EXPECT_EQ(child->seen[0].id, 3);
    EXPECT_EQ(child->seen[0].modifiers, 7u);
    EXPECT_EQ(child->seen[1].id, 2);
    EXPECT_EQ(child->seen[1].modifiers, 0u);
    EXPECT_EQ(child->seen[1].x, 99);
    EXPECT_EQ(child->seen[1].y, 49);

    // Outside every component nobody handles it.
    child->seen.clear();
    EXPECT_FALSE(frame->handleWindowEvent(mouse(WindowEventKind::MouseDrag, 200, 200)));
    EXPECT_TRUE(child->seen.empty());
}

TEST_F(ComponentTest, FocusRequestedElsewhereAndKeysClimbTheParentChain) {
    RecordingFrame* frame = openFrame<RecordingFrame>();
    auto* panel = new Recorder;
    Releaser holdPanel{panel};
    panel->create(frame, util::RectangleNM(0, 0, 200, 150));
    auto* child = new Recorder;
    Releaser holdChild{child};
    child->create(panel, util::RectangleNM(30, 40, 50, 60));
    panel->taken = {'p'};

    std::thread([&] { child->requestFocus(); }).join();
    drain();
    EXPECT_EQ(frame->topLevelWindow()->controls().focus(), child->control());

    // The panel takes 'p': the climb stops there.
    EXPECT_TRUE(child->handleWindowEvent(key(WindowEventKind::KeyDown, 'p')));
    EXPECT_EQ(child->seen.size(), 1u);
    EXPECT_EQ(panel->seen.size(), 1u);
    EXPECT_TRUE(frame->keys.empty());

    // Nobody takes 'x': it reaches the frame and is left unhandled.
    EXPECT_FALSE(child->handleWindowEvent(key(WindowEventKind::KeyDown, 'x')));
    EXPECT_EQ(frame->keys, std::vector<int>{'x'});

    // A key up goes to the focused component only.
    child->seen.clear();
    panel->seen.clear();
    EXPECT_TRUE(child->handleWindowEvent(key(WindowEventKind::KeyUp, 'x')));
    EXPECT_EQ(child->seen.size(), 1u);
    EXPECT_TRUE(panel->seen.empty());
}

// Through the window: a key that no component of the focused one's chain
// takes is left unhandled, and the window then offers it to its own
// handler, the frame, whose keyDown so sees it a second time.
TEST_F(ComponentTest, UnhandledKeyReachesTheFrameTwiceThroughTheWindow) {
    RecordingFrame* frame = openFrame<RecordingFrame>();
    auto* child = new Recorder;
    Releaser hold{child};
    child->create(frame, util::RectangleNM(10, 20, 100, 50));
    frame->topLevelWindow()->controls().setFocus(child->control());

    auto pressReturn = [&] {
        SDL_Event e{};
        e.type = SDL_KEYDOWN;
        e.key.windowID = frame->topLevelWindow()->sdlId();
        e.key.keysym.scancode = SDL_SCANCODE_RETURN;
        e.key.keysym.sym = SDLK_RETURN;
        ASSERT_EQ(SDL_PushEvent(&e), 1) << SDL_GetError();
        drain();
    };
    pressReturn();
    ASSERT_EQ(child->seen.size(), 1u);
    EXPECT_EQ(child->seen[0].key, 13);
    EXPECT_EQ(frame->keys, (std::vector<int>{13, 13}));

    // Taken on the way up, it reaches the frame not at all.
    child->seen.clear();
    frame->keys.clear();
    child->taken = {13};
    pressReturn();
    EXPECT_EQ(child->seen.size(), 1u);
    EXPECT_TRUE(frame->keys.empty());
}

TEST_F(ComponentTest, ComponentWithoutControlIgnoresResizeAndFocus) {
    auto* loose = new Recorder;
    Releaser hold{loose};
    loose->resize(10, 10);
    loose->requestFocus();
    EXPECT_FALSE(platform::EventLoop::dispatchOne(0));
    EXPECT_EQ(loose->getSize().width, 0);
    EXPECT_EQ(loose->getGraphics(), nullptr);
}

TEST_F(ComponentTest, ResizeAndRepaintGoThroughTheWindow) {
    window::Frame* frame = openFrame();
    auto* child = new Recorder;
    Releaser hold{child};
    child->create(frame, util::RectangleNM(10, 20, 100, 50));
    child->setBackground(window::Color(0x12, 0x34, 0x56));
    child->resize(60, 30);
    drain();
    EXPECT_EQ(child->getSize().width, 60);
    EXPECT_EQ(child->getBounds().height, 30);
    EXPECT_EQ(child->getBounds().x, 10);

    child->paints = 0;
    child->repaint();
    drain();
    EXPECT_GE(child->paints, 1);
    platform::PixelBuffer pixels = frame->topLevelWindow()->pixels();
    ASSERT_FALSE(pixels.isEmpty());
    // update() fills from the port's origin over the component's size,
    // clipped to the component's own area.
    EXPECT_EQ(pixels.row(20)[10] & 0xFFFFFF, 0x123456u);
    EXPECT_NE(pixels.row(55)[75] & 0xFFFFFF, 0x123456u);
}

TEST_F(ComponentTest, CursorSetElsewhereIsKeptAndAppliedOnTheMainTask) {
    window::Frame* frame = openFrame();
    std::thread([&] { frame->setCursor(&window::Cursor::hand); }).join();
    EXPECT_EQ(frame->cursor(), &window::Cursor::hand);
    drain();
    frame->setCursor(&window::Cursor::none);
    frame->setCursor(&window::Cursor::none);
    EXPECT_TRUE(frame->cursorHidden());
    frame->setCursor(&window::Cursor::normal);
    EXPECT_FALSE(frame->cursorHidden());
    EXPECT_EQ(static_cast<unsigned long>(*frame->cursor()), 0u);
}
