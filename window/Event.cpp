// SPDX-License-Identifier: MIT
#include "window/Event.h"

#include "platform/Shims.h"

namespace window {

// target and arg are both dereferenced here, so neither may be null.
Event::Event(lang::Object* target, int id, lang::Object* arg) : id(id), arg(arg), target(target) {
    target->addRef();
    arg->addRef();
}

Event::Event(lang::Object& target, int id, lang::Object& arg) : Event(&target, id, &arg) {}

// Releases the two references the constructor took, arg first.
Event::~Event() {
    arg->release();
    target->release();
}

bool Event::typeof(const char* name) const { return strcmpi(name, "Event") == 0 || Object::typeof(name); }

} // namespace window
