// SPDX-License-Identifier: MIT
#include "platform/InstanceLock.h"

#include "platform/UserFolders.h"

#include <atomic>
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

std::atomic<InstanceLock::LockCall> gLockCall{nullptr};

int lockFile(int fd, int operation) {
    if (InstanceLock::LockCall call = gLockCall.load(std::memory_order_acquire))
        return call(fd, operation);
    return flock(fd, operation);
}

enum class Taken { Held, HeldElsewhere, Failed };

// Locks fd, just opened from path (negative when that failed, with errno
// set), without waiting. Unless the lock is held, fd is closed and set to
// -1; problem says why when it failed.
Taken take(int& fd, const std::string& path, std::string& problem) {
    if (fd < 0) {
        problem = path + ": " + std::strerror(errno);
        return Taken::Failed;
    }
    int result;
    do
        result = lockFile(fd, LOCK_EX | LOCK_NB);
    while (result != 0 && errno == EINTR);
    if (result == 0) return Taken::Held;
    const int error = errno;
    close(fd);
    fd = -1;
    if (error == EWOULDBLOCK) return Taken::HeldElsewhere;
    problem = path + ": " + std::strerror(error);
    return Taken::Failed;
}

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
    std::string fileProblem;
    if (take(m_fd, path, fileProblem) == Taken::HeldElsewhere) {
        m_outcome = Outcome::HeldElsewhere;
        return;
    }
    m_folderFd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    std::string folderProblem;
    if (take(m_folderFd, folder, folderProblem) == Taken::HeldElsewhere) {
        if (m_fd >= 0) close(m_fd);
        m_fd = -1;
        m_outcome = Outcome::HeldElsewhere;
        return;
    }
    if (m_fd >= 0 || m_folderFd >= 0) {
        m_outcome = Outcome::Held;
        return;
    }
    m_detail = fileProblem + "; " + folderProblem;
}

InstanceLock::~InstanceLock() {
    if (m_fd >= 0) close(m_fd);
    if (m_folderFd >= 0) close(m_folderFd);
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

InstanceLock::LockCall InstanceLock::setLockCall(LockCall call) {
    return gLockCall.exchange(call, std::memory_order_acq_rel);
}

} // namespace platform
