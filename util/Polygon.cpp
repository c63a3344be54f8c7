// SPDX-License-Identifier: MIT
#include "util/Polygon.h"

#include "platform/Shims.h"

namespace util {

// Matches "Polygon" through strcmpi, otherwise defers to the name check of Object.
bool Polygon::typeof(const char* name) const {
    return strcmpi(name, "Polygon") == 0 || Object::typeof(name);
}

} // namespace util
