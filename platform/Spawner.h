// SPDX-License-Identifier: MIT
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace platform {

// Starts the desktop's helper programs (the browser launcher, the desktop
// picture tools). Programs are found on PATH and get their arguments as a
// vector, never through a shell, so no byte of an argument is interpreted.
//
// The real backend is in place by default; a test installs its own to see
// what would be started without starting anything.
class Spawner {
public:
    virtual ~Spawner() = default;

    // Starts argv[0] with the arguments argv[1..] and returns at once.
    // Failures stay silent.
    virtual void start(const std::vector<std::string>& argv) = 0;

    // Runs argv[0] to its end and answers what it wrote to standard output;
    // nothing when it could not start, failed, or outran its time limit.
    virtual std::optional<std::string> output(const std::vector<std::string>& argv) = 0;
};

// The backend in place. Installed backends must outlive their use.
Spawner& spawner();

// Installs s (null: the real backend); answers the backend that was in place.
Spawner* setSpawner(Spawner* s);

// The real backend's operations, whatever backend is in place.
//
// startProgram answers the new process's id, or -1 when it could not start.
// The process is reaped by a thread of its own that waits for that one id,
// so it never lingers as a zombie and no other child's status is taken.
int startProgram(const std::vector<std::string>& argv);

// Standard input and standard error of the program are /dev/null. A program
// still running after timeoutMs milliseconds, or writing more than maxBytes,
// is killed and gives nothing.
std::optional<std::string> programOutput(const std::vector<std::string>& argv, int timeoutMs,
                                         std::size_t maxBytes = 1 << 20);

} // namespace platform
