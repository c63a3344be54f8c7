// SPDX-License-Identifier: MIT
#include "lang/Class.h"

#include "platform/Shims.h"
#include "util/Hashtable.h"

namespace lang {

util::Hashtable* Class::s_hshClasses = nullptr;

Class::Class(const String& name) : m_name(name) {
    if (!s_hshClasses)
        s_hshClasses = new util::Hashtable;
    s_hshClasses->put(m_name, this);
}

Class::~Class() {
    if (!s_hshClasses)
        return;
    // The removal drops the registry's reference to this object. Whatever
    // the count is now (0 when the destruction came from a release), that
    // release must not start a second destruction.
    addRef();
    addRef();
    s_hshClasses->remove(m_name);
    if (s_hshClasses->size() == 0) {
        s_hshClasses->release();
        s_hshClasses = nullptr;
    }
}

bool Class::typeof(const char* name) const {
    return strcmpi(name, "Class") == 0 || Object::typeof(name);
}

} // namespace lang
