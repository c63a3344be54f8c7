// SPDX-License-Identifier: MIT
#pragma once

#include "platform/Alert.h"
#include "platform/KeyboardFocus.h"
#include "platform/Raster.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

struct SDL_Window;
union SDL_Event;

namespace platform {

class FontFace;

// The alert the program draws itself: a small window centred on the
// screen, never wider nor taller than it, with the caption in bold, the
// text wrapped below it (a long path broken where it must; a text too long
// for the screen shortened in the middle of its path, an ellipsis in place
// of what is left out) and the buttons at the bottom right, the default one
// rightmost and marked. Return answers the default
// button and Escape the cancel button (the only button when there is no
// other); a click answers the button clicked; closing the window answers as
// Escape does, and so does another program's destroying it (a tool that
// takes windows away, as `xdotool windowclose` does), after which the
// program goes on whatever the X server refuses about the window (see
// GoneWindows). A quit that the desktop asks of the program (a signal, the
// session closing, the close box of the program's window) puts the alert
// away the same way, or answers Quit where the alert asks whether to quit;
// the program then takes the request as ever, and should that raise the
// question whether to quit, it is answered Quit without being shown: the
// desktop asks once, whatever alert was up.
//
// It is modal as the desktop's message box is: show runs a loop of its own
// on the main task until the player answers, and nothing else of the
// program runs meanwhile (no posted work, no blocking call, no event for
// the program's windows), so that nothing happens behind an open question.
// Input meant for the program's other windows is dropped, except the
// release of a button or key already down when the alert came; so is the
// keyboard's coming to any of them, and its leaving the window the alert
// belongs to (see below). That release and their other events wait, in
// order, until the alert is answered. An exposed window is shown again at
// once from the pixels it already has, so the game's window keeps its
// picture on screen.
//
// The alert takes the keyboard while it is up, as the window manager's
// modal dialog of the program's window, and takes it back from that window
// should a click give it there; it gives it back when it closes, to the
// program's window the player works in (which sees nothing of the handing
// over: it is not made inactive), or, where the program has no window, to
// whatever window of the desktop had it.
class AlertWindow {
public:
    // Shows the alert and waits for the answer. Nothing where the player
    // sees no display (Window::display), or when no window can be opened,
    // with the reason on standard error. Main task.
    static std::optional<AlertButton> show(const AlertRequest& request);

    // For tests: called on the main task once the alert is first on screen;
    // it may push SDL events for the alert to take. Null for none.
    using Watcher = std::function<void(AlertWindow&)>;
    static void setWatcher(Watcher watcher);

    // What a watcher may look at, in window coordinates.
    uint32_t sdlId() const { return m_sdlId; }
    int32_t width() const { return m_width; }
    int32_t height() const { return m_height; }
    // The caption's and the text's lines together.
    Box textBounds() const { return m_textBounds; }
    // Those lines as drawn, in UTF-8, the caption's first.
    std::vector<std::string> lines() const;
    // The button that gives answer; empty when the alert has none.
    Box buttonBounds(AlertButton answer) const;
    // The pixels as drawn (0xAARRGGBB), before they go to the screen.
    const PixelBuffer& pixels() const { return m_buffer; }

    AlertWindow(const AlertWindow&) = delete;
    AlertWindow& operator=(const AlertWindow&) = delete;

private:
    struct Button {
        std::string label;
        AlertButton answer;
        Box bounds;
    };
    struct Line {
        std::u32string characters;
        const FontFace* face;
        int32_t baseline;
    };

    explicit AlertWindow(const AlertRequest& request);
    ~AlertWindow();

    void layOut(const AlertRequest& request);
    bool open(const std::string& title);
    void draw();
    void present();
    std::optional<AlertButton> run();
    std::optional<AlertButton> take(const SDL_Event& event);
    AlertButton quitAnswer() const;
    void takeKeyboard();
    void takeKeyboardBack();
    int buttonAt(int32_t x, int32_t y) const;

    SDL_Window* m_sdl = nullptr;
    uint32_t m_sdlId = 0;
    // The window as the X server knows it, 0 off X, and whether another
    // program destroyed it.
    unsigned long m_xWindow = 0;
    bool m_destroyedByOthers = false;
    // The program's window the alert belongs to, 0 for none, and what had
    // the keyboard before the alert took it.
    uint32_t m_ownerId = 0;
    KeyboardFocus m_focusBefore;
    // Whether the alert has asked for the keyboard: not while it is not
    // yet on screen.
    bool m_keyboardAsked = false;
    // Take-backs of the keyboard from the program's window, each less than
    // kTakeBackSpacingMs after the one before, and when the last was.
    static constexpr int kTakeBacksInARow = 4;
    static constexpr uint64_t kTakeBackSpacingMs = 1000;
    int m_takeBacksInARow = 0;
    uint64_t m_lastTakeBack = 0;
    int32_t m_width = 0;
    int32_t m_height = 0;
    std::vector<Line> m_lines;
    std::vector<Button> m_buttons;
    Box m_textBounds{0, 0, 0, 0};
    AlertButtons m_buttonsAsked = AlertButtons::Ok;
    AlertButton m_escapeAnswer = AlertButton::Default;
    // The button Return presses, drawn as the default one.
    AlertButton m_returnAnswer = AlertButton::Default;
    // The button under a press that has not been let go, -1 for none, and
    // whether the pointer is still on it.
    int m_pressed = -1;
    bool m_pressedInside = false;
    std::vector<uint32_t> m_pixels;
    PixelBuffer m_buffer;
    // The mouse buttons and keys down when the alert came: their releases
    // belong to the program.
    uint32_t m_buttonsDownBefore = 0;
    std::vector<bool> m_keysDownBefore;
    // SDL events of the program, held back until the alert is answered.
    std::vector<SDL_Event> m_heldBack;
    // Whether the desktop's quit, the last event held back, answered it.
    bool m_putAwayByQuit = false;
};

} // namespace platform
