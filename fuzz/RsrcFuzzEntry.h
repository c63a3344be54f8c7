// SPDX-License-Identifier: MIT
#pragma once

#include "lang/ResourceFile.h"
#include "lang/ResourceItem.h"
#include "lang/String.h"
#include "lang/TRelease.h"
#include "platform/ResourceFork.h"
#include "platform/ResourceForkFormat.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

namespace fuzzing {

// Keeps the reads of resource bytes from being optimised away.
inline volatile uint32_t g_resourceSink = 0;

// The application's resource file as each of its readers takes it: the map
// check, then every resource through the lookups of the class library:
// texts by number, items by name ('FILE' before 'FMOD') and the handles that
// option overrides are read from. Each must give exactly the bytes of the
// first resource of its type with that number or name. The fork stands in
// for the application's own while the lookups run. Shared by the fuzz
// target and the regression test that replays its findings.
inline void rsrcEntry(const uint8_t* data, size_t size) {
    using platform::ResourceFork;
    using platform::rsrc::fourCC;
    const std::shared_ptr<const ResourceFork> fork =
        ResourceFork::fromBytes(std::vector<unsigned char>(data, data + size), "fuzz input");
    // Every byte of every resource is read, so that a sanitizer sees one
    // that strays past the file.
    uint32_t sum = 0;
    for (const ResourceFork::Resource& r : fork->resources()) {
        if (r.size < 0 || (r.size > 0 && !r.data)) std::abort();
        for (int32_t i = 0; i < r.size; ++i)
            sum += r.data[i];
    }
    g_resourceSink = sum;

    const auto same = [](const unsigned char* bytes, long n, const ResourceFork::Resource* r,
                         int32_t skip) {
        const int32_t expected = r ? std::max(r->size - skip, 0) : 0;
        return n == expected && (n == 0 || std::memcmp(bytes, r->data + skip, n) == 0);
    };
    const std::shared_ptr<const ResourceFork> saved = ResourceFork::application();
    ResourceFork::setApplication(fork);
    lang::TRelease<lang::ResourceFile> native(new lang::ResourceFile(lang::String("Jigsaw.dll")));
    for (const ResourceFork::Resource& r : fork->resources()) {
        if (r.type == fourCC("STR ")) {
            const lang::String text = native->getString(static_cast<uint16_t>(r.id));
            const auto* bytes = reinterpret_cast<const unsigned char*>(text.c_str());
            if (!same(bytes, text.length(), fork->find(r.type, r.id), 1)) std::abort();
        }
        if (!r.hasName) continue;
        unsigned char name[256];
        name[0] = static_cast<unsigned char>(r.name.size());
        std::memcpy(name + 1, r.name.data(), r.name.size());
        char** handle = GetLockedResource(r.type, name);
        const bool found = handle && same(reinterpret_cast<unsigned char*>(*handle),
                                          GetHandleSize(handle), fork->find(r.type, r.name), 0);
        FreeResource(handle);
        if (!found) std::abort();
        if (r.type == fourCC("FILE") || r.type == fourCC("FMOD")) {
            const ResourceFork::Resource* first = fork->find(fourCC("FILE"), r.name);
            if (!first) first = fork->find(fourCC("FMOD"), r.name);
            lang::ResourceItem* item = native->getResource(
                lang::String(r.name.data(), 0, static_cast<int>(r.name.size())));
            const bool right = item && same(item->getData(), item->getSize(), first, 0);
            if (item) item->release();
            if (!right) std::abort();
        }
    }
    ResourceFork::setApplication(saved);
}

} // namespace fuzzing
