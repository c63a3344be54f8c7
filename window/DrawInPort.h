// SPDX-License-Identifier: MIT
#pragma once

#include "window/Graphics.h"

namespace window {

// Makes a context's port current for a block: beginDrawing on entry,
// endDrawing on every way out.
class DrawInPort {
public:
    explicit DrawInPort(Graphics& g) : m_g(g) { m_g.beginDrawing(); }
    explicit DrawInPort(Graphics* g) : DrawInPort(*g) {}
    ~DrawInPort() { m_g.endDrawing(); }
    DrawInPort(const DrawInPort&) = delete;
    DrawInPort& operator=(const DrawInPort&) = delete;

private:
    Graphics& m_g;
};

} // namespace window
