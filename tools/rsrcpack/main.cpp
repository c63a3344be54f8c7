// SPDX-License-Identifier: MIT
// rsrcpack: packs the application's resources, listed in a text manifest,
// into a classic resource file.
//
//     rsrcpack <manifest> <output file>
//
// Errors go to standard error with the manifest's line numbers, and the
// exit code is then 1; the output file is only replaced by a complete one.

#include "Manifest.h"
#include "platform/ResourceForkWriter.h"

#include <cstdio>
#include <string>
#include <vector>

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: rsrcpack <manifest> <output file>\n");
        return 1;
    }
    platform::ResourceForkWriter writer;
    rsrcpack::Manifest manifest;
    if (!manifest.pack(argv[1], writer)) {
        for (const std::string& error : manifest.errors())
            std::fprintf(stderr, "rsrcpack: %s\n", error.c_str());
        return 1;
    }
    std::vector<unsigned char> bytes;
    if (const std::string error = writer.build(bytes); !error.empty()) {
        std::fprintf(stderr, "rsrcpack: %s: %s\n", argv[1], error.c_str());
        return 1;
    }

    const std::string output = argv[2];
    const std::string temporary = output + ".tmp";
    std::FILE* file = std::fopen(temporary.c_str(), "wb");
    if (!file) {
        std::perror(("rsrcpack: " + temporary).c_str());
        return 1;
    }
    const bool written = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    if (std::fclose(file) != 0 || !written || std::rename(temporary.c_str(), output.c_str()) != 0) {
        std::perror(("rsrcpack: " + output).c_str());
        std::remove(temporary.c_str());
        return 1;
    }
    return 0;
}
