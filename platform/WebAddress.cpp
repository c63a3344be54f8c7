// SPDX-License-Identifier: MIT
#include "platform/WebAddress.h"

#include <cstdlib>
#include <cstring>
#include <string_view>

#include <sys/stat.h>
#include <unistd.h>

namespace platform {

namespace {

bool startsWithIgnoringCase(const std::string& text, const char* prefix) {
    const std::size_t n = std::strlen(prefix);
    if (text.size() < n)
        return false;
    for (std::size_t i = 0; i < n; ++i) {
        char c = text[i];
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
        if (c != prefix[i])
            return false;
    }
    return true;
}

// The unreserved and reserved characters of a URL and the percent sign of
// its escapes; everything else would have to be escaped to be a URL.
bool isUrlCharacter(unsigned char c) {
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'))
        return true;
    return c != 0 && std::strchr("-._~:/?#[]@!$&'()*+,;=%", c) != nullptr;
}

// [user@]host[:port] with a host that is a name or a bracketed address and
// a port of digits. A text that only looked like a scheme, such as
// "javascript:void(0)" with "http://" put in front, fails here.
bool isValidAuthority(const std::string& authority) {
    const std::size_t at = authority.rfind('@');
    const std::string hostPort = at == std::string::npos ? authority : authority.substr(at + 1);
    std::size_t portColon;
    if (!hostPort.empty() && hostPort[0] == '[') {
        const std::size_t close = hostPort.find(']');
        if (close == std::string::npos || close == 1)
            return false;
        portColon = close + 1;
        if (portColon < hostPort.size() && hostPort[portColon] != ':')
            return false;
    } else {
        portColon = hostPort.find(':');
        const std::string host = hostPort.substr(0, portColon);
        if (host.empty() || host[0] == '-')
            return false;
        for (const char c : host)
            if (std::strchr("[]@:", c))
                return false;
    }
    if (portColon >= hostPort.size())
        return true;
    for (std::size_t i = portColon + 1; i < hostPort.size(); ++i)
        if (hostPort[i] < '0' || hostPort[i] > '9')
            return false;
    return true;
}

void eraseFirst(std::string& text, char c) {
    const std::size_t at = text.find(c);
    if (at != std::string::npos)
        text.erase(at, 1);
}

} // namespace

std::string completeWebAddress(const char* text) {
    std::string address = text ? text : "";
    if (address.find("://") == std::string::npos)
        address.insert(0, "http://");
    eraseFirst(address, '\n');
    eraseFirst(address, '\r');
    return address;
}

bool isOpenableWebAddress(const std::string& address) {
    std::size_t hostAt;
    if (startsWithIgnoringCase(address, "http://"))
        hostAt = 7;
    else if (startsWithIgnoringCase(address, "https://"))
        hostAt = 8;
    else
        return false;
    for (const char c : address)
        if (!isUrlCharacter(static_cast<unsigned char>(c)))
            return false;
    return isValidAuthority(address.substr(hostAt, address.find_first_of("/?#", hostAt) - hostAt));
}

bool webBrowserCanBeStarted() {
    const char* path = std::getenv("PATH");
    std::string_view rest = path ? path : "/bin:/usr/bin";
    for (;;) {
        const std::size_t colon = rest.find(':');
        std::string folder(rest.substr(0, colon));
        // An empty entry is the current folder.
        if (folder.empty())
            folder = ".";
        const std::string program = folder + "/" + kWebBrowserLauncher;
        struct stat st;
        if (stat(program.c_str(), &st) == 0 && S_ISREG(st.st_mode) &&
            access(program.c_str(), X_OK) == 0)
            return true;
        if (colon == std::string_view::npos)
            return false;
        rest.remove_prefix(colon + 1);
    }
}

} // namespace platform
