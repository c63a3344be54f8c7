// SPDX-License-Identifier: MIT
#include "lang/ByteArray.h"

#include "platform/Shims.h"

#include <algorithm>
#include <cstring>

namespace lang {

// Every call allocates a new zero-filled block, even at the same size, so a pointer taken from
// data before the call no longer points into the array.
void ByteArray::setSize(int n) {
    // A negative size counts as 0.
    n = std::max(n, 0);
    unsigned char* block = new unsigned char[n]();
    // Going from 5 to 3 keeps 3 bytes; going from 3 to 5 copies 3 and leaves 2 zeros.
    if (data)
        std::memcpy(block, data, sizeof(unsigned char) * std::min<int>(length, n));
    delete[] data;
    data = block;
    length = n;
}

bool ByteArray::typeof(const char* name) const { return strcmpi(name, "ByteArray") == 0 || Object::typeof(name); }

} // namespace lang
