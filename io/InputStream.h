// SPDX-License-Identifier: MIT
#pragma once

#include "lang/Object.h"

namespace io {

// A source of bytes read one at a time or in blocks. Streams are not
// locked: each is used by one thread at a time.
class InputStream : public lang::Object {
public:
    // The next byte as 0 to 255, or -1 at the end.
    virtual int read() = 0;
    virtual void close() = 0;
    // Reads up to len bytes into buf + off; answers how many were read.
    virtual int read(unsigned char* buf, int off, int len) = 0;
    virtual void reset() = 0;
    // Answers the distance actually moved.
    virtual long skip(long n) = 0;

    bool typeof(const char* name) const override;
};

} // namespace io
