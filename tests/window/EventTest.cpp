// SPDX-License-Identifier: MIT
// Event records, key translation and the 'Qvtz' work carried to the main
// task.
#include "ToolkitFixture.h"

#include "platform/MainTask.h"
#include "window/CustomEvents.h"

#include <thread>

using namespace toolkit_test;

class EventTest : public ToolkitTest {};
using platform::WindowEvent;
using platform::WindowEventKind;

// The event takes its own reference to both target and arg, so each count goes from the test's 1
// to 2 and falls back to 1 once the event is released.
TEST_F(EventTest, RecordHoldsTargetAndArgUntilItGoes) {
    auto* target = new lang::Object;
    auto* arg = new lang::Object;
    auto* e = new window::Event(target, window::Event::KEY_DOWN, arg);
    EXPECT_EQ(target->refCount(), 2);
    EXPECT_EQ(arg->refCount(), 2);
    EXPECT_EQ(e->modifiers, 0u);
    EXPECT_EQ(e->key, 0);
    EXPECT_EQ(e->clickCount, 0);
    EXPECT_TRUE(e->typeof("event"));
    e->release();
    EXPECT_EQ(target->refCount(), 1);
    EXPECT_EQ(arg->refCount(), 1);
    // The test's own references go last, after the event has already let go of its hold.
    target->release();
    arg->release();
}

TEST_F(EventTest, KeysBecomeRecordsByTheKeyRules) {
    window::Frame* frame = openFrame();
    auto* child = new Recorder;
    Releaser hold{child};
    child->create(frame, util::RectangleNM(0, 0, 50, 50));

    struct Case {
        const char* name;
        WindowEventKind kind;
        uint8_t character;
        uint16_t keyCode;
        uint32_t modifiers;
        int32_t key;
        uint32_t recordedModifiers;
    };
    // Enter maps to 13 on down but 3 on up. A function key becomes its key code plus 1000 either
    // way. 0xE9 read as a signed byte gives -23. Of modifiers 3 only bit 1 is kept, and a key up
    // records none.
    const Case cases[] = {
        {"enter down", WindowEventKind::KeyDown, platform::kCharEnter, 0x4C, 0, 13, 0},
        {"enter up", WindowEventKind::KeyUp, platform::kCharEnter, 0x4C, 0, 3, 0},
        {"F1 down", WindowEventKind::KeyDown, platform::kCharFunctionKey, 0x7A, 0, 0x7A + 1000, 0},
        {"F1 up", WindowEventKind::KeyUp, platform::kCharFunctionKey, 0x7A, 0, 0x7A + 1000, 0},
        {"high character", WindowEventKind::KeyDown, 0xE9, 0, 0, -23, 0},
        {"command a down", WindowEventKind::KeyDown, 'a', 0, 1, 'a', 1},
        {"shift bit dropped", WindowEventKind::KeyDown, 'A', 0, 3, 'A', 1},
        {"key up carries none", WindowEventKind::KeyUp, 'a', 0, 1, 'a', 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        child->seen.clear();
        WindowEvent e;
        e.kind = c.kind;
        e.character = c.character;
        e.keyCode = c.keyCode;
        e.modifiers = c.modifiers;
        child->handleWindowEvent(e);
        ASSERT_EQ(child->seen.size(), 1u);
        // Downs are recorded with id 5 and ups with id 6.
        EXPECT_EQ(child->seen[0].id, c.kind == WindowEventKind::KeyDown ? 5 : 6);
        EXPECT_EQ(child->seen[0].key, c.key);
        EXPECT_EQ(child->seen[0].modifiers, c.recordedModifiers);
        EXPECT_TRUE(child->seen[0].targetIsArg);
    }
}

namespace {

// Records the 'Qvtz' kinds it is given and where they ran.
class KindRecorder : public window::Component {
public:
    // ANDing means one run off the main thread leaves the flag false for good; every kind is
    // answered noErr.
    int handleCarbonEvent(const window::CarbonEvent& ev) override {
        kinds.push_back(ev.kind);
        onMainTask = onMainTask && platform::isMainThread();
        return window::noErr;
    }
    std::vector<uint32_t> kinds;
    // Starts true so it stays true only if every recorded run was on the main thread.
    bool onMainTask = true;
};

} // namespace

TEST_F(EventTest, QvtzFromAnotherThreadRunsOnTheMainTaskInOrder) {
    auto* target = new KindRecorder;
    Releaser hold{target};
    // The repeats of 1 and 13 make the test check order and duplicates, not just which kinds
    // arrived.
    const std::vector<uint32_t> posted{1, 13, 8, 2, 7, 9, 10, 11, 12, 1, 13};
    std::thread poster([&] {
        for (uint32_t kind : posted)
            target->PostCarbonEvent(window::kEventClassQvtz, kind, 2);
    });
    // Once the poster has finished, each post is only queued: none has run until drain.
    poster.join();
    // The posts keep the target alive until they have run.
    EXPECT_EQ(target->refCount(), 1 + static_cast<int>(posted.size()));
    EXPECT_TRUE(target->kinds.empty());
    drain();
    // Every post ran once, in the order it was posted.
    EXPECT_EQ(target->kinds, posted);
    EXPECT_TRUE(target->onMainTask);
    // Each post drops its reference after running, leaving only the test's own.
    EXPECT_EQ(target->refCount(), 1);
}

TEST_F(EventTest, UnhandledQvtzClimbsToTheFrame) {
    // A user resize posted to a component inside the frame is the frame's to
    // carry out; a kind nobody takes is left.
    struct Grip : window::Frame {
        // Answers with whatever the frame's own handling returns, keeping each answer to check the
        // climb.
        int handleCarbonEvent(const window::CarbonEvent& ev) override {
            answers.push_back(window::Frame::handleCarbonEvent(ev));
            return answers.back();
        }
        std::vector<int> answers;
    };
    Grip* frame = openFrame<Grip>();
    auto* child = new Recorder;
    Releaser hold{child};
    child->create(frame, util::RectangleNM(0, 0, 50, 50));
    window::CarbonEvent ev;
    ev.kind = window::kQvtzUserResize;
    ev.h = 10;
    ev.v = 10;
    window::PostCustomEvent(child, ev);
    // The same record is reused with a kind the frame does not take.
    ev.kind = 9;
    window::PostCustomEvent(child, ev);
    drain();
    // Both posts reached the frame from the child: the resize was handled, kind 9 came back as not
    // handled.
    EXPECT_EQ(frame->answers, (std::vector<int>{window::noErr, window::eventNotHandledErr}));
}
