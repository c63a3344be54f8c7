// SPDX-License-Identifier: MIT
#pragma once

#include "lang/Object.h"
#include "platform/Shims.h"

namespace util {

// Walks a snapshot of a container's contents.
class Enumeration : public lang::Object {
public:
    virtual bool hasMoreElements() = 0;
    // No reference is added to the answer.
    virtual lang::Object* nextElement() = 0;

    bool typeof(const char* name) const override {
        return strcmpi(name, "Enumeration") == 0 || lang::Object::typeof(name);
    }
};

} // namespace util
