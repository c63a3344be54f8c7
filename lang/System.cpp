// SPDX-License-Identifier: MIT
#include "lang/System.h"

#include "platform/Shims.h"

namespace lang {

int32_t System::currentTimeMillis() { return timeGetTime(); }

} // namespace lang
