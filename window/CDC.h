// SPDX-License-Identifier: MIT
#pragma once

#include "lang/Object.h"

namespace platform {
class Port;
class Surface;
} // namespace platform

namespace window {

// Names what a drawing context draws on: a window (with the window's port)
// or an image's offscreen world. The drawing surface of an image owns a port
// on the world's pixels; contexts made with create() share one record.
//
// Threads: the record's fields do not change after construction except by
// detach(), which the image calls on the thread that frees its pixels.
class CDC : public lang::Object {
public:
    CDC() = default;
    CDC(void* window, void* data);
    // A window's record with the port its pixels are drawn through; the
    // port belongs to the window.
    CDC(platform::Port& port, void* window, void* data);
    // The drawing surface of an offscreen world: a port of its own on the
    // world's pixels, origin (0, 0), clip wide open.
    explicit CDC(platform::Surface& world);
    ~CDC() override;
    CDC(const CDC&) = delete;
    CDC& operator=(const CDC&) = delete;

    void* getWindow() const { return m_window; }
    void* getData() const { return m_data; }
    // The port drawn into, or null when the record names none.
    platform::Port* port() const { return m_port; }

    // The world's pixels are going away: the port keeps its state but draws
    // nothing from now on, so that a context still holding the record
    // cannot write into freed pixels.
    void detach();

    bool typeof(const char* name) const override;
    static const char* type() { return "CDC"; }

private:
    void* m_data = nullptr;
    void* m_window = nullptr;
    platform::Port* m_port = nullptr;
    bool m_ownsPort = false;
};

} // namespace window
