// SPDX-License-Identifier: MIT
#pragma once

#include "io/InputStream.h"
#include "lang/String.h"

#include <cstdio>

namespace io {

// Raw bytes of a file, through the C library's buffered file functions.
class FileInputStream : public InputStream {
public:
    // Each constructor throws a new lang::Exception "Error Opening " + path
    // when the file cannot be opened.
    explicit FileInputStream(const char* path);
    explicit FileInputStream(const lang::String& path);
    // The path is folder + "/" + name; the separator is left out when the
    // folder is empty or already ends with one.
    FileInputStream(const lang::String& name, const lang::String& folder);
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
    void open(const lang::String& path);

    std::FILE* m_file = nullptr;
};

} // namespace io
