// SPDX-License-Identifier: MIT
#include "io/ByteArrayInputStream.h"

#include "lang/ResourceFile.h"
#include "lang/ResourceItem.h"
#include "platform/Shims.h"

#include <algorithm>
#include <cstring>

namespace io {

// Null data forces size 0, and a negative size is clamped to 0.
ByteArrayInputStream::ByteArrayInputStream(unsigned char* data, int size)
    : m_data(data), m_size(data ? std::max(size, 0) : 0) {}

ByteArrayInputStream::ByteArrayInputStream(const lang::String& name) {
    lang::ResourceFile* file = lang::getResourceFile();
    if (!file) return;
    // A leading + is dropped before the name is looked up; without a resource file or item the
    // stream keeps its initial state.
    m_item = file->getResource(name.startsWith("+") ? name.substring(1) : name);
    if (m_item) {
        m_data = m_item->getData();
        m_size = m_data ? std::max(m_item->getSize(), 0) : 0;
    }
}

ByteArrayInputStream::~ByteArrayInputStream() {
    // m_item is set only by the name constructor, so only a looked-up item is released.
    if (m_item) m_item->release();
}

int ByteArrayInputStream::read() {
    if (m_pos >= m_size) return -1;
    return m_data[m_pos++];
}

int ByteArrayInputStream::read(unsigned char* buf, int off, int len) {
    const int n = std::min(len, m_size - m_pos);
    // n <= 0 covers both len <= 0 and the end of data, and returns 0 rather than -1.
    if (n <= 0) return 0;
    std::memcpy(buf + off, m_data + m_pos, static_cast<size_t>(n));
    m_pos += n;
    return n;
}

long ByteArrayInputStream::skip(long n) {
    // Clamped before adding, so that no n can overflow the position.
    const long target = std::clamp(n, -static_cast<long>(m_pos), static_cast<long>(m_size - m_pos));
    m_pos += static_cast<int32_t>(target);
    return target;
}

bool ByteArrayInputStream::typeof(const char* name) const {
    return strcmpi(name, "ByteArrayInputStream") == 0 || InputStream::typeof(name);
}

} // namespace io
