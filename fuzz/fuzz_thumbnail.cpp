// SPDX-License-Identifier: MIT
// libFuzzer target: picture bytes read for the gallery's box, as every
// thumbnail is: reduced, cut, bounded in cost, and given up when asked.
#include "ThumbnailFuzzEntry.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzzing::thumbnailEntry(data, size);
    return 0;
}
