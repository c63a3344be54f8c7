// SPDX-License-Identifier: MIT
// libFuzzer target: the canvas data file, read as the game reads its own.
#include "DatFileFuzzEntry.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzzing::datFileEntry(data, size);
    return 0;
}
