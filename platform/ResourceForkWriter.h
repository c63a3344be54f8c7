// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace platform {

// Builds a classic resource file in memory (layout in ResourceForkFormat.h).
// The build's resource packer writes the application's resource file with
// it; tests make their fixtures with it.
class ResourceForkWriter {
public:
    // Adds one resource. Answers an error text, or "" when it was added: a
    // name longer than 255 bytes, or a type and id or a type and name that
    // are already present, is refused.
    std::string add(uint32_t type, int16_t id, const std::optional<std::string>& name,
                    std::vector<unsigned char> data);

    // The whole file. Answers an error text, or "" on success, when the
    // resources outgrow what the format's offsets can address.
    std::string build(std::vector<unsigned char>& out) const;

private:
    struct Entry {
        uint32_t type;
        int16_t id;
        std::optional<std::string> name;
        std::vector<unsigned char> data;
    };
    std::vector<Entry> m_entries;
};

// "'STR ' 1002" or "'FILE' \"datfile\"", for messages.
std::string describeResource(uint32_t type, int16_t id, const std::optional<std::string>& name);

} // namespace platform
