// SPDX-License-Identifier: MIT
#include "platform/ResourceFork.h"

#include "platform/RegularFile.h"
#include "platform/ResourceForkFormat.h"
#include "platform/ResourcesPath.h"
#include "platform/Windows1252.h"

#include <cstdio>
#include <cstring>
#include <limits>
#include <mutex>
#include <type_traits>

namespace platform {

using namespace rsrc;

namespace {
void complain(const std::string& what, const std::string& problem) {
    std::fprintf(stderr, "Pelmaroo: resource file %s: %s; its resources are not used\n",
                 wellFormedUtf8(what).c_str(), problem.c_str());
}

struct Application {
    std::mutex mutex;
    bool loaded = false;
    std::shared_ptr<const ResourceFork> fork;
};

Application& applicationState() {
    // Never destroyed, so that threads still loading at exit find it.
    static Application* state = new Application;
    return *state;
}

} // namespace

// Takes the bytes by value and keeps them as m_bytes, so every Resource::data pointer points into
// this fork's own buffer and stays valid as long as the fork is alive. The buffer is never changed
// after parse.
std::shared_ptr<const ResourceFork> ResourceFork::fromBytes(std::vector<unsigned char> bytes,
                                                            const std::string& what) {
    auto fork = std::make_shared<ResourceFork>();
    fork->m_bytes = std::move(bytes);
    // No spare capacity, so that a sanitizer sees any read past the end.
    fork->m_bytes.shrink_to_fit();
    const std::string problem = fork->parse();
    // parse may already have stored some resources before it found the fault, so both lists are
    // cleared. A damaged file gives a fork with no resources, not a partial one. The fork is still
    // returned, never null.
    if (!problem.empty()) {
        complain(what, problem);
        fork->m_resources.clear();
        fork->m_bytes.clear();
    }
    return fork;
}

std::shared_ptr<const ResourceFork> ResourceFork::open(const std::string& path) {
    RegularFile file(path, kMaxFileBytes);
    std::vector<unsigned char> bytes;
    // readAll also answers false when the constructor refused the path (not regular, too large,
    // cannot open). One test therefore covers every failure, and reason() puts whichever one it
    // was into words.
    if (!file.readAll(bytes)) {
        complain(path, file.reason());
        return std::make_shared<ResourceFork>();
    }
    return fromBytes(std::move(bytes), path);
}

// The lock is held during the first load, so threads that call at the same time wait and all get
// the same fork. loaded is set before the read, so a missing or damaged file is reported once and
// never read again. app.fork is never null afterwards, which lets callers dereference it directly.
std::shared_ptr<const ResourceFork> ResourceFork::application() {
    Application& app = applicationState();
    std::lock_guard<std::mutex> guard(app.mutex);
    if (!app.loaded) {
        app.loaded = true;
        const std::string folder = resourcesFolder();
        if (folder.empty()) {
            complain("Pelmaroo.rsrc", "no resources folder was found");
            app.fork = std::make_shared<ResourceFork>();
        } else {
            app.fork = open(folder + "/Pelmaroo.rsrc");
        }
    }
    return app.fork;
}

// A null fork is replaced by an empty one, so application() never answers null. Setting loaded
// stops a later first call from reading the file over the fork set here.
void ResourceFork::setApplication(std::shared_ptr<const ResourceFork> fork) {
    Application& app = applicationState();
    std::lock_guard<std::mutex> guard(app.mutex);
    app.loaded = true;
    app.fork = fork ? std::move(fork) : std::make_shared<ResourceFork>();
}

// Every offset and length is tested against the section it must lie in,
// in 64-bit arithmetic, before the bytes it names are touched.
std::string ResourceFork::parse() {
    const uint64_t fileSize = m_bytes.size();
    if (fileSize < kHeaderSize) return "shorter than its 16-byte header";
    const unsigned char* file = m_bytes.data();
    const uint64_t dataOffset = readBE32(file);
    const uint64_t mapOffset = readBE32(file + 4);
    const uint64_t dataLength = readBE32(file + 8);
    const uint64_t mapLength = readBE32(file + 12);
    // Each field is at most 0xFFFFFFFF, so the 64-bit sum cannot wrap. For example, offset
    // 0xFFFFFFF0 plus length 0x20 gives 0x100000010 and is refused. In 32 bits that sum would wrap
    // to 0x10 and pass.
    if (dataOffset + dataLength > fileSize) return "its data section lies outside the file";
    if (mapOffset + mapLength > fileSize) return "its map lies outside the file";
    // The map must hold at least 28 bytes, because the type and name list offsets are read at 24
    // and 26.
    if (mapLength < kMapHeaderSize) return "its map is shorter than the map header";

    const unsigned char* map = file + mapOffset;
    const unsigned char* data = file + dataOffset;
    const uint64_t typeListOffset = readBE16(map + kMapTypeListOffset);
    const uint64_t nameListOffset = readBE16(map + kMapNameListOffset);
    if (typeListOffset + 2 > mapLength) return "its type list lies outside the map";
    // The name list may start exactly at the map's end when there are no names; each name is
    // checked on its own below.
    if (nameListOffset > mapLength) return "its name list lies outside the map";

    const unsigned char* typeList = map + typeListOffset;
    // The stored value is the count minus one, so 0x0002 gives 3 types. 0xFFFF plus one masks to
    // 0, meaning no types.
    const uint64_t typeCount = (readBE16(typeList) + 1u) & 0xFFFFu;
    if (typeListOffset + 2 + typeCount * kTypeEntrySize > mapLength)
        return "its type list runs past the end of the map";

    // Each reference takes 12 bytes of its own in a sound map, so a count
    // beyond that comes from reference lists that overlap.
    const uint64_t maxReferences = mapLength / kReferenceEntrySize;
    uint64_t references = 0;
    for (uint64_t t = 0; t < typeCount; ++t) {
        const unsigned char* typeEntry = typeList + 2 + t * kTypeEntrySize;
        const uint32_t type = readBE32(typeEntry);
        // Also stored minus one, so every listed type has at least one reference, and 0xFFFF means
        // 65536.
        const uint64_t count = readBE16(typeEntry + 4) + uint64_t{1};
        const uint64_t refListOffset = readBE16(typeEntry + 6);
        const std::string typeName = "type '" + typeText(type) + "'";
        // refListOffset counts from the type list's start, so typeListOffset is added to compare
        // it with the map's length.
        if (typeListOffset + refListOffset + count * kReferenceEntrySize > mapLength)
            return "the reference list of " + typeName + " runs past the end of the map";
        references += count;
        if (references > maxReferences)
            return "its reference lists claim more resources than the map can hold";

        for (uint64_t r = 0; r < count; ++r) {
            const unsigned char* ref = typeList + refListOffset + r * kReferenceEntrySize;
            Resource res{};
            res.type = type;
            res.id = static_cast<int16_t>(readBE16(ref));
            const std::string resName = typeName + " id " + std::to_string(res.id);
            const uint16_t nameOffset = readBE16(ref + 2);
            if (nameOffset != kNoName) {
                const uint64_t at = nameListOffset + nameOffset;
                // The first test keeps the length byte itself inside the map before map[at] is
                // read. For example, with at 110 and mapLength 115, a length of 4 ends at 115 and
                // passes, while a length of 5 ends at 116 and is refused.
                if (at + 1 > mapLength || at + 1 + map[at] > mapLength)
                    return "the name of " + resName + " runs past the end of the map";
                res.hasName = true;
                res.name.assign(reinterpret_cast<const char*>(map + at + 1), map[at]);
            }
            // The three-byte offset counts from the data section's start. It is tested against
            // dataLength rather than the file size, so a resource cannot reach into the map or the
            // header.
            const uint64_t at = readBE24(ref + 5);
            if (at + kDataLengthSize > dataLength)
                return "the data of " + resName + " lies outside the data section";
            const uint64_t size = readBE32(data + at);
            if (at + kDataLengthSize + size > dataLength)
                return "the data of " + resName + " runs past the end of the data section";
            res.data = data + at + kDataLengthSize;
            res.size = static_cast<int32_t>(size);
            m_resources.push_back(std::move(res));
        }
    }
    return "";
}

// This is a linear scan in map order. An unnamed resource never matches, not even for an empty
// name.
const ResourceFork::Resource* ResourceFork::find(uint32_t type, std::string_view name) const {
    for (const Resource& r : m_resources)
        if (r.type == type && r.hasName && r.name == name) return &r;
    return nullptr;
}

// Matches by id alone, whether or not the resource has a name.
const ResourceFork::Resource* ResourceFork::find(uint32_t type, int16_t id) const {
    for (const Resource& r : m_resources)
        if (r.type == type && r.id == id) return &r;
    return nullptr;
}

} // namespace platform

namespace {
// The handle's target is its first member, so the char** handed out points
// at data and converts back to the record.
struct ResourceHandle {
    char* data;
    int32_t size;
};
// Standard layout makes a pointer to the record and a pointer to its first member
// interconvertible. FreeResource and GetHandleSize rely on this when they cast the char** back.
static_assert(std::is_standard_layout_v<ResourceHandle>);
} // namespace

// name[0] is the name's length and the bytes follow. The fork is held only for the lookup. Because
// the bytes are copied, the handle outlives any later setApplication.
char** GetLockedResource(unsigned long type, const unsigned char* name) {
    if (!name) return nullptr;
    const std::shared_ptr<const platform::ResourceFork> fork =
        platform::ResourceFork::application();
    const platform::ResourceFork::Resource* r =
        fork->find(static_cast<uint32_t>(type),
                   std::string_view(reinterpret_cast<const char*>(name + 1), name[0]));
    if (!r) return nullptr;
    // A resource of size 0 still gets a one-byte buffer, with nothing copied into it;
    // GetHandleSize answers 0 for it.
    auto* handle = new ResourceHandle{new char[r->size > 0 ? r->size : 1], r->size};
    if (r->size > 0) std::memcpy(handle->data, r->data, static_cast<size_t>(r->size));
    return &handle->data;
}

void UnlockResource(char** handle) {
    (void)handle;
}

void FreeResource(char** handle) {
    if (!handle) return;
    // The handle must come from GetLockedResource, since only then does it point at a
    // ResourceHandle's first member.
    auto* record = reinterpret_cast<ResourceHandle*>(handle);
    delete[] record->data;
    delete record;
}

long GetHandleSize(char** handle) {
    return handle ? reinterpret_cast<ResourceHandle*>(handle)->size : 0;
}
