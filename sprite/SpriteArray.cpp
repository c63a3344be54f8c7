// SPDX-License-Identifier: MIT
#include "sprite/SpriteArray.h"

#include "platform/Shims.h"

namespace sprite {

// Matches its own class name in any letter case, falling back to the object array's check for base
// names.
bool SpriteArray::typeof(const char* name) const {
    return strcmpi(name, "SpriteArray") == 0 || ObjectArray::typeof(name);
}

} // namespace sprite
