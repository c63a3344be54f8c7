// SPDX-License-Identifier: MIT
#pragma once

namespace lang {

// Adopts one reference that the caller owns and releases it when the block
// ends.
template <class T> class TRelease {
public:
    explicit TRelease(T* p) : m_p(p) {}
    ~TRelease() {
        if (m_p)
            m_p->release();
    }
    TRelease(const TRelease&) = delete;
    TRelease& operator=(const TRelease&) = delete;

    TRelease& operator=(T* p) {
        if (m_p)
            m_p->release();
        m_p = p;
        return *this;
    }

    T* operator->() const { return m_p; }
    operator T*() const { return m_p; }

private:
    T* m_p;
};

} // namespace lang
