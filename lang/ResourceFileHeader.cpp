// SPDX-License-Identifier: MIT
#include "lang/ResourceFileHeader.h"

#include "io/FileInputStream.h"
#include "lang/FileItem.h"
#include "lang/Lock.h"
#include "platform/Shims.h"

#include <cstdio>
#include <filesystem>
#include <limits>
#include <system_error>

namespace lang {

namespace {

// Reads exactly n bytes; false when the stream ends first.
bool readExactly(io::FileInputStream& stream, unsigned char* buf, int n) {
    // Any count other than n, a short read included, counts as failure.
    return stream.read(buf, 0, n) == n;
}

bool readLE32(io::FileInputStream& stream, uint32_t& value) {
    unsigned char b[4];
    if (!readExactly(stream, b, 4)) return false;
    // Little-endian: bytes 01 02 00 00 give 0x0201, 513.
    value = static_cast<uint32_t>(b[0]) | static_cast<uint32_t>(b[1]) << 8 |
            static_cast<uint32_t>(b[2]) << 16 | static_cast<uint32_t>(b[3]) << 24;
    return true;
}

void complain(const String& path, const char* problem) {
    char line[160];
    // snprintf cuts a long problem so the line always fits the 160-byte buffer.
    std::snprintf(line, sizeof line, ": %s\n", problem);
    OutputDebugString((String("Pelmaroo: resource archive ") + path + line).c_str());
}

// Every string table record starts with these 5 bytes before its text.
constexpr int kTableRecordHeader = 5; // key (4) and length (1)

} // namespace

ResourceFileHeader::ResourceFileHeader(const String& path)
    : m_stream(new io::FileInputStream(path, kMaxFileBytes)) {
    // A damaged index is reported and left partial rather than thrown, so whatever was read before
    // the damage stays usable.
    readIndex(path);
}

ResourceFileHeader::~ResourceFileHeader() {
    m_stream->release();
    delete[] m_table;
}

void ResourceFileHeader::readIndex(const String& path) {
    std::error_code ec;
    // The error_code form reports failure through ec instead of throwing.
    const uint64_t fileSize = std::filesystem::file_size(path.c_str(), ec);
    if (ec) {
        complain(path, "its size cannot be read");
        return;
    }
    uint32_t headerWord = 0;
    uint32_t tableSize = 0;
    // The header word is read only to move past it.
    if (!readLE32(*m_stream, headerWord) || !readLE32(*m_stream, tableSize)) {
        complain(path, "shorter than its header");
        return;
    }
    uint64_t position = 8;
    // Compared by subtraction so no sum can overflow: in a 100-byte file a tableSize of 93 or more
    // is rejected, since only 92 bytes follow the header. The int32 limit keeps the read's count
    // an int.
    if (tableSize > fileSize - position || tableSize > std::numeric_limits<int32_t>::max()) {
        complain(path, "its string table runs past the end of the file");
        return;
    }
    // At least one byte is allocated, so a zero-length table still gets a buffer.
    unsigned char* table = new unsigned char[tableSize > 0 ? tableSize : 1];
    if (!readExactly(*m_stream, table, static_cast<int>(tableSize))) {
        delete[] table;
        complain(path, "its string table cannot be read");
        return;
    }
    // The table is kept only once it has been read whole; until then m_tableSize stays 0 and
    // getString finds nothing.
    m_table = table;
    m_tableSize = static_cast<int32_t>(tableSize);
    position += tableSize;

    uint32_t itemCount = 0;
    if (!readLE32(*m_stream, itemCount)) {
        complain(path, "its item count is missing");
        // Returning here keeps the texts but leaves the archive with no items.
        return;
    }
    position += 4;
    // The count is not trusted: records are read while the file holds them.
    for (uint32_t i = 0; i < itemCount; ++i) {
        unsigned char nameLength = 0;
        // 256 bytes hold the longest name a one-byte length allows.
        char name[256];
        uint32_t offset = 0;
        uint32_t size = 0;
        if (!readExactly(*m_stream, &nameLength, 1) ||
            !readExactly(*m_stream, reinterpret_cast<unsigned char*>(name), nameLength) ||
            !readLE32(*m_stream, offset) || !readLE32(*m_stream, size)) {
            complain(path, "its item records end before their count");
            return;
        }
        position += 9u + nameLength;
        // Built from exactly nameLength bytes, so no terminating NUL is needed in the file.
        const String key(name, 0, nameLength);
        // A record whose bytes fall outside the file is skipped, not fatal: it was read in full,
        // so the next record stays aligned. The sum is taken in 64 bits, so offset 90 with size 20
        // in a 100-byte file gives 110 > 100 and is rejected without wrapping.
        if (offset > std::numeric_limits<int32_t>::max() ||
            size > std::numeric_limits<int32_t>::max() || uint64_t{offset} + size > fileSize) {
            complain(path + " item " + key, "its bytes lie outside the file");
            continue;
        }
        FileItem* item = new FileItem(static_cast<int32_t>(size), static_cast<int32_t>(offset));
        m_items.put(key, item);
        item->release();
    }
}

String ResourceFileHeader::getString(int key) const {
    // The key is matched by its bit pattern, so negative ints match keys with the high bit set.
    const uint32_t wanted = static_cast<uint32_t>(key);
    int32_t pos = 0;
    // The walk stops once 5 or fewer bytes remain, so a record must have its header and at least
    // one text byte to be examined.
    while (pos + kTableRecordHeader < m_tableSize) {
        const unsigned char* record = m_table + pos;
        const int length = record[4];
        // A record whose text runs past the table ends the walk: the bytes
        // after the table are not the record's.
        if (length > m_tableSize - pos - kTableRecordHeader) return String();
        // Keys are stored big-endian, unlike the archive's other numbers: 00 00 00 07 is key 7.
        const uint32_t recordKey =
            static_cast<uint32_t>(record[0]) << 24 | static_cast<uint32_t>(record[1]) << 16 |
            static_cast<uint32_t>(record[2]) << 8 | static_cast<uint32_t>(record[3]);
        if (recordKey == wanted) {
            // The closing NUL is not part of the text.
            const char* text = reinterpret_cast<const char*>(record + kTableRecordHeader);
            // Record 00 00 00 07 03 'H' 'i' 00 gives "Hi"; a length of 0 or 1 gives "".
            return length > 0 ? String(text, 0, length - 1) : String();
        }
        // Skips this record's header and text to reach the next record.
        pos += length + kTableRecordHeader;
    }
    return String();
}

ResourceItem* ResourceFileHeader::getResource(const String& name) {
    // Items share one stream position, so a seek and its read must not interleave with another
    // thread's.
    Lock lock(*this, Lock::NoRef);
    FileItem* indexed = static_cast<FileItem*>(m_items.get(name));
    if (!indexed) return nullptr;
    FileItem* item = indexed->copyItem();
    // Offsets count from the start of the file, so the stream is rewound before skipping to the
    // item.
    m_stream->reset();
    const int32_t size = item->m_size;
    // At least one byte is allocated, so a zero-size item still has a non-null buffer.
    item->m_data = new unsigned char[size > 0 ? size : 1];
    // A short skip or read means the archive changed or is damaged; the
    // item is then absent rather than filled with stray bytes.
    if (m_stream->skip(item->m_offset) != item->m_offset ||
        m_stream->read(item->m_data, 0, size) != size) {
        // The copy and its partly filled buffer are released, so a failed read leaks nothing.
        item->release();
        return nullptr;
    }
    return item;
}

bool ResourceFileHeader::typeof(const char* name) const {
    return strcmpi(name, "ResourceFileHeader") == 0 || Object::typeof(name);
}

} // namespace lang
