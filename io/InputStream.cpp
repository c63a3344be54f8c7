// SPDX-License-Identifier: MIT
#include "io/InputStream.h"

#include "platform/Shims.h"

namespace io {

bool InputStream::typeof(const char* name) const {
    // Derived typeof chains pass through here before lang::Object::typeof.
    return strcmpi(name, "InputStream") == 0 || Object::typeof(name);
}

} // namespace io
