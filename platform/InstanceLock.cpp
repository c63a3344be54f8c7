// SPDX-License-Identifier: MIT
#include "platform/InstanceLock.h"

#include "platform/UserFolders.h"

#include <cerrno>
#include <cstring>
#include <map>
#include <mutex>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace platform {

namespace {

// Not following a link keeps the lock on a file of the folder; not waiting
// keeps a FIFO put there from holding the start up.
constexpr int kOpenFlags = O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK;

} // namespace

InstanceLock::InstanceLock(const std::string& folder) {
    if (folder.empty() || !makeFolders(folder)) {
        m_detail = folder.empty() ? "there is no configuration folder"
                                  : folder + ": " + std::strerror(errno);
        return;
    }
    const std::string path = folder + "/" + kFileName;
    m_fd = open(path.c_str(), O_RDWR | O_CREAT | kOpenFlags, 0600);
    // A folder that takes no new file may still hold the file of an
    // earlier run, and a lock needs no more than reading.
    if (m_fd < 0 && (errno == EACCES || errno == EROFS || errno == EPERM))
        m_fd = open(path.c_str(), O_RDONLY | kOpenFlags);
    if (m_fd < 0) {
        m_detail = path + ": " + std::strerror(errno);
        return;
    }
    int result;
    do
        result = flock(m_fd, LOCK_EX | LOCK_NB);
    while (result != 0 && errno == EINTR);
    if (result == 0) {
        m_outcome = Outcome::Held;
        return;
    }
    if (errno == EWOULDBLOCK) {
        m_outcome = Outcome::HeldElsewhere;
    } else {
        m_detail = path + ": " + std::strerror(errno);
    }
    close(m_fd);
    m_fd = -1;
}

InstanceLock::~InstanceLock() {
    if (m_fd >= 0) close(m_fd);
}

InstanceLock::Outcome InstanceLock::holdForRun(const std::string& folder, std::string* detail) {
    static std::mutex mutex;
    // Never destroyed: the kernel lets go of the locks when the process ends.
    static auto* held = new std::map<std::string, InstanceLock*>();
    std::lock_guard<std::mutex> lock(mutex);
    InstanceLock*& entry = (*held)[folder];
    if (!entry) entry = new InstanceLock(folder);
    if (detail) *detail = entry->detail();
    return entry->outcome();
}

} // namespace platform
