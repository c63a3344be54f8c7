// SPDX-License-Identifier: MIT
#include "window/ImageArray.h"

#include "platform/Shims.h"

namespace window {

// Answers true for the name "ImageArray", compared without regard to case, and otherwise defers to
// ObjectArray's check, so base type names also match.
bool ImageArray::typeof(const char* name) const {
    return strcmpi(name, "ImageArray") == 0 || ObjectArray::typeof(name);
}

} // namespace window
