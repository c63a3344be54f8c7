// SPDX-License-Identifier: MIT
#include "platform/ResourcesPath.h"

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <system_error>

namespace platform {

namespace fs = std::filesystem;

namespace {
// The size test keeps a lone "/" as the root.
std::string withoutTrailingSeparators(std::string path) {
    while (path.size() > 1 && path.back() == '/')
        path.pop_back();
    return path;
}

// The error_code overload turns an error into false instead of an exception.
bool isFolder(const fs::path& path) {
    std::error_code ec;
    return fs::is_directory(path, ec);
}
} // namespace

std::string resourcesFolder() {
    // The variable wins even when its folder does not exist. If it cannot be made absolute, its
    // text is used as given.
    if (const char* env = std::getenv("PELMAROO_RESOURCES"); env && *env) {
        std::error_code ec;
        const fs::path absolute = fs::absolute(env, ec);
        return withoutTrailingSeparators(ec ? std::string(env)
                                            : absolute.lexically_normal().string());
    }
    std::error_code ec;
    const fs::path exe = fs::read_symlink("/proc/self/exe", ec);
    if (ec) return "";
    const fs::path beside = exe.parent_path() / "Resources";
    if (isFolder(beside)) return beside.string();
    const fs::path shared = (exe.parent_path() / ".." / "share" / "pelmaroo").lexically_normal();
    if (isFolder(shared)) return withoutTrailingSeparators(shared.string());
    return "";
}

} // namespace platform

char* GetResourcesPath(char* out, int size, int style) {
    (void)style;
    if (!out || size <= 0) return out;
    const std::string path = platform::resourcesFolder();
    // A path that does not fit gives "" rather than a cut path.
    if (path.size() + 1 > static_cast<size_t>(size))
        out[0] = 0;
    else
        std::memcpy(out, path.c_str(), path.size() + 1);
    return out;
}
