// SPDX-License-Identifier: MIT
// libFuzzer target: the application's resource file, through the map check
// and every lookup of the class library.
#include "RsrcFuzzEntry.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzzing::rsrcEntry(data, size);
    return 0;
}
