// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>
#include <deque>
#include <string>
#include <vector>

namespace platform {

// Which buttons a standard alert offers. Ok has one button, which is both
// the default and the way out. QuitCancel asks whether to quit when that
// gives something up: there Cancel is the button Return and Escape press,
// but a backend that cannot ask answers Quit, so that a program nobody can
// answer still ends.
enum class AlertButtons { Ok, OkCancel, YesNo, QuitCancel };

// The button that ended an alert. Yes and Quit answer Default, No answers
// Cancel.
enum class AlertButton { Default = 1, Cancel = 2 };

// How the caption and the text of an alert are written: the program's own
// bytes (Windows Latin-1), or UTF-8 where a text holds what the system
// names, such as a path (see MessageText).
enum class AlertEncoding { Windows1252, Utf8 };

// An alert as it is shown: the caption is the bold message, the text the
// explanation. Both are well-formed UTF-8, and whole.
struct AlertRequest {
    std::string caption;
    std::string text;
    AlertButtons buttons = AlertButtons::Ok;
};

// A way of showing alerts. show runs on the main task only and blocks until
// the player answers.
class AlertBackend {
public:
    virtual ~AlertBackend() = default;
    virtual AlertButton show(const AlertRequest& request) = 0;
};

// For tests: records every alert and answers the scripted buttons in turn,
// then the default button once the script has run out.
class ScriptedAlertBackend : public AlertBackend {
public:
    AlertButton show(const AlertRequest& request) override;

    std::vector<AlertRequest> shown;
    std::deque<AlertButton> answers;
};

// The standard alert. The backend is chosen on first use: where the player
// sees the display (Window::display), the program's own alert window, and
// where that cannot open, SDL's message box; else a headless one that
// writes the alert to standard error and answers the default button. An
// alert that no window can show is answered the headless way too.
class Alert {
public:
    // Main task only. Caption and text reach the backend whole; bytes of a
    // UTF-8 text that are not UTF-8 show as U+FFFD.
    static AlertButton show(const char* caption, const char* text, AlertButtons buttons,
                            AlertEncoding encoding = AlertEncoding::Windows1252);

    // Replaces the backend (tests); null restores the one chosen at start.
    // Answers the backend that was in place, null for the chosen one.
    static AlertBackend* setBackend(AlertBackend* backend);

    // Whatever the backend, the program's clocks may ask whether the player
    // has been reading an alert meanwhile; any thread. upNow is how many
    // alerts wait for an answer now (one shown while another waits counts
    // too). comingsAndGoings counts every alert shown and every one
    // answered: two readings that differ mean an alert came or went between
    // them.
    static int upNow();
    static uint32_t comingsAndGoings();
};

} // namespace platform
