// SPDX-License-Identifier: MIT
#include "lang/String.h"
#include "platform/Alert.h"
#include "platform/EventLoop.h"
#include "platform/MainTask.h"
#include "platform/Shims.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <string>
#include <thread>

using platform::AlertButton;
using platform::AlertButtons;
using platform::AlertRequest;

namespace {

// Records on which thread each alert was shown, besides the script.
class RecordingBackend : public platform::ScriptedAlertBackend {
public:
    // The and-ing keeps onMain false for the rest of the test once any alert reaches show off the
    // main thread; the scripted base class then records the request and gives the next scripted
    // answer.
    AlertButton show(const AlertRequest& request) override {
        onMain = onMain && platform::isMainThread();
        return ScriptedAlertBackend::show(request);
    }
    // Starts true, so a test that shows no alert also reads true.
    bool onMain = true;
};

// Each test gets a fresh recording backend, and TearDown clears it so that no later test reaches
// an object that is gone.
class AlertTest : public ::testing::Test {
protected:
    void SetUp() override { platform::Alert::setBackend(&m_backend); }
    void TearDown() override { platform::Alert::setBackend(nullptr); }
    RecordingBackend m_backend;
};

} // namespace

TEST_F(AlertTest, MessageBoxAnswersByTypeAndButton) {
    struct Case {
        unsigned long type;
        AlertButton pressed;
        AlertButtons shown;
        int expected;
    };
    // Each case scripts one press and checks both the buttons the type asks for and the number
    // MessageBox returns: type 4 shows YesNo and gives 6 for Default but 2 for Cancel, while types
    // 2 and 3 show only Ok.
    const Case cases[] = {
        {0, AlertButton::Default, AlertButtons::Ok, 1},
        {1, AlertButton::Default, AlertButtons::OkCancel, 1},
        {1, AlertButton::Cancel, AlertButtons::OkCancel, 2},
        {4, AlertButton::Default, AlertButtons::YesNo, 6},
        {4, AlertButton::Cancel, AlertButtons::YesNo, 2},
        {7, AlertButton::Default, AlertButtons::QuitCancel, 1},
        {7, AlertButton::Cancel, AlertButtons::QuitCancel, 2},
        {2, AlertButton::Default, AlertButtons::Ok, 1},
        {3, AlertButton::Default, AlertButtons::Ok, 1},
        // A one-button alert cannot be cancelled.
        {0, AlertButton::Cancel, AlertButtons::Ok, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "type " << c.type << " button " << static_cast<int>(c.pressed));
        // Cleared per case so that the size check counts only this call's alert.
        m_backend.shown.clear();
        m_backend.answers = {c.pressed};
        EXPECT_EQ(MessageBox(nullptr, "text", "caption", c.type), c.expected);
        // ASSERT rather than EXPECT, so a missing alert ends the case before shown[0] is read.
        ASSERT_EQ(m_backend.shown.size(), 1u);
        EXPECT_EQ(m_backend.shown[0].buttons, c.shown);
        EXPECT_EQ(m_backend.shown[0].caption, "caption");
        EXPECT_EQ(m_backend.shown[0].text, "text");
    }
}

// Nothing of a long caption or text is lost on the way: the end of a long
// path is where the name the player needs stands.
TEST_F(AlertTest, CaptionAndTextReachTheBackendWhole) {
    const std::string longCaption(300, 'c');
    const std::string longText = std::string(255, 't') + "\xE9tail";
    // The caption runs past 255 bytes, and the text puts its one non-ASCII byte at position 255.
    // Without kMessageBoxUtf8 that byte is converted, so E9 arrives as the two bytes C3 A9.
    EXPECT_EQ(MessageBox(nullptr, lang::String(longText.c_str()), longCaption.c_str(), 0), 1);
    // A null caption reaches the backend as an empty string.
    EXPECT_EQ(MessageBox(nullptr, "", nullptr, 0), 1);
    ASSERT_EQ(m_backend.shown.size(), 2u);
    EXPECT_EQ(m_backend.shown[0].caption, longCaption);
    EXPECT_EQ(m_backend.shown[0].text, std::string(255, 't') + "\xC3\xA9tail");
    EXPECT_EQ(m_backend.shown[1].caption, "");
}

// The alert takes UTF-8: the program's own bytes are converted, a text of
// UTF-8 (one that names a path) is kept whatever its length, and bytes in
// it that are not UTF-8 show as U+FFFD.
TEST_F(AlertTest, TextsReachTheAlertAsUtf8) {
    const std::string japanese = "\xE5\x86\x99\xE7\x9C\x9F"; // two letters
    const struct {
        const char* name;
        std::string text;
        unsigned long type;
        std::string shown;
    } cases[] = {
        {"the program's own bytes", "Zo\xEB \x80", 0, "Zo\xC3\xAB \xE2\x82\xAC"},
        {"UTF-8",
         "Zo\xC3\xAB \xC3\x87"
         "a\xC4\x9Fr\xC4\xB1 " +
             japanese,
         kMessageBoxUtf8,
         "Zo\xC3\xAB \xC3\x87"
         "a\xC4\x9Fr\xC4\xB1 " +
             japanese},
        {"UTF-8 with bytes that are not", "Zo\xEB \xE5\x86", kMessageBoxUtf8 | 1,
         "Zo\xEF\xBF\xBD \xEF\xBF\xBD\xEF\xBF\xBD"},
        {"UTF-8 past 255 characters", std::string(254, 'x') + japanese, kMessageBoxUtf8,
         std::string(254, 'x') + japanese},
    };
    // Buttons follow bit 1 of the type alone, so kMessageBoxUtf8 | 1 still shows OkCancel.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        m_backend.shown.clear();
        MessageBox(nullptr, c.text.c_str(), "Pelmaroo", c.type);
        ASSERT_EQ(m_backend.shown.size(), 1u);
        EXPECT_EQ(m_backend.shown[0].text, c.shown);
        EXPECT_EQ(m_backend.shown[0].caption, "Pelmaroo");
        EXPECT_EQ(m_backend.shown[0].buttons,
                  (c.type & 1) ? AlertButtons::OkCancel : AlertButtons::Ok);
    }
}

// run() keeps the main thread in the event loop while the caller blocks inside MessageBox. The
// caller quits the loop only after it has its answer, and join comes after run so the loop can
// serve the alert first. An alert shown on the caller's own thread would turn onMain false.
TEST_F(AlertTest, MessageBoxFromAnotherThreadIsShownOnTheMainTask) {
    m_backend.answers = {AlertButton::Cancel};
    std::atomic<int> answer{0};
    std::thread caller([&] {
        answer = MessageBox(nullptr, "Save the puzzle?", "Pelmaroo", 4);
        platform::EventLoop::quit();
    });
    platform::EventLoop::run();
    caller.join();
    EXPECT_EQ(answer, 2);
    EXPECT_TRUE(m_backend.onMain);
    ASSERT_EQ(m_backend.shown.size(), 1u);
    EXPECT_EQ(m_backend.shown[0].text, "Save the puzzle?");
}

// No fixture here, so no backend is set and the first MessageBox picks one; SDL_VIDEODRIVER must
// be set before that call.
TEST(Alert, WithoutADisplayTheAlertGoesToStandardErrorAndAnswersTheDefault) {
    // The backend is chosen on first use; the tests run headless.
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    testing::internal::CaptureStderr();
    // With no display the default is the answer, so type 1 gives 1 rather than 2.
    const int answer = MessageBox(nullptr, "No puzzles installed", "Pelmaroo", 1);
    // Standard error is UTF-8, whichever way the text came.
    MessageBox(nullptr, "Caf\xE9", "Pelmaroo", 0);
    MessageBox(nullptr,
               "/home/\xC3\x87"
               "a\xC4\x9Fr\xC4\xB1",
               "Pelmaroo", kMessageBoxUtf8);
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(answer, 1);
    EXPECT_NE(err.find("Pelmaroo"), std::string::npos);
    EXPECT_NE(err.find("No puzzles installed"), std::string::npos);
    // The newlines on both sides check that the converted text stands alone on its own line: byte
    // E9 becomes C3 A9, as in the backend case.
    EXPECT_NE(err.find("\nCaf\xC3\xA9\n"), std::string::npos) << err;
    // Text flagged as UTF-8 is written through with its bytes unchanged.
    EXPECT_NE(err.find("\n/home/\xC3\x87"
                       "a\xC4\x9Fr\xC4\xB1\n"),
              std::string::npos)
        << err;
}
