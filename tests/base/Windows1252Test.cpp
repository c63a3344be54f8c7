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
    const char* bad[] = {
        "\xE2\x86\x92",      // an arrow: not in the code page
        "\xC3",              // cut short
        "\xC0\xAF",          // overlong
        "\xED\xA0\x80",      // a surrogate
    };
    for (const char* text : bad) {
        SCOPED_TRACE(text);
        std::string error;
        EXPECT_FALSE(platform::utf8ToWindows1252(text, error).has_value());
        EXPECT_FALSE(error.empty());
    }
    // Undefined bytes keep their own value rather than vanishing.
    EXPECT_EQ(platform::windows1252ToUnicode(0x81), U'\x81');
}
