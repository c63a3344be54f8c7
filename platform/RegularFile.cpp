// SPDX-License-Identifier: MIT
#include "platform/RegularFile.h"

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

namespace {

std::string sizeInWords(std::uint64_t bytes) {
    constexpr std::uint64_t kMiB = 1024 * 1024;
    if (bytes >= kMiB && bytes % kMiB == 0) return std::to_string(bytes / kMiB) + " MiB";
    return std::to_string(bytes) + " bytes";
}

// Local file systems ignore O_NONBLOCK for regular files, but a network or
// FUSE one may answer a read with EAGAIN, which every reader takes for a
// broken file: the preferences would be set aside.
bool makeBlocking(int fd) {
    const int flags = ::fcntl(fd, F_GETFL);
    return flags >= 0 && ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) == 0;
}

} // namespace

RegularFile::RegularFile(const std::string& path, std::uint64_t maxBytes) : m_maxBytes(maxBytes) {
    // O_NONBLOCK keeps the open of a FIFO without a writer from waiting for
    // one; it is taken off again once the file is known to be regular.
    // O_NOCTTY keeps a terminal at the path from becoming the program's.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) {
        m_refusal = Refusal::CannotOpen;
        m_error = errno;
        return;
    }
    struct stat st;
    if (::fstat(fd, &st) != 0) {
        m_refusal = Refusal::CannotOpen;
        m_error = errno;
    } else if (!S_ISREG(st.st_mode)) {
        m_refusal = Refusal::NotRegular;
        m_error = S_ISDIR(st.st_mode) ? EISDIR : EINVAL;
    } else if (static_cast<std::uint64_t>(st.st_size) > maxBytes) {
        m_refusal = Refusal::TooLarge;
        m_error = EFBIG;
    } else if (!makeBlocking(fd)) {
        m_refusal = Refusal::CannotOpen;
        m_error = errno;
    } else {
        m_fd = fd;
        m_size = static_cast<std::uint64_t>(st.st_size);
        return;
    }
    ::close(fd);
}

RegularFile::~RegularFile() {
    close();
}

void RegularFile::close() {
    if (m_fd >= 0) ::close(m_fd);
    m_fd = -1;
}

std::string RegularFile::reason() const {
    switch (m_refusal) {
    case Refusal::None:
        return "";
    case Refusal::NotRegular:
        return m_error == EISDIR ? std::strerror(EISDIR) : "not a regular file";
    case Refusal::TooLarge:
        return "larger than " + sizeInWords(m_maxBytes);
    case Refusal::CannotOpen:
    case Refusal::ReadFailed:
        break;
    }
    return std::strerror(m_error);
}

std::FILE* RegularFile::releaseToStream() {
    if (m_fd < 0) return nullptr;
    std::FILE* stream = ::fdopen(m_fd, "rb");
    if (!stream) {
        m_refusal = Refusal::CannotOpen;
        m_error = errno;
        close();
        return nullptr;
    }
    m_fd = -1;
    return stream;
}

template <class Bytes> bool RegularFile::readInto(Bytes& out) {
    out.clear();
    if (m_fd < 0) return false;
    out.reserve(static_cast<size_t>(m_size));
    unsigned char block[65536];
    for (;;) {
        const ssize_t n = ::read(m_fd, block, sizeof block);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            m_refusal = Refusal::ReadFailed;
            m_error = errno;
            break;
        }
        if (n == 0) return true;
        if (static_cast<std::uint64_t>(n) > m_maxBytes - out.size()) {
            m_refusal = Refusal::TooLarge;
            m_error = EFBIG;
            break;
        }
        out.insert(out.end(), block, block + n);
    }
    out.clear();
    out.shrink_to_fit();
    close();
    return false;
}

bool RegularFile::readAll(std::vector<unsigned char>& out) {
    return readInto(out);
}

bool RegularFile::readAll(std::string& out) {
    return readInto(out);
}

} // namespace platform
