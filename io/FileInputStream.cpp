// SPDX-License-Identifier: MIT
#include "io/FileInputStream.h"

#include "lang/Exception.h"
#include "platform/PlatformIndependent.h"
#include "platform/RegularFile.h"
#include "platform/Shims.h"

namespace io {

FileInputStream::FileInputStream(const char* path, std::uint64_t maxBytes) {
    open(lang::String(path), maxBytes);
}

FileInputStream::FileInputStream(const lang::String& path, std::uint64_t maxBytes) {
    open(path, maxBytes);
}

FileInputStream::FileInputStream(const lang::String& name, const lang::String& folder,
                                 std::uint64_t maxBytes) {
    open(joinPath(folder, name), maxBytes);
}

FileInputStream::~FileInputStream() {
    close();
}

lang::String FileInputStream::joinPath(const lang::String& folder, const lang::String& name) {
    const char* separator = platform_independent::PathSeparator();
    lang::String path(folder);
    // With separator "/", folder "data" and name "a.txt" give "data/a.txt", and folder "data/"
    // gives the same.
    if (path.length() > 0 && !path.endsWith(separator)) path += separator;
    path += name;
    return path;
}

void FileInputStream::open(const lang::String& path, std::uint64_t maxBytes) {
    // A null stream from RegularFile throws, as a pointer made with new, so a constructed stream
    // holds an open file until close().
    m_file = platform::RegularFile(path.c_str(), maxBytes).releaseToStream();
    if (!m_file) throw new lang::Exception("Error Opening ", path);
}

int FileInputStream::read() {
    if (!m_file) return -1;
    const int c = std::fgetc(m_file);
    if (c == EOF) {
        // fgetc answers EOF both at the end and on an error; ferror tells them apart, so only an
        // error throws.
        if (std::ferror(m_file)) throw new lang::Exception("File error");
        return -1;
    }
    return c;
}

void FileInputStream::close() {
    if (m_file) {
        std::fclose(m_file);
        // Nulling the pointer makes a second close, such as the destructor's after an explicit
        // one, do nothing.
        m_file = nullptr;
    }
}

int FileInputStream::read(unsigned char* buf, int off, int len) {
    if (!m_file || len <= 0) return 0;
    // fread may answer fewer than len bytes; readBytes in jigsaw loops until it has them all or
    // gets 0.
    return static_cast<int>(std::fread(buf + off, 1, static_cast<size_t>(len), m_file));
}

void FileInputStream::reset() {
    if (m_file) std::fseek(m_file, 0, SEEK_SET);
}

long FileInputStream::skip(long n) {
    if (!m_file) return 0;
    const long before = std::ftell(m_file);
    // The distance is measured with ftell around the seek rather than taken from n, so a failed
    // seek answers 0 and a backward one a negative distance.
    std::fseek(m_file, n, SEEK_CUR);
    const long after = std::ftell(m_file);
    if (before < 0 || after < 0) return 0;
    return after - before;
}

bool FileInputStream::typeof(const char* name) const {
    return strcmpi(name, "FileInputStream") == 0 || InputStream::typeof(name);
}

} // namespace io
