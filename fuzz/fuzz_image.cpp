// SPDX-License-Identifier: MIT
// libFuzzer target: picture bytes through window::Image, as every GIF, PNG
// and JPEG the game loads arrives.
#include "ImageFuzzEntry.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzzing::imageEntry(data, size);
    return 0;
}
