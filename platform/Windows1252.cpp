// SPDX-License-Identifier: MIT
#include "platform/Windows1252.h"

#include <cstdint>
#include <cstdio>
#include <utility>

namespace platform {

namespace {

// Code points of the bytes 0x80 to 0x9F; 0 marks the five bytes that
// Windows-1252 leaves undefined. Source: the Unicode Consortium's mapping
// table CP1252.TXT.
constexpr uint32_t kHighControls[32] = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0,      0x017D, 0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178,
};

// Code points below 0x80 and from 0xA0 to 0xFF are their own byte, e.g. U+00E9 gives 0xE9. Any
// other code point has a byte only if the table lists it, at 0x80 plus its index. So a code point
// from 0x80 to 0x9F that windows1252ToUnicode gave for an undefined byte finds none here.
std::optional<unsigned char> toByte(uint32_t cp) {
    if (cp < 0x80 || (cp >= 0xA0 && cp <= 0xFF)) return static_cast<unsigned char>(cp);
    for (int i = 0; i < 32; ++i)
        if (kHighControls[i] != 0 && kHighControls[i] == cp)
            return static_cast<unsigned char>(0x80 + i);
    return std::nullopt;
}

// At least four hex digits, e.g. 0x1F600 reads "U+1F600". The 16 bytes hold the longest form:
// "U+", eight digits and the terminator.
std::string codePointText(uint32_t cp) {
    char text[16];
    std::snprintf(text, sizeof text, "U+%04X", static_cast<unsigned>(cp));
    return text;
}

} // namespace

// Only the table's nonzero entries replace a byte; every other byte, the five undefined ones among
// them, is its own code point.
char32_t windows1252ToUnicode(unsigned char byte) {
    if (byte >= 0x80 && byte < 0xA0 && kHighControls[byte - 0x80] != 0)
        return kHighControls[byte - 0x80];
    return byte;
}

// The code point's range picks one to four bytes. E.g. 0xE9 is below 0x800, so it takes two: 0xC0
// | (0xE9 >> 6) = 0xC3, then 0x80 | 0x29 = 0xA9.
void appendUtf8(std::string& out, char32_t cp) {
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

// at must be below utf8.size(), since utf8[at] is read unchecked. The lead byte's high bits give
// the count of continuation bytes and the smallest code point that count may encode.
std::optional<std::pair<char32_t, size_t>> utf8CharacterAt(std::string_view utf8, size_t at) {
    const unsigned char lead = static_cast<unsigned char>(utf8[at]);
    size_t extra;
    uint32_t cp;
    uint32_t minimum;
    if (lead < 0x80) return std::make_pair(char32_t(lead), size_t(1));
    if ((lead & 0xE0) == 0xC0)
        extra = 1, cp = lead & 0x1F, minimum = 0x80;
    else if ((lead & 0xF0) == 0xE0)
        extra = 2, cp = lead & 0x0F, minimum = 0x800;
    else if ((lead & 0xF8) == 0xF0)
        extra = 3, cp = lead & 0x07, minimum = 0x10000;
    else
        return std::nullopt;
    // Each continuation byte must lie inside utf8 and have the form 10xxxxxx. Its six low bits
    // shift in below those gathered so far.
    for (size_t k = 1; k <= extra; ++k) {
        if (at + k >= utf8.size() || (static_cast<unsigned char>(utf8[at + k]) & 0xC0) != 0x80)
            return std::nullopt;
        cp = cp << 6 | (static_cast<unsigned char>(utf8[at + k]) & 0x3F);
    }
    // Rejects overlong forms, values past U+10FFFF and surrogates. E.g. C0 80 gathers 0, which is
    // below the minimum of 0x80, so nothing is returned.
    if (cp < minimum || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return std::nullopt;
    return std::make_pair(char32_t(cp), extra + 1);
}

std::u32string utf8ToCodePoints(std::string_view utf8) {
    std::u32string out;
    // Reserves one code point per byte, the most the input can yield.
    out.reserve(utf8.size());
    for (size_t at = 0; at < utf8.size();) {
        const auto c = utf8CharacterAt(utf8, at);
        out += c ? c->first : kReplacementCharacter;
        // A failing byte advances by one only. So "\xE2\x82" gives two U+FFFD: E2 fails because
        // its second continuation is missing, then 82 fails as a stray continuation.
        at += c ? c->second : 1;
    }
    return out;
}

std::string wellFormedUtf8(std::string_view utf8) {
    std::string out;
    out.reserve(utf8.size());
    for (size_t at = 0; at < utf8.size();) {
        const auto c = utf8CharacterAt(utf8, at);
        // Well-formed characters are copied as their own bytes, not encoded again.
        if (c)
            out.append(utf8.substr(at, c->second));
        else
            appendUtf8(out, kReplacementCharacter);
        at += c ? c->second : 1;
    }
    return out;
}

std::string windows1252ToUtf8(std::string_view bytes) {
    std::string out;
    // Each byte takes one or more UTF-8 bytes, and the string grows past this guess where it must.
    out.reserve(bytes.size() * 2);
    for (unsigned char c : bytes) {
        appendUtf8(out, windows1252ToUnicode(c));
    }
    return out;
}

std::optional<std::string> utf8ToWindows1252(std::string_view utf8, std::string& error) {
    std::string out;
    for (size_t at = 0; at < utf8.size();) {
        const auto c = utf8CharacterAt(utf8, at);
        // Stops at the first failing character: the partial output is dropped, and error is
        // written only on failure.
        if (!c) {
            error = "not valid UTF-8";
            return std::nullopt;
        }
        const std::optional<unsigned char> byte = toByte(c->first);
        if (!byte) {
            error = "character " + codePointText(c->first) + " has no Windows-1252 byte";
            return std::nullopt;
        }
        out.push_back(static_cast<char>(*byte));
        at += c->second;
    }
    return out;
}

} // namespace platform
