// SPDX-License-Identifier: MIT
#pragma once

#include <string>

namespace platform {

// One running copy of the program per configuration folder: an exclusive
// flock on the file kFileName in the folder. The kernel lets go of it when
// the holder ends, however it ends, so a crash never leaves the folder
// locked; and it is the file's, so every path to the folder meets the same
// lock, also from another PID namespace. Two locks of one process on one
// folder exclude each other as those of two processes do.
//
// Threads: any; one object is used by one thread at a time.
class InstanceLock {
public:
    static constexpr const char kFileName[] = "instance.lock";

    enum class Outcome {
        Held,          // ours until the object is destroyed
        HeldElsewhere, // another copy holds it
        Unavailable,   // the lock file cannot be made or opened; see detail
    };

    // Takes the lock without waiting, making the folder (private to the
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

private:
    int m_fd = -1;
    Outcome m_outcome = Outcome::Unavailable;
    std::string m_detail;
};

} // namespace platform
