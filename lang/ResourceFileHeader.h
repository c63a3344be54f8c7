// SPDX-License-Identifier: MIT
#pragma once

#include "lang/Object.h"
#include "lang/String.h"
#include "util/Hashtable.h"

#include <cstdint>

namespace io {
class FileInputStream;
}

namespace lang {

class ResourceItem;

// The index of a resource archive, read when it is made; the archive stays
// open for the index's life and items are read from it on demand.
//
// Archive layout (little-endian 32-bit numbers unless said otherwise):
//   header word (unused), tableSize, string table of tableSize bytes,
//   itemCount, item records, item data.
//   String table record: key (4, big-endian), length (1), length bytes of
//   text ending in a NUL.
//   Item record: nameLength (1), name, offset (4), size (4); offsets count
//   from the start of the file.
//
// Every length, count, offset and size is checked against the file: a
// damaged archive gives a message on standard error, and its damaged parts
// give no items and no texts.
//
// Threads: item reads share the file position and run under the header's
// monitor; the table and index are not changed after construction.
class ResourceFileHeader : public Object {
public:
    // The largest archive that is opened: items are read into memory whole,
    // and no game's media come near this.
    static constexpr uint64_t kMaxFileBytes = uint64_t(256) << 20;

    // Throws a new Exception "Error Opening " + path when the archive
    // cannot be opened, is no regular file or is larger than kMaxFileBytes.
    explicit ResourceFileHeader(const String& path);
    ~ResourceFileHeader() override;
    ResourceFileHeader(const ResourceFileHeader&) = delete;
    ResourceFileHeader& operator=(const ResourceFileHeader&) = delete;

    // The text of the first table record with that key; "" when none.
    String getString(int key) const;
    // A new item with its own copy of the bytes (the caller releases it);
    // null when there is no such item or its bytes cannot be read.
    ResourceItem* getResource(const String& name);

    bool typeof(const char* name) const override;

private:
    void readIndex(const String& path);

    io::FileInputStream* m_stream;
    unsigned char* m_table = nullptr;
    int32_t m_tableSize = 0;
    util::Hashtable m_items;
};

} // namespace lang
