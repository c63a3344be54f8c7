// SPDX-License-Identifier: MIT
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace platform {

// The program's texts are Windows-1252 (Windows Latin-1) bytes; the desktop
// speaks UTF-8. These convert between the two.

// The Unicode code point of one Windows-1252 byte. The five bytes the code
// page leaves undefined keep their own value, as browsers decode them.
char32_t windows1252ToUnicode(unsigned char byte);

// The UTF-8 form of Windows-1252 bytes; every byte has one.
std::string windows1252ToUtf8(std::string_view bytes);

// Appends the UTF-8 form of a code point.
void appendUtf8(std::string& out, char32_t cp);

// The character a byte sequence that is not UTF-8 stands as: U+FFFD.
inline constexpr char32_t kReplacementCharacter = 0xFFFD;

// The well-formed UTF-8 character at utf8[at] and its length in bytes;
// nothing where the bytes there do not begin one (a stray continuation
// byte, a sequence cut short, an overlong form, a surrogate).
std::optional<std::pair<char32_t, size_t>> utf8CharacterAt(std::string_view utf8, size_t at);

// The code points of UTF-8 bytes, as the desktop reads a file name: each
// byte that does not begin a well-formed character (a stray continuation
// byte, a sequence cut short, an overlong form, a surrogate) stands as one
// kReplacementCharacter, and the bytes after it are read afresh.
std::u32string utf8ToCodePoints(std::string_view utf8);

// The same text as well-formed UTF-8: well-formed characters byte for byte,
// each other byte as the UTF-8 of kReplacementCharacter.
std::string wellFormedUtf8(std::string_view utf8);

// The Windows-1252 bytes of a UTF-8 text. Nothing when the text is not valid
// UTF-8 or holds a character that Windows-1252 lacks; error then says which.
std::optional<std::string> utf8ToWindows1252(std::string_view utf8, std::string& error);

} // namespace platform
