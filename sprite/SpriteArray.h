// SPDX-License-Identifier: MIT
#pragma once

#include "lang/ObjectArray.h"
#include "sprite/SpriteBase.h"

namespace sprite {

// An object array whose elements are sprites. Like its base it takes no
// references: whoever fills it keeps the sprites alive.
class SpriteArray : public lang::ObjectArray {
public:
    SpriteArray() = default;
    explicit SpriteArray(int n) : ObjectArray(n) {}

    // The block holds sprite pointers stored as object pointers; an element
    // reads and writes as a SpriteBase*.
    class Element {
    public:
        explicit Element(lang::Object*& slot) : m_slot(slot) {}
        Element& operator=(SpriteBase* sprite) {
            m_slot = sprite;
            return *this;
        }
        Element& operator=(const Element& other) {
            m_slot = other.m_slot;
            return *this;
        }
        operator SpriteBase*() const { return static_cast<SpriteBase*>(m_slot); }
        SpriteBase* operator->() const { return static_cast<SpriteBase*>(m_slot); }

    private:
        lang::Object*& m_slot;
    };

    // Unchecked, like the base.
    Element operator[](int i) { return Element(data[i]); }
    SpriteBase* operator[](int i) const { return static_cast<SpriteBase*>(data[i]); }

    bool typeof(const char* name) const override;
};

} // namespace sprite
