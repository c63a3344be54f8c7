// SPDX-License-Identifier: MIT
#include "lang/ObjectArray.h"

#include "lang/Lock.h"
#include "platform/Shims.h"

#include <algorithm>
#include <cstring>

namespace lang {

void ObjectArray::setSize(int n) {
    Lock lock(*this, Lock::NoRef);
    // A negative size becomes 0, giving an empty, non-null block.
    n = std::max(n, 0);
    // The trailing () value-initialises the block, so every new slot starts null.
    Object** block = new Object*[n]();
    if (data)
        std::memcpy(block, data, sizeof(Object*) * std::min<int>(length, n));
    delete[] data;
    data = block;
    length = n;
}

ObjectArray& ObjectArray::operator=(ObjectArray& other) {
    if (&other == this)
        return *this;
    Lock lock(*this, Lock::NoRef);
    // setSize locks this monitor again inside the same lock; the monitor is recursive, so this
    // does not block.
    setSize(other.length);
    // Copies the pointers only; other is not locked while it is read.
    for (int i = 0; i < length; ++i)
        data[i] = other.data[i];
    return *this;
}

bool ObjectArray::typeof(const char* name) const {
    return strcmpi(name, "ObjectArray") == 0 || Object::typeof(name);
}

} // namespace lang
