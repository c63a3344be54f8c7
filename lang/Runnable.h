// SPDX-License-Identifier: MIT
#pragma once

#include "lang/ObjectI.h"
#include "platform/Shims.h"

namespace lang {

// A body of work that a lang::Thread can run. An interface: the object that
// implements it supplies the reference count and the monitor.
class Runnable : public ObjectI {
public:
    virtual bool typeof(const char* name) const { return strcmpi(name, "Runnable") == 0; }
    virtual void run() = 0;

protected:
    ~Runnable() = default;
};

} // namespace lang
