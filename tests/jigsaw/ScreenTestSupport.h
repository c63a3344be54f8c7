// SPDX-License-Identifier: MIT
// A game canvas that records the sounds it plays, an options store in
// memory and mouse events, for the tests of the game's screens.
#pragma once

#include "jigsaw/JigsawCanvas.h"
#include "lang/String.h"
#include "sprite/Sprite.h"
#include "sprite/User.h"
#include "util/Point.h"
#include "window/Event.h"

#include <algorithm>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace screen_test {

// Integer options in memory; every write is recorded by key.
class MemoryUser : public sprite::User {
public:
    int getIntOption(const lang::String& key, int def) override {
        const auto it = values.find(key.c_str());
        return it == values.end() ? def : it->second;
    }
    void setIntOption(const lang::String& key, int v) override {
        values[key.c_str()] = v;
        writes.emplace_back(key.c_str());
    }

    std::map<std::string, int> values;
    std::vector<std::string> writes;
};

// The canvas of the run, w x h, with the eight sounds that make buttons
// click; it records each sound it is asked to play instead of playing it.
class TestCanvas : public jigsaw::JigsawCanvas {
public:
    TestCanvas(int w, int h, sprite::User* user) {
        storeSize(w, h);
        m_soundClips.setSize(8);
        user->addRef();
        m_user = user;
    }
    using JigsawCanvas::playSound;
    void playSound(int i) override { sounds.push_back(i); }
    int clicks() const {
        return static_cast<int>(std::count(sounds.begin(), sounds.end(), int{SoundClick}));
    }

    std::vector<int> sounds;
};

// A mouse event of id (press, move, release) at (x, y) of the canvas; the
// caller releases it.
inline window::Event* mouse(lang::Object& target, int id, int x, int y) {
    auto* e = new window::Event(target, id, target);
    e->x = x;
    e->y = y;
    return e;
}

// The first point of the sprite's rectangle, in its parent's coordinates,
// where its current picture is opaque and keep holds; (-1, -1) when none.
inline util::Point opaquePoint(sprite::Sprite& s,
                               const std::function<bool(int, int)>& keep = nullptr) {
    const util::RectangleNM r(*s.getBounding());
    for (int y = r.y; y < r.y + r.height; ++y)
        for (int x = r.x; x < r.x + r.width; ++x)
            if (s.hittestImage(x, y) && (!keep || keep(x, y))) return util::Point(x, y);
    return util::Point(-1, -1);
}

} // namespace screen_test
