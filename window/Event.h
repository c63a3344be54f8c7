// SPDX-License-Identifier: MIT
#pragma once

#include "lang/Object.h"

#include <cstdint>

namespace window {

// One action of the player (or a notice of the program) as the components
// receive it. Whoever makes a record owns one reference and releases it when
// done; a receiver that keeps it beyond the call takes its own.
//
// Threads: the fields are written by the maker before the record is handed
// on and read-only afterwards; the count is the object's atomic count.
class Event : public lang::Object {
public:
    static constexpr int32_t MOUSE_DOWN = 1;
    static constexpr int32_t MOUSE_MOVE = 2;
    static constexpr int32_t MOUSE_UP = 3;
    static constexpr int32_t MOUSE_DRAG = 4;
    static constexpr int32_t KEY_DOWN = 5;
    static constexpr int32_t KEY_UP = 6;
    // An animation ran to its end; arg is the sprite.
    static constexpr int32_t ANIMATION_FINISHED = 7;

    // Bits of modifiers.
    static constexpr uint32_t COMMAND = 1;
    static constexpr uint32_t SHIFT = 2;
    // Always set together with COMMAND, so the secondary button reads 5.
    static constexpr uint32_t SECONDARY = 4;

    // Both take a reference on target and on arg, which must not be null.
    // x, y and when are left for the maker to fill in.
    Event(lang::Object* target, int id, lang::Object* arg);
    Event(lang::Object& target, int id, lang::Object& arg);
    ~Event() override;
    Event(const Event&) = delete;
    Event& operator=(const Event&) = delete;

    bool typeof(const char* name) const override;
    static const char* type() { return "Event"; }

    int32_t id;
    int32_t x = 0;
    int32_t y = 0;
    uint32_t modifiers = 0;
    int32_t key = 0;
    int32_t clickCount = 0;
    // lang::System::currentTimeMillis when the record was made.
    int32_t when = 0;
    lang::Object* arg;
    lang::Object* target;
};

} // namespace window
