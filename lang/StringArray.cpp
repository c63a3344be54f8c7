// SPDX-License-Identifier: MIT
#include "lang/StringArray.h"

#include "platform/Shims.h"

namespace lang {

// Matches "StringArray" regardless of case, then defers to the object array's test for base names.
bool StringArray::typeof(const char* name) const {
    return strcmpi(name, "StringArray") == 0 || ObjectArray::typeof(name);
}

} // namespace lang
