// SPDX-License-Identifier: MIT
#pragma once

#include "lang/Object.h"

#include <cstdint>

namespace lang {

// The bytes of one named item of the resource files. Whoever gets an item
// from the chain owns it and releases it.
class ResourceItem : public Object {
public:
    virtual unsigned char* getData() = 0;
    virtual int32_t getSize() = 0;

    bool typeof(const char* name) const override;
};

} // namespace lang
