// SPDX-License-Identifier: MIT
#include "sprite/SpriteBase.h"

#include "platform/Shims.h"

namespace sprite {

void SpriteBase::handleAction(lang::Object*, const lang::String&) {}

bool SpriteBase::nextFrame(int, util::RectangleNM&, util::Region&) {
    return false;
}

bool SpriteBase::typeof(const char* name) const {
    return strcmpi(name, "SpriteBase") == 0 || Object::typeof(name);
}

} // namespace sprite
