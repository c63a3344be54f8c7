// SPDX-License-Identifier: MIT
#pragma once

// A benchmark whose figure is a process's memory runs in a process of its
// own: a new run of the benchmark program (not a fork, whose pages would
// count the parent's), told by its environment to run that one benchmark
// and leave its figures in a file, so that the figure is the same in a full
// run as alone. The benchmark asks ownProcessFigures() whether it is that
// run; otherwise runAlone() starts it and reads what it left.

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

extern char** environ;

namespace bench {

using Figures = std::map<std::string, double>;

// In the run that runAlone started, the file its figures go to; null in
// any other run.
inline const char* ownProcessFigures() {
    return std::getenv("PELMAROO_BENCH_FIGURES");
}

// name value lines, as a run leaves its figures.
inline void writeFigures(const std::filesystem::path& file, const Figures& figures) {
    std::ofstream out(file);
    for (const auto& [name, value] : figures)
        out << name << ' ' << value << '\n';
}

inline Figures readFigures(const std::filesystem::path& file) {
    Figures figures;
    std::ifstream in(file);
    std::string name;
    double value = 0;
    while (in >> name >> value)
        figures[name] = value;
    return figures;
}

// The environment of this process with name set to value.
inline std::vector<std::string> environmentWith(const std::string& name, const std::string& value) {
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e)
        if (std::string(*e).compare(0, name.size() + 1, name + "=") != 0) env.emplace_back(*e);
    env.push_back(name + "=" + value);
    return env;
}

// Runs the benchmark of this program named `name` ("BM_Memory/1" for the
// run of BM_Memory with the argument 1) alone in a new run of the program,
// its report thrown away, and answers the figures it left; empty, with why
// set, when the run failed or left none.
inline Figures runAlone(const std::string& name, std::string& why) {
    static int s_runs = 0;
    const std::filesystem::path file =
        std::filesystem::temp_directory_path() /
        ("pelmaroo-bench-" + std::to_string(::getpid()) + "-" + std::to_string(s_runs++) + ".txt");
    std::filesystem::remove(file);
    const std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
    const std::string filter = "--benchmark_filter=^" + name + "(/|$)";
    std::vector<std::string> env = environmentWith("PELMAROO_BENCH_FIGURES", file.string());
    std::vector<char*> envp;
    for (std::string& e : env)
        envp.push_back(e.data());
    envp.push_back(nullptr);
    char* argv[] = {const_cast<char*>(self.c_str()), const_cast<char*>(filter.c_str()), nullptr};

    std::fflush(nullptr);
    const pid_t child = ::fork();
    if (child == 0) {
        // Only calls that are safe after a fork of a threaded process.
        const int quiet = ::open("/dev/null", O_WRONLY);
        if (quiet >= 0) ::dup2(quiet, STDOUT_FILENO);
        ::execve(argv[0], argv, envp.data());
        ::_exit(127);
    }
    int status = 0;
    if (child < 0 || ::waitpid(child, &status, 0) != child) {
        why = "the benchmark's own process could not be started";
        return {};
    }
    Figures figures = readFigures(file);
    std::filesystem::remove(file);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        why = name + " in a process of its own ended with status " + std::to_string(status);
    else if (figures.empty())
        why = name + " in a process of its own left no figures";
    if (!why.empty()) return {};
    return figures;
}

} // namespace bench
