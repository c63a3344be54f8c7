// SPDX-License-Identifier: MIT
#pragma once

#include "lang/Object.h"
#include "platform/Shims.h"

#include <cstdint>

namespace util {

// A size in pixels. Copies are fresh objects with the same fields.
class Dimension : public lang::Object {
public:
    Dimension() = default;
    Dimension(int w, int h) : width(w), height(h) {}
    Dimension(const Dimension&) = default;
    Dimension& operator=(const Dimension&) = default;

    bool typeof(const char* name) const override {
        return strcmpi(name, "Dimension") == 0 || lang::Object::typeof(name);
    }

    int32_t width = 0;
    int32_t height = 0;
};

} // namespace util
