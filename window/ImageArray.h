// SPDX-License-Identifier: MIT
#pragma once

#include "lang/ObjectArray.h"
#include "window/Image.h"

namespace window {

// An object array whose elements are images; like its base it takes no
// references, so the images outlive the array on their own.
class ImageArray : public lang::ObjectArray {
public:
    ImageArray() = default;
    explicit ImageArray(int n) : ObjectArray(n) {}

    // The block holds image pointers stored as object pointers; an element
    // reads and writes as an Image*.
    class Element {
    public:
        explicit Element(lang::Object*& slot) : m_slot(slot) {}
        Element& operator=(Image* image) {
            m_slot = image;
            return *this;
        }
        Element& operator=(const Element& other) {
            m_slot = other.m_slot;
            return *this;
        }
        operator Image*() const { return static_cast<Image*>(m_slot); }
        Image* operator->() const { return static_cast<Image*>(m_slot); }

    private:
        lang::Object*& m_slot;
    };

    // Unchecked, like the base.
    Element operator[](int i) { return Element(data[i]); }
    Image* operator[](int i) const { return static_cast<Image*>(data[i]); }
    bool typeof(const char* name) const override;
};

} // namespace window
