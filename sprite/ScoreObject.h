// SPDX-License-Identifier: MIT
#pragma once

#include "lang/Object.h"
#include "lang/String.h"

#include <cstdint>

namespace sprite {

// One entry of a high-score table.
class ScoreObject : public lang::Object {
public:
    // Copies the name and keeps the score, level and setting unchanged.
    ScoreObject(const lang::String& name, int score, int level, int setting);

    const lang::String& name() const { return m_name; }
    int score() const { return m_score; }
    int level() const { return m_level; }
    int setting() const { return m_setting; }

    // True for "ScoreObject" in any letter case, or for any name the base accepts.
    bool typeof(const char* name) const override;

private:
    lang::String m_name;
    // Held as 32-bit fields, while the constructor and getters use plain int.
    int32_t m_score;
    int32_t m_level;
    int32_t m_setting;
};

} // namespace sprite
