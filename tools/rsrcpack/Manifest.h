// SPDX-License-Identifier: MIT
#pragma once

#include <string>
#include <vector>

namespace platform {
class ResourceForkWriter;
}

namespace rsrcpack {

// The text manifest that lists the application's resources; its format is
// described at the top of assets/resources/Pelmaroo.rsrc.txt.
class Manifest {
public:
    // Reads the manifest at path and adds every resource it lists to
    // writer. Answers false when anything is wrong; errors() then holds one
    // "path:line: message" text per fault.
    bool pack(const std::string& path, platform::ResourceForkWriter& writer);
    const std::vector<std::string>& errors() const { return m_errors; }

private:
    struct Entry;
    bool parseLine(const std::string& line, int lineNumber, std::vector<Entry>& entries);
    void fail(int lineNumber, const std::string& message);

    std::string m_path;
    std::string m_folder;
    std::vector<std::string> m_errors;
};

} // namespace rsrcpack
