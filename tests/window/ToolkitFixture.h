// SPDX-License-Identifier: MIT
// A frame on SDL's dummy video driver and a fake screen, for the tests of
// events, components and frames.
#pragma once

#include "platform/EventLoop.h"
#include "platform/Window.h"
#include "window/Component.h"
#include "window/Event.h"
#include "window/Frame.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <functional>
#include <vector>

namespace toolkit_test {

inline platform::Box gScreen{0, 0, 1024, 746};
inline platform::Box fakeScreen() { return gScreen; }

// Dispatches until nothing is left to do.
inline void drain() {
    while (platform::EventLoop::dispatchOne(0.02)) {
    }
}

// Runs the loop until done() holds, for at most 5 seconds.
inline bool pumpUntil(const std::function<bool()>& done) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (!done()) {
        if (std::chrono::steady_clock::now() >= deadline) return false;
        platform::EventLoop::dispatchOne(0.01);
    }
    return true;
}

// What a component's hooks received.
struct Seen {
    int32_t id;
    int32_t x;
    int32_t y;
    uint32_t modifiers;
    int32_t key;
    int32_t clickCount;
    bool targetIsArg;
};

// A component that records its hooks; keyDown answers true for the keys in
// taken.
class Recorder : public window::Component {
public:
    bool mouseDown(window::Event* e, int, int) override { return note(e); }
    bool mouseUp(window::Event* e, int, int) override { return note(e); }
    bool mouseMove(window::Event* e, int, int) override { return note(e); }
    bool mouseDrag(window::Event* e, int, int) override { return note(e); }
    bool keyDown(window::Event* e, int key) override {
        note(e);
        for (int k : taken)
            if (k == key) return true;
        return false;
    }
    bool keyUp(window::Event* e, int) override { return note(e); }
    void paint(window::Graphics&) override { ++paints; }

    std::vector<Seen> seen;
    std::vector<int> taken;
    int paints = 0;

private:
    bool note(window::Event* e) {
        seen.push_back(Seen{e->id, e->x, e->y, e->modifiers, e->key, e->clickCount, e->target == e->arg});
        return false;
    }
};

class ToolkitTest : public ::testing::Test {
protected:
    void SetUp() override {
        setenv("SDL_VIDEODRIVER", "dummy", 0);
        gScreen = platform::Box{0, 0, 1024, 746};
        m_previousScreen = platform::Window::setScreenBoundsSource(&fakeScreen);
    }

    void TearDown() override {
        drain();
        platform::Window::setScreenBoundsSource(m_previousScreen);
    }

    // A frame of 320 x 240 with a panel at (10, 20, 200, 150) holding a
    // child at (30, 40, 50, 60); the frame's record ends with the test.
    template <class F = window::Frame>
    F* openFrame(const util::RectangleNM& r = util::RectangleNM(0, 0, 320, 240)) {
        auto* frame = new F;
        m_frames.emplace_back(frame, [](window::Frame* f) { f->release(); });
        EXPECT_TRUE(frame->create(nullptr, r));
        drain();
        return frame;
    }

    platform::Window::ScreenBoundsSource m_previousScreen = nullptr;
    std::vector<std::unique_ptr<window::Frame, void (*)(window::Frame*)>> m_frames;
};

// Releases a component at the end of a scope.
struct Releaser {
    lang::Object* object;
    ~Releaser() { object->release(); }
};

} // namespace toolkit_test
