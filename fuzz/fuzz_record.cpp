// SPDX-License-Identifier: MIT
// libFuzzer target: saved-puzzle records through the decoder, and the
// encoder on every record it accepts.
#include "RecordFuzzEntry.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzzing::recordEntry(data, size);
    return 0;
}
