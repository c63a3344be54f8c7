// SPDX-License-Identifier: MIT
#include "platform/Spawner.h"

#include <atomic>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <thread>

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern "C" char** environ;

namespace platform {

namespace {

// Long enough for a settings tool that has to wake its daemon first; short
// enough that the player's command is not held up for long when it hangs.
constexpr int kOutputTimeoutMs = 2000;

class RealSpawner final : public Spawner {
public:
    void start(const std::vector<std::string>& argv) override { startProgram(argv); }
    std::optional<std::string> output(const std::vector<std::string>& argv) override {
        return programOutput(argv, kOutputTimeoutMs);
    }
};

// Never destroyed: the program may end while another thread starts a
// program.
RealSpawner& gRealSpawner = *new RealSpawner;
std::atomic<Spawner*> gSpawner{nullptr};

// The argument vector as posix_spawnp wants it. The strings stay owned by
// the caller's vector, which outlives the spawn.
std::vector<char*> argvPointers(const std::vector<std::string>& argv) {
    std::vector<char*> pointers;
    pointers.reserve(argv.size() + 1);
    for (const std::string& arg : argv)
        pointers.push_back(const_cast<char*>(arg.c_str()));
    pointers.push_back(nullptr);
    return pointers;
}

// The child inherits the signal mask of the calling thread, which may be a
// worker that blocks signals; a browser started from there must not.
class SpawnAttributes {
public:
    SpawnAttributes() {
        m_ok = posix_spawnattr_init(&m_attr) == 0;
        if (!m_ok)
            return;
        sigset_t none;
        sigemptyset(&none);
        posix_spawnattr_setsigmask(&m_attr, &none);
        posix_spawnattr_setflags(&m_attr, POSIX_SPAWN_SETSIGMASK);
    }
    ~SpawnAttributes() {
        if (m_ok)
            posix_spawnattr_destroy(&m_attr);
    }
    SpawnAttributes(const SpawnAttributes&) = delete;
    SpawnAttributes& operator=(const SpawnAttributes&) = delete;
    const posix_spawnattr_t* get() const { return m_ok ? &m_attr : nullptr; }

private:
    posix_spawnattr_t m_attr;
    bool m_ok = false;
};

void reapInBackground(pid_t pid) {
    try {
        std::thread([pid] {
            int status;
            while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
            }
        }).detach();
    } catch (...) {
        // Without a thread the child stays a zombie until we exit: harmless,
        // and better than blocking the player's command until it ends.
    }
}

// Waits for pid until the deadline, then kills it; answers its wait status,
// or nothing when it had to be killed or its status could not be had.
std::optional<int> waitUntil(pid_t pid, std::chrono::steady_clock::time_point deadline) {
    for (;;) {
        int status = 0;
        const pid_t got = waitpid(pid, &status, WNOHANG);
        if (got == pid)
            return status;
        if (got < 0 && errno != EINTR)
            return std::nullopt;
        if (got == 0 && std::chrono::steady_clock::now() >= deadline)
            break;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    kill(pid, SIGKILL);
    int status;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    return std::nullopt;
}

} // namespace

Spawner& spawner() {
    Spawner* s = gSpawner.load(std::memory_order_acquire);
    return s ? *s : gRealSpawner;
}

Spawner* setSpawner(Spawner* s) {
    Spawner* previous = gSpawner.exchange(s, std::memory_order_acq_rel);
    return previous ? previous : &gRealSpawner;
}

int startProgram(const std::vector<std::string>& argv) {
    if (argv.empty() || argv[0].empty())
        return -1;
    std::vector<char*> args = argvPointers(argv);
    SpawnAttributes attributes;
    pid_t pid = -1;
    if (posix_spawnp(&pid, args[0], nullptr, attributes.get(), args.data(), environ) != 0)
        return -1;
    reapInBackground(pid);
    return static_cast<int>(pid);
}

std::optional<std::string> programOutput(const std::vector<std::string>& argv, int timeoutMs,
                                         std::size_t maxBytes) {
    using Clock = std::chrono::steady_clock;
    if (argv.empty() || argv[0].empty())
        return std::nullopt;
    const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);

    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0)
        return std::nullopt;
    posix_spawn_file_actions_t actions;
    if (posix_spawn_file_actions_init(&actions) != 0) {
        close(fds[0]);
        close(fds[1]);
        return std::nullopt;
    }
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, fds[1], 1);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);

    std::vector<char*> args = argvPointers(argv);
    SpawnAttributes attributes;
    pid_t pid = -1;
    const int spawned =
        posix_spawnp(&pid, args[0], &actions, attributes.get(), args.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    close(fds[1]);
    if (spawned != 0) {
        close(fds[0]);
        return std::nullopt;
    }

    std::string out;
    bool complete = false;
    for (;;) {
        const auto left =
            std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now()).count();
        if (left <= 0)
            break;
        pollfd p{fds[0], POLLIN, 0};
        const int ready = poll(&p, 1, static_cast<int>(left));
        if (ready < 0 && errno != EINTR)
            break;
        if (ready <= 0)
            continue;
        char buffer[4096];
        const ssize_t got = read(fds[0], buffer, sizeof buffer);
        if (got < 0) {
            if (errno == EINTR || errno == EAGAIN)
                continue;
            break;
        }
        if (got == 0) {
            complete = true;
            break;
        }
        if (out.size() + static_cast<std::size_t>(got) > maxBytes)
            break;
        out.append(buffer, static_cast<std::size_t>(got));
    }
    close(fds[0]);

    // A program that stopped early (or closed its output and kept running)
    // is given no more than what is left of the time limit.
    const std::optional<int> status = waitUntil(pid, complete ? deadline : Clock::now());
    if (!complete || !status || !WIFEXITED(*status) || WEXITSTATUS(*status) != 0)
        return std::nullopt;
    return out;
}

} // namespace platform
