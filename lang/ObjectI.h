// SPDX-License-Identifier: MIT
#pragma once

namespace lang {

class Object;
class String;

// The operations every object of the class library offers: reference
// counting and a monitor. Interfaces (lang::Runnable) derive from this alone;
// classes with state derive from lang::Object.
class ObjectI {
public:
    virtual void addRef() = 0;
    virtual void release() = 0;
    virtual void sync() = 0;
    virtual void unsync() = 0;
    virtual int hashValue() const = 0;
    virtual bool equals(Object& other) const = 0;
    virtual String toString() = 0;
    virtual void wait() = 0;
    virtual void wait(long ms) = 0;
    virtual void notify() = 0;
    virtual void notifyAll() = 0;

protected:
    // Objects are destroyed through release(), never through an interface.
    ~ObjectI() = default;
};

} // namespace lang
