// SPDX-License-Identifier: MIT
#include "jigsaw/screens/GameTip.h"

#include "platform/Shims.h"

namespace jigsaw {

// Compares the name in any case, then passes it up the Object type chain.
bool GameTip::typeof(const char* name) const {
    return strcmpi(name, "GameTip") == 0 || lang::Object::typeof(name);
}

} // namespace jigsaw
