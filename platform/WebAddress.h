// SPDX-License-Identifier: MIT
#pragma once

#include <string>

namespace platform {

// The caller's text as an address: "http://" in front when it holds no
// "://", then the first line feed taken out, then the first carriage return
// (one of each; later ones stay, as callers have always seen).
std::string completeWebAddress(const char* text);

// Whether address may be handed to the browser launcher: an http or https
// address (scheme in any case) made only of the characters a URL may hold,
// so no control character, space or quote, with a host name that does not
// begin with '-' (which a launcher could take for an option) and a port, if
// any, of digits.
bool isOpenableWebAddress(const std::string& address);

// The program that opens a web address in the user's browser.
inline constexpr const char* kWebBrowserLauncher = "xdg-open";

// Whether kWebBrowserLauncher is found where starting it looks: on PATH, or
// in /bin and /usr/bin when PATH is unset. Where it is not, an address
// opens nothing, and the caller tells the user the address instead.
bool webBrowserCanBeStarted();

} // namespace platform
