// SPDX-License-Identifier: MIT
#include "lang/IntArray.h"

#include "platform/Shims.h"

#include <algorithm>
#include <cstring>

namespace lang {

// Every call puts a new zero-filled block in place of the old one, and a negative n counts as 0.
void IntArray::setSize(int n) {
    n = std::max(n, 0);
    int32_t* block = new int32_t[n]();
    if (data)
        std::memcpy(block, data, sizeof(int32_t) * std::min<int>(length, n));
    delete[] data;
    data = block;
    length = n;
}

bool IntArray::typeof(const char* name) const { return strcmpi(name, "IntArray") == 0 || Object::typeof(name); }

} // namespace lang
