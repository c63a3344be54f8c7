// SPDX-License-Identifier: MIT
#include "lang/Integer.h"

#include "platform/Shims.h"

namespace lang {

bool Integer::equals(Object& other) const {
    // The cast relies on typeof having matched "Integer" by name without regard to case, for this
    // class or any class that answers to it; the two values then compare directly.
    return other.typeof(type()) && static_cast<Integer&>(other).m_value == m_value;
}

bool Integer::typeof(const char* name) const {
    return strcmpi(name, "Integer") == 0 || Object::typeof(name);
}

} // namespace lang
