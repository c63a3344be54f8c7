// SPDX-License-Identifier: MIT
#include "window/CDC.h"

#include "platform/Port.h"
#include "platform/Shims.h"

namespace window {

CDC::CDC(void* window, void* data) : m_data(data), m_window(window) {}

CDC::CDC(platform::Port& port, void* window, void* data)
    : m_data(data), m_window(window), m_port(&port) {}

// Only this constructor sets m_ownsPort, so the destructor deletes the port made here and never a
// window's port.
CDC::CDC(platform::Surface& world) : m_port(new platform::Port(world)), m_ownsPort(true) {}

CDC::~CDC() {
    if (m_ownsPort) delete m_port;
}

void CDC::detach() {
    // With no port the call does nothing.
    if (m_port) m_port->setTarget(platform::PixelBuffer{});
}

bool CDC::typeof(const char* name) const {
    return strcmpi(name, "CDC") == 0 || Object::typeof(name);
}

} // namespace window
