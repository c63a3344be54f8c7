// SPDX-License-Identifier: MIT
#pragma once

#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

#include <stdlib.h>

namespace fuzzing {

// A file name in a private folder of its own, for one input of a target
// whose reader opens files by path. The folder goes again with the input:
// libFuzzer ends its processes without running destructors, so nothing may
// be left for the end of the run to remove.
class TempInput {
public:
    explicit TempInput(const char* name) {
        static const std::string pattern =
            (std::filesystem::temp_directory_path() / "pelmaroo-fuzz-XXXXXX").string();
        m_folder = pattern;
        if (!mkdtemp(m_folder.data())) std::abort();
        m_path = m_folder + "/" + name;
    }
    ~TempInput() {
        std::error_code ignored;
        std::filesystem::remove_all(m_folder, ignored);
    }
    TempInput(const TempInput&) = delete;
    TempInput& operator=(const TempInput&) = delete;

    const std::string& path() const { return m_path; }

private:
    std::string m_folder;
    std::string m_path;
};

} // namespace fuzzing
