// SPDX-License-Identifier: MIT
#pragma once

#include "lang/Object.h"

#include <cstdint>

namespace window {

// A pointer shape, named by its theme cursor number. The shared cursors are
// made before main and never destroyed, since a thread may still set one
// while the program ends; components hold references to them.
//
// Threads: a cursor never changes after construction. SetCursor() puts the
// shape on the screen on the main task; called elsewhere, the desktop's
// pointer layer carries it there.
class Cursor : public lang::Object {
public:
    // The number of the shape that hides the pointer; not a theme cursor.
    static constexpr uint32_t kHidden = 4444;

    explicit Cursor(uint32_t theme) : m_theme(theme) {}

    operator unsigned long() const { return m_theme; }
    void SetCursor() const;
    // Puts the shape of a theme number on the screen; unknown numbers give
    // the arrow.
    static void Apply(unsigned long theme);

    bool typeof(const char* name) const override;
    static const char* type() { return "Cursor"; }

    static Cursor& normal;
    static Cursor& text;
    static Cursor& cross;
    static Cursor& wait;
    static Cursor& closedHand;
    static Cursor& openHand;
    static Cursor& hand;
    static Cursor& none;

private:
    uint32_t m_theme;
};

} // namespace window
