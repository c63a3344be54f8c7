// SPDX-License-Identifier: MIT
#include "platform/Windows1252.h"

#include <gtest/gtest.h>

// Code points from the Unicode Consortium's mapping table CP1252.TXT.
TEST(Windows1252, ConvertsBothWays) {
    struct Case {
        const char* bytes;
        const char* utf8;
    } cases[] = {
        {"plain", "plain"},
        {"\xE9t\xE9", "\xC3\xA9t\xC3\xA9"},          // é
        {"\x80", "\xE2\x82\xAC"},                     // euro sign
        {"\x93quoted\x94", "\xE2\x80\x9Cquoted\xE2\x80\x9D"},
        {"\xA9 2026", "\xC2\xA9 2026"},               // copyright sign
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bytes);
        EXPECT_EQ(platform::windows1252ToUtf8(c.bytes), c.utf8);
        std::string error;
        const std::optional<std::string> back = platform::utf8ToWindows1252(c.utf8, error);
        ASSERT_TRUE(back.has_value()) << error;
        EXPECT_EQ(*back, c.bytes);
    }
}

TEST(Windows1252, RefusesWhatItCannotHold) {
    const std::string invalid = "not valid UTF-8";
    struct Case {
        const char* text;
        std::string error;
    } cases[] = {
        {"\xE2\x86\x92", "character U+2192 has no Windows-1252 byte"},      // an arrow
        {"\xF0\x9F\x98\x80", "character U+1F600 has no Windows-1252 byte"}, // four bytes
        {"\xC3", invalid},                                                  // cut short
        {"\xE2\x82!", invalid},            // cut short by the next character
        {"ok\x80", invalid},               // a stray continuation byte
        {"\xC0\xAF", invalid},             // overlong
        {"\xE0\x80\xAF", invalid},         // overlong in three bytes
        {"\xED\xA0\x80", invalid},         // a surrogate
        {"\xF4\x90\x80\x80", invalid},     // past U+10FFFF
        {"\xF5\x80\x80\x80", invalid},     // a lead byte above F4
        {"\xF8\x88\x80\x80\x80", invalid}, // five bytes
        {"\xFF", invalid},                 // a byte UTF-8 never holds
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        std::string error;
        EXPECT_FALSE(platform::utf8ToWindows1252(c.text, error).has_value());
        EXPECT_EQ(error, c.error);
    }
    // Undefined bytes keep their own value rather than vanishing.
    EXPECT_EQ(platform::windows1252ToUnicode(0x81), U'\x81');
}
