// SPDX-License-Identifier: MIT
#include "sprite/SpriteBase.h"

#include "platform/Shims.h"
#include "sprite/SpriteHolder.h"

namespace sprite {

void SpriteBase::handleAction(lang::Object*, const lang::String&) {}

bool SpriteBase::nextFrame(int, util::RectangleNM&, util::Region&) {
    return false;
}

bool SpriteBase::atRest() {
    return false;
}

void SpriteBase::wake() {
    if (m_awake.exchange(true, std::memory_order_acq_rel)) return;
    if (SpriteHolder* h = holder()) h->childWoke(*this);
}

bool SpriteBase::settle() {
    if (!atRest()) return false;
    // The exchange takes in any change made before a wake that found the
    // sprite still awake; a change after it wakes the sprite anew.
    m_awake.exchange(false, std::memory_order_acq_rel);
    if (atRest()) return true;
    // Changed meanwhile: either its wake came after the exchange and the
    // holder has it again already, or no wake was seen and it stays awake
    // here.
    return m_awake.exchange(true, std::memory_order_acq_rel);
}

bool SpriteBase::typeof(const char* name) const {
    return strcmpi(name, "SpriteBase") == 0 || Object::typeof(name);
}

} // namespace sprite
