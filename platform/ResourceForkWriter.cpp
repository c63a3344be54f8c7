// SPDX-License-Identifier: MIT
#include "platform/ResourceForkWriter.h"

#include "platform/ResourceForkFormat.h"

#include <limits>

namespace platform {

using namespace rsrc;

namespace {
// Classic files leave room for the system's and the application's data
// between the header and the data section.
constexpr size_t kDataStart = 256;
} // namespace

std::string describeResource(uint32_t type, int16_t id, const std::optional<std::string>& name) {
    std::string text = "'" + typeText(type) + "' ";
    if (name) return text + "\"" + *name + "\"";
    return text + std::to_string(id);
}

// Every test runs before the push, so a refused resource leaves the entries unchanged. Within a
// type, the same id always conflicts, while a name conflicts only when both resources have names.
std::string ResourceForkWriter::add(uint32_t type, int16_t id,
                                    const std::optional<std::string>& name,
                                    std::vector<unsigned char> data) {
    if (name && name->size() > kMaxNameLength)
        return "the name of " + describeResource(type, id, name) + " is longer than 255 bytes";
    for (const Entry& e : m_entries) {
        if (e.type != type) continue;
        if (e.id == id)
            return "resource " + describeResource(type, id, std::nullopt) + " is already present";
        if (name && e.name && *e.name == *name)
            return "resource " + describeResource(type, id, name) + " is already present";
    }
    // The reader keeps each size as int32_t, so data longer than its maximum is refused here.
    if (data.size() > std::numeric_limits<int32_t>::max())
        return "resource " + describeResource(type, id, name) + " is too large";
    m_entries.push_back(Entry{type, id, name, std::move(data)});
    return "";
}

// out is overwritten and holds a usable file only when "" is answered.
std::string ResourceForkWriter::build(std::vector<unsigned char>& out) const {
    // Types in the order of their first resource; each type's references in
    // the order they were added.
    std::vector<uint32_t> types;
    std::vector<std::vector<const Entry*>> byType;
    for (const Entry& e : m_entries) {
        size_t t = 0;
        while (t < types.size() && types[t] != e.type)
            ++t;
        if (t == types.size()) {
            types.push_back(e.type);
            byType.emplace_back();
        }
        byType[t].push_back(&e);
    }
    // The type count is stored minus one in 16 bits.
    if (types.size() > 0xFFFF) return "too many resource types";

    uint64_t dataLength = 0;
    for (const Entry& e : m_entries) {
        // Each resource's start must fit the three-byte offset, so the test runs before its length
        // is added; the last resource may end past 16 MB.
        if (dataLength > kMaxDataOffset)
            return "the resources' data exceed the format's 16 MB of addressable data";
        dataLength += kDataLengthSize + e.data.size();
    }
    uint64_t nameListLength = 0;
    for (const Entry& e : m_entries)
        if (e.name) nameListLength += 1 + e.name->size();

    // Every reference list lies inside the type list, after the type entries, so all reference
    // entries count toward its length.
    const uint64_t typeListLength =
        2 + kTypeEntrySize * types.size() + kReferenceEntrySize * m_entries.size();
    const uint64_t nameListOffset = kMapHeaderSize + typeListLength;
    // The name list offset must fit its 16-bit field. Every reference list offset lies before it,
    // so those fit too.
    if (nameListOffset > kMaxMapOffset16) return "too many resources for the resource map";
    const uint64_t mapLength = nameListOffset + nameListLength;
    const uint64_t mapOffset = kDataStart + dataLength;
    if (mapOffset + mapLength > std::numeric_limits<uint32_t>::max())
        return "the resource file would exceed 4 GB";

    // The zero fill leaves the gap after the header and every reserved field (next-map handle,
    // file reference, attributes, reserved handle) at zero.
    out.assign(static_cast<size_t>(mapOffset + mapLength), 0);
    unsigned char* header = out.data();
    writeBE32(header, static_cast<uint32_t>(kDataStart));
    writeBE32(header + 4, static_cast<uint32_t>(mapOffset));
    writeBE32(header + 8, static_cast<uint32_t>(dataLength));
    writeBE32(header + 12, static_cast<uint32_t>(mapLength));

    unsigned char* map = out.data() + mapOffset;
    for (size_t i = 0; i < kHeaderSize; ++i)
        map[i] = header[i];
    writeBE16(map + kMapTypeListOffset, static_cast<uint16_t>(kMapHeaderSize));
    writeBE16(map + kMapNameListOffset, static_cast<uint16_t>(nameListOffset));

    unsigned char* typeList = map + kMapHeaderSize;
    writeBE16(typeList, static_cast<uint16_t>(types.size() - 1)); // 0xFFFF when there are none
    // The reference lists follow the type entries end to end, in type order.
    size_t referenceOffset = 2 + kTypeEntrySize * types.size();
    size_t dataOffset = 0;
    size_t nameOffset = 0;
    for (size_t t = 0; t < types.size(); ++t) {
        unsigned char* typeEntry = typeList + 2 + kTypeEntrySize * t;
        writeBE32(typeEntry, types[t]);
        // byType[t] is never empty, because each type is created together with its first entry.
        writeBE16(typeEntry + 4, static_cast<uint16_t>(byType[t].size() - 1));
        writeBE16(typeEntry + 6, static_cast<uint16_t>(referenceOffset));
        for (const Entry* e : byType[t]) {
            unsigned char* ref = typeList + referenceOffset;
            writeBE16(ref, static_cast<uint16_t>(e->id));
            if (e->name) {
                // 0xFFFF means "no name", so a name must start below it; a name starting at 65535
                // is refused.
                if (nameOffset >= kNoName) return "the resource names exceed the name list's 64 KB";
                writeBE16(ref + 2, static_cast<uint16_t>(nameOffset));
                unsigned char* name = map + nameListOffset + nameOffset;
                name[0] = static_cast<unsigned char>(e->name->size());
                for (size_t i = 0; i < e->name->size(); ++i)
                    name[1 + i] = static_cast<unsigned char>((*e->name)[i]);
                nameOffset += 1 + e->name->size();
            } else {
                writeBE16(ref + 2, kNoName);
            }
            writeBE24(ref + 5, static_cast<uint32_t>(dataOffset));
            // The data is written in the same order as the references, grouped by type, not in the
            // order the resources were added.
            unsigned char* data = out.data() + kDataStart + dataOffset;
            writeBE32(data, static_cast<uint32_t>(e->data.size()));
            for (size_t i = 0; i < e->data.size(); ++i)
                data[kDataLengthSize + i] = e->data[i];
            dataOffset += kDataLengthSize + e->data.size();
            referenceOffset += kReferenceEntrySize;
        }
    }
    return "";
}

} // namespace platform
