// SPDX-License-Identifier: MIT
#pragma once

#include "lang/ResourceItem.h"

namespace lang {

// An item of the application's own resource file, held by its resource
// handle for the item's life.
class DLLItem : public ResourceItem {
public:
    // Takes over the handle; null gives an item without data.
    explicit DLLItem(char** handle);
    ~DLLItem() override;
    DLLItem(const DLLItem&) = delete;
    DLLItem& operator=(const DLLItem&) = delete;

    unsigned char* getData() override { return m_data; }
    int32_t getSize() override { return m_size; }
    bool typeof(const char* name) const override;

private:
    char** m_handle;
    unsigned char* m_data = nullptr;
    int32_t m_size = 0;
};

} // namespace lang
