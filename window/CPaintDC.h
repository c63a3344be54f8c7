// SPDX-License-Identifier: MIT
#pragma once

#include "platform/Shims.h"
#include "window/CDC.h"

namespace window {

// The record made for one repaint of a window.
class CPaintDC : public CDC {
public:
    explicit CPaintDC(void* window) : CDC(window, nullptr) {}
    CPaintDC(platform::Port& port, void* window) : CDC(port, window, nullptr) {}

    bool typeof(const char* name) const override {
        return strcmpi(name, "CPaintDC") == 0 || CDC::typeof(name);
    }
    static const char* type() { return "CPaintDC"; }
};

} // namespace window
