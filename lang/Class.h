// SPDX-License-Identifier: MIT
#pragma once

#include "lang/Object.h"
#include "lang/String.h"

namespace util {
class Hashtable;
}

namespace lang {

// A class object: stands for a class by name and makes new instances of it.
// Every class object enters itself by name into one registry, which exists
// exactly while some class object does. The class objects are static
// instances made at start-up and destroyed at exit, so the registry is
// touched by the main thread only.
class Class : public Object {
public:
    explicit Class(const String& name);
    ~Class() override;
    Class(const Class&) = delete;
    Class& operator=(const Class&) = delete;

    bool typeof(const char* name) const override;
    // A new object (count 1) of the class this object stands for.
    virtual Object* newInstance() = 0;

    // Class name to class object; null while no class object exists.
    static util::Hashtable* s_hshClasses;

private:
    String m_name;
};

} // namespace lang
