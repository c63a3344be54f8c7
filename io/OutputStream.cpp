// SPDX-License-Identifier: MIT
#include "io/OutputStream.h"

#include "platform/Shims.h"

namespace io {

bool OutputStream::typeof(const char* name) const {
    // Derived typeof chains pass through here before lang::Object::typeof.
    return strcmpi(name, "OutputStream") == 0 || Object::typeof(name);
}

} // namespace io
