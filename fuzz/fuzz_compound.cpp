// SPDX-License-Identifier: MIT
// libFuzzer target: compound image archives (".bin") through the loader.
#include "CompoundFuzzEntry.h"

#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

// The loader opens files by path: each input goes to a file in a private
// folder of its own, removed again at once, since libFuzzer ends its
// processes without running destructors.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const std::string pattern =
        (std::filesystem::temp_directory_path() / "pelmaroo-fuzz-XXXXXX").string();
    std::string folder = pattern;
    if (!mkdtemp(folder.data())) std::abort();
    fuzzing::compoundEntry(data, size, folder + "/input.bin");
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
    return 0;
}
