// SPDX-License-Identifier: MIT
#pragma once

#include "io/InputStream.h"
#include "lang/String.h"

#include <cstdint>

namespace lang {
class ResourceItem;
}

namespace io {

// Bytes of a block in memory: either the caller's, borrowed, or those of an
// item of the resource files, which the stream keeps for its life.
class ByteArrayInputStream : public InputStream {
public:
    // The block must outlive the stream; nothing is copied or freed.
    ByteArrayInputStream(unsigned char* data, int size);
    // The resource item named name, without one leading "+". With no
    // resource file open, or no such item, the stream is empty: it does not
    // throw.
    explicit ByteArrayInputStream(const lang::String& name);
    ~ByteArrayInputStream() override;
    ByteArrayInputStream(const ByteArrayInputStream&) = delete;
    ByteArrayInputStream& operator=(const ByteArrayInputStream&) = delete;

    int read() override;
    void close() override {}
    int read(unsigned char* buf, int off, int len) override;
    void reset() override { m_pos = 0; }
    // Moves within 0 to size; answers the distance moved.
    long skip(long n) override;

    bool typeof(const char* name) const override;

private:
    unsigned char* m_data = nullptr;
    int32_t m_size = 0;
    int32_t m_pos = 0;
    lang::ResourceItem* m_item = nullptr;
};

} // namespace io
