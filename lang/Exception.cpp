// SPDX-License-Identifier: MIT
#include "lang/Exception.h"

#include "platform/Shims.h"

namespace lang {

bool Exception::typeof(const char* name) const {
    return strcmpi(name, "Exception") == 0 || Object::typeof(name);
}

} // namespace lang
