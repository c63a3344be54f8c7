// SPDX-License-Identifier: MIT
#include "sprite/ScoreObject.h"

#include "platform/Shims.h"

namespace sprite {

// Stores all four values as given; nothing here checks them or the name.
ScoreObject::ScoreObject(const lang::String& name, int score, int level, int setting)
    : m_name(name), m_score(score), m_level(level), m_setting(setting) {}

// Matches its own class name without regard to case, then asks the base, so any ancestor's name
// also answers true.
bool ScoreObject::typeof(const char* name) const {
    return strcmpi(name, "ScoreObject") == 0 || Object::typeof(name);
}

} // namespace sprite
