// SPDX-License-Identifier: MIT
#pragma once

#include "lang/Object.h"

#include <cstdint>

namespace jigsaw {

// One tip of the tips banner: the number of its text resource, whether the
// game currently wants it, and how often it was shown in this game.
//
// Threads: a plain record of the banner's; the banner's lock rule covers it.
class GameTip : public lang::Object {
public:
    GameTip(int id, bool enabled) : id(id), enabled(enabled) {}

    bool typeof(const char* name) const override;
    static const char* type() { return "GameTip"; }

    int32_t id;
    bool enabled;
    int32_t timesShown = 0;
};

} // namespace jigsaw
