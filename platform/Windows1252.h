// SPDX-License-Identifier: MIT
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace platform {

// The program's texts are Windows-1252 (Windows Latin-1) bytes; the desktop
// speaks UTF-8. These convert between the two.

// The Unicode code point of one Windows-1252 byte. The five bytes the code
// page leaves undefined keep their own value, as browsers decode them.
char32_t windows1252ToUnicode(unsigned char byte);

// The UTF-8 form of Windows-1252 bytes; every byte has one.
std::string windows1252ToUtf8(std::string_view bytes);

// Appends the UTF-8 form of a code point of the Basic Multilingual Plane.
void appendUtf8(std::string& out, char32_t cp);

// The Windows-1252 bytes of a UTF-8 text. Nothing when the text is not valid
// UTF-8 or holds a character that Windows-1252 lacks; error then says which.
std::optional<std::string> utf8ToWindows1252(std::string_view utf8, std::string& error);

} // namespace platform
