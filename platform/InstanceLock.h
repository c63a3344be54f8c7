// SPDX-License-Identifier: MIT
#pragma once

#include <string>

namespace platform {

// One running copy of the program per configuration folder: exclusive
// flocks on the file kFileName in the folder and on the folder itself. The
// kernel lets go of them when the holder ends, however it ends, so a crash
// never leaves the folder locked; and they are the files', so every path to
// the folder meets the same locks, also from another PID namespace. Two
// locks of one process on one folder exclude each other as those of two
// processes do.
//
// Either lock keeps a second copy out, and a copy that holds one holds the
// folder: the folder's serves where something else stands in the file's
// place (a link, a folder, a file of another user), the file's where the
// folder's cannot be had (a network file system locks only what is open for
// writing). A copy that took one lock while the other was held by another
// copy lets go of both. Where neither can be had the folder is not held,
// and no copy can be sure that it runs alone.
//
// Threads: any; one object is used by one thread at a time.
class InstanceLock {
public:
    static constexpr const char kFileName[] = "instance.lock";

    enum class Outcome {
        Held,          // ours until the object is destroyed
        HeldElsewhere, // another copy holds it
        Unavailable,   // neither lock can be had; see detail
    };

    // Takes the locks without waiting, making the folder (private to the
    // user) and the lock file when they are missing.
    explicit InstanceLock(const std::string& folder);
    ~InstanceLock();
    InstanceLock(const InstanceLock&) = delete;
    InstanceLock& operator=(const InstanceLock&) = delete;

    Outcome outcome() const { return m_outcome; }
    // Why the lock is Unavailable; else "".
    const std::string& detail() const { return m_detail; }

    // The program's own lock on folder, kept until the process ends (never
    // let go earlier, not even by the destruction of statics at exit, so no
    // thread still writing the folder's files outlives it). Later calls for
    // a folder answer what the first found.
    static Outcome holdForRun(const std::string& folder, std::string* detail = nullptr);

    // The call that locks an open file, as flock does. Tests replace it to
    // stand for file systems that lock less than a local one (a network
    // home without a lock daemon answers ENOLCK); null restores flock.
    // Answers the call that was in place.
    using LockCall = int (*)(int fd, int operation);
    static LockCall setLockCall(LockCall call);

private:
    int m_fd = -1;       // the lock file, while its lock is held
    int m_folderFd = -1; // the folder, while its lock is held
    Outcome m_outcome = Outcome::Unavailable;
    std::string m_detail;
};

} // namespace platform
