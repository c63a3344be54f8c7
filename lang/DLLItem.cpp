// SPDX-License-Identifier: MIT
#include "lang/DLLItem.h"

#include "platform/ResourceFork.h"
#include "platform/Shims.h"

namespace lang {

// With a null handle, data stays null and size stays 0. Otherwise data points straight into the
// handle's block, and the platform reports that block's size.
DLLItem::DLLItem(char** handle) : m_handle(handle) {
    if (m_handle) {
        m_data = reinterpret_cast<unsigned char*>(*m_handle);
        m_size = static_cast<int32_t>(GetHandleSize(m_handle));
    }
}

// getData points into the block freed here, so its bytes cannot be used after the item is gone.
DLLItem::~DLLItem() {
    UnlockResource(m_handle);
    FreeResource(m_handle);
}

bool DLLItem::typeof(const char* name) const {
    return strcmpi(name, "DLLItem") == 0 || ResourceItem::typeof(name);
}

} // namespace lang
