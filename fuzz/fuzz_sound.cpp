// SPDX-License-Identifier: MIT
// libFuzzer target: sound files through the samples, streams and modules of
// the sound kit.
#include "SoundFuzzEntry.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzzing::soundEntry(data, size);
    return 0;
}
