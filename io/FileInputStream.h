// SPDX-License-Identifier: MIT
#pragma once

#include "io/InputStream.h"
#include "lang/String.h"

#include <cstdint>
#include <cstdio>

namespace io {

// Raw bytes of a file, through the C library's buffered file functions.
class FileInputStream : public InputStream {
public:
    // Each constructor throws a new lang::Exception "Error Opening " + path
    // when the file cannot be opened, and also when it is no regular file
    // or is larger than maxBytes: each reader names the most that a file of
    // its kind may sensibly hold.
    FileInputStream(const char* path, std::uint64_t maxBytes);
    FileInputStream(const lang::String& path, std::uint64_t maxBytes);
    // The path is folder + "/" + name; the separator is left out when the
    // folder is empty or already ends with one.
    FileInputStream(const lang::String& name, const lang::String& folder, std::uint64_t maxBytes);
    ~FileInputStream() override;
    FileInputStream(const FileInputStream&) = delete;
    FileInputStream& operator=(const FileInputStream&) = delete;

    // -1 at the end or once closed; a read error throws "File error".
    int read() override;
    void close() override;
    // 0 at the end or once closed; read errors show only as a short count.
    int read(unsigned char* buf, int off, int len) override;
    void reset() override;
    // A relative seek: answers the change of position, which past the end of
    // the file is whatever the C library allows.
    long skip(long n) override;

    bool typeof(const char* name) const override;

private:
    static lang::String joinPath(const lang::String& folder, const lang::String& name);
    void open(const lang::String& path, std::uint64_t maxBytes);

    std::FILE* m_file = nullptr;
};

} // namespace io
