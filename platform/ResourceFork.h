// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

// A classic resource file (layout in ResourceForkFormat.h), read whole into
// memory and checked once; it is never changed afterwards, so any thread may
// look resources up. A file that is missing or damaged anywhere gives a
// message on standard error and a fork without resources.
class ResourceFork {
public:
    // The largest file that is read. The game's own takes under 300 KB,
    // and every resource must start within the first 16 MB of the data.
    static constexpr std::uint64_t kMaxFileBytes = std::uint64_t(256) << 20;

    struct Resource {
        uint32_t type;
        int16_t id;
        bool hasName;
        std::string name;
        const unsigned char* data;
        int32_t size;
    };

    ResourceFork() = default;
    ResourceFork(const ResourceFork&) = delete;
    ResourceFork& operator=(const ResourceFork&) = delete;

    // what names the source in messages.
    static std::shared_ptr<const ResourceFork> fromBytes(std::vector<unsigned char> bytes,
                                                         const std::string& what);
    static std::shared_ptr<const ResourceFork> open(const std::string& path);

    // The application's resource file, Pelmaroo.rsrc in the resources
    // folder, read on first use.
    static std::shared_ptr<const ResourceFork> application();
    // Puts another fork in the application's place; for tests.
    static void setApplication(std::shared_ptr<const ResourceFork> fork);

    // The first resource of the map with that type and name (bytes compared
    // exactly) or id; null when there is none.
    const Resource* find(uint32_t type, std::string_view name) const;
    const Resource* find(uint32_t type, int16_t id) const;
    size_t size() const { return m_resources.size(); }
    // Every resource, in the map's order.
    const std::vector<Resource>& resources() const { return m_resources; }

private:
    // Answers "" when the whole map is sound, else what is wrong.
    std::string parse();

    std::vector<unsigned char> m_bytes;
    std::vector<Resource> m_resources;
};

} // namespace platform

// Resource handles for the class library. A handle is a char** whose target
// is the resource's bytes; it owns a copy of them until FreeResource.

// The named resource of that type from the application's resource file
// (name length-prefixed), or null when there is none.
char** GetLockedResource(unsigned long type, const unsigned char* name);
// Nothing to do: the bytes never move. Null is accepted.
void UnlockResource(char** handle);
// Frees the handle and its bytes. Null is accepted.
void FreeResource(char** handle);
// The byte count of the handle's resource; 0 for null.
long GetHandleSize(char** handle);
