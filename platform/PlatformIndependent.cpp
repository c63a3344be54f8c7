// SPDX-License-Identifier: MIT
#include "platform/PlatformIndependent.h"

#include "lang/String.h"
#include "platform/DesktopPicture.h"
#include "platform/Locale.h"
#include "platform/Spawner.h"
#include "platform/WebAddress.h"

#include <cstring>
#include <filesystem>

#include <sys/stat.h>

namespace platform_independent {

// Stored only after gMacOSX, with release ordering, so a thread whose acquire load sees 1 here
// also sees the answer.
std::atomic<uint8_t> gGestalted{0};
std::atomic<uint8_t> gMacOSX{0};

void LaunchURL(const char* url, unsigned long) {
    if (!url)
        return;
    // The completed address, not the caller's raw text, is both the one checked and the one handed
    // to the launcher.
    const std::string address = platform::completeWebAddress(url);
    if (!platform::isOpenableWebAddress(address))
        return;
    platform::spawner().start({platform::kWebBrowserLauncher, address});
}

bool FileExists(const char* path) {
    if (!path)
        return false;
    if (!std::strchr(path, '/'))
        return true;
    struct stat st;
    return stat(path, &st) == 0;
}

const char* FontName() { return "Helvetica"; }

bool FontSmoothing() { return true; }

void GetDecimalSeparator(char* buf, unsigned long) {
    if (!buf)
        return;
    buf[0] = platform::numberSeparators("").decimal;
    buf[1] = 0;
}

void GetThousandsSeparator(char* buf, unsigned long) {
    if (!buf)
        return;
    buf[0] = platform::numberSeparators("").thousands;
    buf[1] = 0;
}

bool IsMacOSX() {
    // Racing first callers may each enter and store the same values in the same order, which does
    // no harm.
    if (!gGestalted.load(std::memory_order_acquire)) {
        gMacOSX.store(1, std::memory_order_relaxed);
        gGestalted.store(1, std::memory_order_release);
    }
    return gMacOSX.load(std::memory_order_relaxed) != 0;
}

const char* PathSeparator() { return "/"; }

int ScreenDepth(void*) { return 32; }

int SetDesktopImage(lang::String& path, int) {
    const char* bytes = path.c_str();
    struct stat st;
    // A missing file and an empty path both answer 0, the same as success, so callers cannot tell
    // the cases apart.
    if (bytes[0] == 0 || stat(bytes, &st) != 0)
        return 0;
    // The desktop's tools run in other folders: hand them an absolute path.
    std::error_code error;
    const std::filesystem::path absolute = std::filesystem::absolute(bytes, error);
    // When the path cannot be made absolute, the desktop is not asked at all.
    if (error)
        return 0;
    platform::setDesktopPicture(absolute.string());
    return 0;
}

} // namespace platform_independent
