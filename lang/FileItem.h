// SPDX-License-Identifier: MIT
#pragma once

#include "lang/ResourceItem.h"

namespace lang {

class ResourceFileHeader;

// An item of a resource archive: where its bytes lie in the archive, and
// once read, a buffer of its own with them.
class FileItem : public ResourceItem {
public:
    FileItem(int32_t size, int32_t offset) : m_size(size), m_offset(offset) {}
    ~FileItem() override { delete[] m_data; }
    FileItem(const FileItem&) = delete;
    FileItem& operator=(const FileItem&) = delete;

    // A new item with the same size and offset and no bytes yet.
    FileItem* copyItem() const { return new FileItem(m_size, m_offset); }

    unsigned char* getData() override { return m_data; }
    int32_t getSize() override { return m_size; }
    int32_t getOffset() const { return m_offset; }
    bool typeof(const char* name) const override;

private:
    friend class ResourceFileHeader;

    unsigned char* m_data = nullptr;
    int32_t m_size;
    int32_t m_offset;
};

} // namespace lang
