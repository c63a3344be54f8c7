// SPDX-License-Identifier: MIT
#include "platform/Alert.h"

#include "platform/AlertWindow.h"
#include "platform/Window.h"
#include "platform/Windows1252.h"

#include <SDL.h>

#include <atomic>
#include <cstdio>
#include <optional>

namespace platform {

namespace {

class HeadlessAlertBackend : public AlertBackend {
public:
    AlertButton show(const AlertRequest& request) override {
        std::fprintf(stderr, "Alert: %s\n%s\n", request.caption.c_str(), request.text.c_str());
        std::fflush(stderr);
        return AlertButton::Default;
    }
};

// Where the player sees the display: the program's own alert window, which
// wraps its text to fit the screen, answers a quit the desktop asks for and
// hands the keyboard back; SDL's message box (which does neither) only
// where no window of ours can open.
class SeenAlertBackend : public AlertBackend {
public:
    AlertButton show(const AlertRequest& request) override {
        if (std::optional<AlertButton> answer = AlertWindow::show(request)) return *answer;
        return showInMessageBox(request);
    }

private:
    AlertButton showInMessageBox(const AlertRequest& request) {
        const std::string& caption = request.caption;
        const std::string& text = request.text;

        SDL_MessageBoxButtonData buttons[2] = {};
        int count = 1;
        switch (request.buttons) {
        case AlertButtons::Ok:
            buttons[0] = {SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT | SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT,
                          static_cast<int>(AlertButton::Default), "OK"};
            break;
        case AlertButtons::OkCancel:
            buttons[0] = {SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT, static_cast<int>(AlertButton::Cancel), "Cancel"};
            buttons[1] = {SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT, static_cast<int>(AlertButton::Default), "OK"};
            count = 2;
            break;
        case AlertButtons::YesNo:
            buttons[0] = {SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT, static_cast<int>(AlertButton::Cancel), "No"};
            buttons[1] = {SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT, static_cast<int>(AlertButton::Default), "Yes"};
            count = 2;
            break;
        case AlertButtons::QuitCancel:
            // In the order of the program's own alert: Cancel, the keys'
            // answer, on the right.
            buttons[0] = {0, static_cast<int>(AlertButton::Default), "Quit"};
            buttons[1] = {SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT |
                              SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT,
                          static_cast<int>(AlertButton::Cancel), "Cancel"};
            count = 2;
            break;
        }

        SDL_MessageBoxData data{};
        // The default button sits on the right, where the player expects it.
        data.flags = SDL_MESSAGEBOX_INFORMATION | SDL_MESSAGEBOX_BUTTONS_LEFT_TO_RIGHT;
        data.window = nullptr;
        data.title = caption.c_str();
        data.message = text.c_str();
        data.numbuttons = count;
        data.buttons = buttons;

        int pressed = -1;
        if (SDL_ShowMessageBox(&data, &pressed) != 0) {
            std::fprintf(stderr, "Alert: cannot show a message box: %s\n", SDL_GetError());
            return m_headless.show(request);
        }
        // Closing the box without a button is the way out: cancel where
        // there is one.
        if (pressed == static_cast<int>(AlertButton::Default))
            return AlertButton::Default;
        return count == 2 ? AlertButton::Cancel : AlertButton::Default;
    }

private:
    HeadlessAlertBackend m_headless;
};

// Never destroyed: a thread may still show an alert while the program ends.
AlertBackend& chosenBackend() {
    static HeadlessAlertBackend& headless = *new HeadlessAlertBackend;
    static SeenAlertBackend& seen = *new SeenAlertBackend;
    static AlertBackend& chosen =
        Window::display() == Window::Display::Seen ? static_cast<AlertBackend&>(seen) : headless;
    return chosen;
}

std::atomic<AlertBackend*> gOverride{nullptr};
std::atomic<int> gUp{0};
std::atomic<uint32_t> gComingsAndGoings{0};

// The text as the alert takes it: UTF-8, whole. The alert window shortens
// a text too long for the screen where it can best be spared.
std::string utf8Of(const char* s, AlertEncoding encoding) {
    if (!s)
        return std::string();
    return encoding == AlertEncoding::Windows1252 ? windows1252ToUtf8(s) : wellFormedUtf8(s);
}

} // namespace

AlertButton ScriptedAlertBackend::show(const AlertRequest& request) {
    shown.push_back(request);
    if (answers.empty())
        return AlertButton::Default;
    const AlertButton answer = answers.front();
    answers.pop_front();
    return answer;
}

AlertButton Alert::show(const char* caption, const char* text, AlertButtons buttons,
                        AlertEncoding encoding) {
    AlertRequest request{utf8Of(caption, encoding), utf8Of(text, encoding), buttons};
    AlertBackend* backend = gOverride.load(std::memory_order_acquire);
    // The count goes up before and down after the change is counted, so
    // that a reader who finds no alert up also finds the change.
    gUp.fetch_add(1, std::memory_order_acq_rel);
    gComingsAndGoings.fetch_add(1, std::memory_order_acq_rel);
    struct Answered {
        ~Answered() {
            gComingsAndGoings.fetch_add(1, std::memory_order_acq_rel);
            gUp.fetch_sub(1, std::memory_order_acq_rel);
        }
    } answered;
    return (backend ? *backend : chosenBackend()).show(request);
}

AlertBackend* Alert::setBackend(AlertBackend* backend) { return gOverride.exchange(backend, std::memory_order_acq_rel); }

int Alert::upNow() {
    return gUp.load(std::memory_order_acquire);
}

uint32_t Alert::comingsAndGoings() {
    return gComingsAndGoings.load(std::memory_order_acquire);
}

} // namespace platform
