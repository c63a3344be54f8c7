// SPDX-License-Identifier: MIT
#pragma once

namespace sprite {

class SpriteBase;

// Whatever steps sprites of its own from frame to frame: a container its
// children, the canvas its layers, a sprite a part that it draws itself. A
// sprite at rest is not stepped until it wakes; its wake comes here, so that
// the holder steps it again (and wakes in its turn, up to the canvas).
//
// Threads: childWoke runs on whatever thread changed the child, under any of
// the engine's locks but a sprite's dirty lock; it takes nothing but a leaf
// lock of its own.
class SpriteHolder {
public:
    // child, at rest until now, has something to do in the next frame.
    virtual void childWoke(SpriteBase& child) = 0;

protected:
    ~SpriteHolder() = default;
};

} // namespace sprite
