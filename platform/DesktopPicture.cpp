// SPDX-License-Identifier: MIT
#include "platform/DesktopPicture.h"

#include "platform/ProgramEnd.h"
#include "platform/Spawner.h"
#include "platform/UserFolders.h"

#include <condition_variable>
#include <cstdlib>
#include <deque>
#include <mutex>
#include <string_view>
#include <system_error>
#include <utility>
#include <vector>

namespace platform {

namespace {

enum class Desktop { None, Gnome, Kde, Xfce };

bool equalsIgnoringCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        char x = a[i], y = b[i];
        if (x >= 'A' && x <= 'Z')
            x = static_cast<char>(x - 'A' + 'a');
        if (y >= 'A' && y <= 'Z')
            y = static_cast<char>(y - 'A' + 'a');
        if (x != y)
            return false;
    }
    return true;
}

// XDG_CURRENT_DESKTOP is a colon-separated list, most specific first
// ("ubuntu:GNOME", "Budgie:GNOME"); the first name we know decides.
Desktop currentDesktop() {
    const char* value = std::getenv("XDG_CURRENT_DESKTOP");
    if (!value)
        return Desktop::None;
    std::string_view rest(value);
    while (!rest.empty()) {
        const std::size_t colon = rest.find(':');
        const std::string_view name = rest.substr(0, colon);
        rest = colon == std::string_view::npos ? std::string_view() : rest.substr(colon + 1);
        if (equalsIgnoringCase(name, "GNOME") || equalsIgnoringCase(name, "Unity") ||
            equalsIgnoringCase(name, "Budgie"))
            return Desktop::Gnome;
        if (equalsIgnoringCase(name, "KDE"))
            return Desktop::Kde;
        if (equalsIgnoringCase(name, "XFCE"))
            return Desktop::Xfce;
    }
    return Desktop::None;
}

bool isLastImageProperty(std::string_view line) {
    constexpr std::string_view kPrefix = "/backdrop/";
    constexpr std::string_view kSuffix = "/last-image";
    return line.size() > kPrefix.size() + kSuffix.size() &&
           line.substr(0, kPrefix.size()) == kPrefix &&
           line.substr(line.size() - kSuffix.size()) == kSuffix;
}

void setXfceBackdrops(const std::string& absolutePath) {
    const std::optional<std::string> listing =
        spawner().output({"xfconf-query", "-c", "xfce4-desktop", "-l"});
    if (!listing)
        return;
    std::string_view rest(*listing);
    while (!rest.empty()) {
        const std::size_t newline = rest.find('\n');
        const std::string_view line = rest.substr(0, newline);
        rest = newline == std::string_view::npos ? std::string_view() : rest.substr(newline + 1);
        if (isLastImageProperty(line))
            spawner().output({"xfconf-query", "-c", "xfce4-desktop", "-p", std::string(line), "-s",
                              absolutePath});
    }
}

} // namespace

std::string fileUri(const std::string& absolutePath) {
    static const char kHex[] = "0123456789ABCDEF";
    std::string uri = "file://";
    for (const char c : absolutePath) {
        const unsigned char b = static_cast<unsigned char>(c);
        if ((b >= 'a' && b <= 'z') || (b >= 'A' && b <= 'Z') || (b >= '0' && b <= '9') ||
            b == '-' || b == '.' || b == '_' || b == '~' || b == '/') {
            uri += c;
        } else {
            uri += '%';
            uri += kHex[b >> 4];
            uri += kHex[b & 15];
        }
    }
    return uri;
}

namespace {

struct Request {
    Desktop desktop;
    std::string path;
    // For a request afresh: the name of the copy shown first, and its
    // bytes; an empty name for a request of the file alone.
    std::string copyName;
    std::vector<unsigned char> bytes;
};

void show(Desktop desktop, const std::string& absolutePath) {
    switch (desktop) {
    case Desktop::Gnome: {
        const std::string uri = fileUri(absolutePath);
        // Since GNOME 42 the dark style shows its own picture; older versions
        // lack the key and reject only that second call.
        spawner().output({"gsettings", "set", "org.gnome.desktop.background", "picture-uri", uri});
        spawner().output(
            {"gsettings", "set", "org.gnome.desktop.background", "picture-uri-dark", uri});
        break;
    }
    case Desktop::Kde:
        spawner().output({"plasma-apply-wallpaperimage", absolutePath});
        break;
    case Desktop::Xfce:
        setXfceBackdrops(absolutePath);
        break;
    case Desktop::None:
        break;
    }
}

// One request, carried out to its end: every program it starts has ended
// before the call returns, and its copy is gone again.
void carryOut(const Request& request) {
    if (request.copyName.empty()) {
        show(request.desktop, request.path);
        return;
    }
    const std::string folder = temporaryFolder();
    const std::string copy = folder.empty() ? "" : folder + "/" + request.copyName;
    const bool written =
        !copy.empty() && writeFileAtomically(copy, request.bytes.data(), request.bytes.size());
    if (written) show(request.desktop, copy);
    show(request.desktop, request.path);
    if (written) removeTemporaryFile(copy);
}

// The requests waiting, carried out one at a time by a worker that lives
// while there are any. Made once and never destroyed, so that a worker
// still finishing at exit finds it.
struct Requests {
    std::mutex lock;
    std::condition_variable idle;
    std::deque<Request> queue; // those not begun
    bool working = false;
};

Requests& requests() {
    static Requests* r = new Requests();
    return *r;
}

void work() {
    Requests& r = requests();
    std::unique_lock<std::mutex> hold(r.lock);
    while (!r.queue.empty()) {
        const Request request = std::move(r.queue.front());
        r.queue.pop_front();
        hold.unlock();
        carryOut(request);
        hold.lock();
    }
    r.working = false;
    r.idle.notify_all();
}

// Queues the request and starts a worker when none runs; r.lock is held.
void enqueue(Requests& r, Request request) {
    r.queue.push_back(std::move(request));
    if (r.working)
        return;
    r.working = true;
    // As a task, the worker holds up the end of the run (for at most the
    // end's wait): a request cut short between the temporary copy and the
    // picture that stays would leave the desktop showing the copy, which
    // then stays until a later copy replaces it.
    try {
        ProgramEnd::startTask(work);
    } catch (const std::system_error&) {
        // No thread to be had: the requests wait for the next one.
        r.working = false;
    }
}

} // namespace

void setDesktopPicture(const std::string& absolutePath) {
    const Desktop desktop = currentDesktop();
    if (desktop == Desktop::None)
        return;
    Requests& r = requests();
    std::lock_guard<std::mutex> hold(r.lock);
    enqueue(r, Request{desktop, absolutePath, "", {}});
}

void setDesktopPictureAfresh(const std::string& absolutePath, const std::string& copyName,
                             std::vector<unsigned char> bytes) {
    const Desktop desktop = currentDesktop();
    if (desktop == Desktop::None)
        return;
    Requests& r = requests();
    std::lock_guard<std::mutex> hold(r.lock);
    // Clicked again and again while the desktop is slow, the requests would
    // otherwise pile up, each with its picture in memory.
    std::erase_if(r.queue, [](const Request& waiting) { return !waiting.copyName.empty(); });
    enqueue(r, Request{desktop, absolutePath, copyName, std::move(bytes)});
}

bool desktopCanBeAsked() {
    return currentDesktop() != Desktop::None;
}

void finishDesktopRequests() {
    Requests& r = requests();
    std::unique_lock<std::mutex> hold(r.lock);
    r.idle.wait(hold, [&] { return !r.working; });
}

} // namespace platform
