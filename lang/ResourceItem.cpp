// SPDX-License-Identifier: MIT
#include "lang/ResourceItem.h"

#include "platform/Shims.h"

namespace lang {

bool ResourceItem::typeof(const char* name) const {
    // Answers to "ResourceItem" and, through Object::typeof, to "Object", in any letter case.
    return strcmpi(name, "ResourceItem") == 0 || Object::typeof(name);
}

} // namespace lang
