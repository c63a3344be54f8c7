// SPDX-License-Identifier: MIT
#pragma once

#include <cstdio>
#include <functional>
#include <string>
#include <thread>

#include <fcntl.h>
#include <linux/capability.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace testsupport {

// A folder that takes no new file for one scope; its mode is put back
// afterwards.
//
// Tests often run as root, whom permissions do not stop. runBound therefore
// runs the code under test on a thread of its own that has given up root's
// power to override them (CAP_DAC_OVERRIDE and CAP_DAC_READ_SEARCH): Linux
// keeps capabilities per thread, so the rest of the process keeps them.
class ReadOnlyFolder {
public:
    explicit ReadOnlyFolder(std::string path) : m_path(std::move(path)) {
        struct stat st {};
        if (stat(m_path.c_str(), &st) == 0) m_mode = st.st_mode & 07777;
        chmod(m_path.c_str(), 0555);
    }
    ~ReadOnlyFolder() { chmod(m_path.c_str(), m_mode); }
    ReadOnlyFolder(const ReadOnlyFolder&) = delete;
    ReadOnlyFolder& operator=(const ReadOnlyFolder&) = delete;

    // Runs body on a thread that the folder's mode binds, and waits for it.
    // Answers false without running body when the folder would still take a
    // new file from that thread (a file system that ignores modes).
    bool runBound(const std::function<void()>& body) const {
        bool bound = false;
        std::thread thread([&] {
            dropOverride();
            const std::string probe = m_path + "/.probe";
            const int fd = open(probe.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0600);
            if (fd >= 0) {
                close(fd);
                unlink(probe.c_str());
                return;
            }
            bound = true;
            body();
        });
        thread.join();
        return bound;
    }

    // Gives up the power to override file modes on the calling thread, and
    // so on every thread it starts afterwards.
    static void dropOverride() {
        __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
        __user_cap_data_struct data[_LINUX_CAPABILITY_U32S_3] = {};
        if (syscall(SYS_capget, &header, data) != 0) return;
        for (const int cap : {CAP_DAC_OVERRIDE, CAP_DAC_READ_SEARCH})
            data[cap / 32].effective &= ~(1u << (cap % 32));
        syscall(SYS_capset, &header, data);
    }

private:
    std::string m_path;
    mode_t m_mode = 0700;
};

} // namespace testsupport
