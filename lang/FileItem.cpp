// SPDX-License-Identifier: MIT
#include "lang/FileItem.h"

#include "platform/Shims.h"

namespace lang {

// This matches its own name first, then asks ResourceItem's chain of names.
bool FileItem::typeof(const char* name) const {
    return strcmpi(name, "FileItem") == 0 || ResourceItem::typeof(name);
}

} // namespace lang
