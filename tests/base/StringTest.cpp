// SPDX-License-Identifier: MIT
#include "lang/String.h"
#include "lang/StringArray.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <string>

using lang::String;

// An empty String reads as empty text and finds nothing.
TEST(String, EmptyStringReadsAsEmptyText) {
    String s;
    EXPECT_EQ(s.length(), 0);
    EXPECT_STREQ(static_cast<const char*>(s), "");
    EXPECT_TRUE(s.startsWith(""));
    EXPECT_FALSE(s.startsWith("a"));
    EXPECT_TRUE(s.endsWith(""));
    EXPECT_EQ(s.indexOf('a'), -1);
}

// Buffer sizes: the smallest multiple of 16 above the text's length, or the
// requested size rounded up to 16.
TEST(String, CapacityRule) {
    // For length 16 the next multiple of 16 above is 32, since the terminator needs a byte; {3,
    // 100} gives 112 as 100 rounds up past 16; {40, 20} gives 48 since 20 is less than the text
    // needs.
    struct Case {
        int length;
        int minCapacity;
        int capacity;
    } cases[] = {
        {0, 0, 16}, {15, 0, 16}, {16, 0, 32}, {70000, 0, 70016}, {3, 100, 112}, {40, 20, 48},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "length " << c.length << " min " << c.minCapacity);
        const std::string text(c.length, 'x');
        const String source(text.c_str());
        const String copy(source, c.minCapacity);
        EXPECT_EQ(copy.capacity(), c.capacity);
        EXPECT_EQ(copy.length(), c.length);
        // Comparing length + 1 bytes also checks the terminating zero.
        EXPECT_EQ(std::memcmp(copy.c_str(), text.c_str(), c.length + 1), 0);
    }
    EXPECT_EQ(String(String("abcdefghijklmno")).capacity(), 16);
    // The same rounding applies here: 0 gives 16 and 17 gives 32.
    EXPECT_EQ(String('c', 0).capacity(), 16);
    EXPECT_EQ(String('c', 17).capacity(), 32);
}

TEST(String, BorrowedLiteralIsCopiedOnFirstChange) {
    static const char literal[] = "fixed";
    // With 1 as its second argument the String borrows the literal: capacity 0, and c_str() is the
    // literal's own address.
    String s(literal, 1);
    EXPECT_TRUE(s.isBorrowed());
    EXPECT_EQ(s.capacity(), 0);
    EXPECT_EQ(s.c_str(), literal);

    // The first change copies the text into an owned buffer, leaving the literal untouched.
    s.append('!');
    EXPECT_FALSE(s.isBorrowed());
    EXPECT_GE(s.capacity(), 16);
    EXPECT_STREQ(s.c_str(), "fixed!");
    EXPECT_STREQ(literal, "fixed");

    String t(literal, 1);
    // Writes through setCharAt and truncate also copy first.
    t.setCharAt(0, 'F');
    t.truncate(3);
    EXPECT_STREQ(t.c_str(), "Fix");
    EXPECT_STREQ(literal, "fixed");

    String u(literal, 1);
    // Assigning null empties the text without writing into the literal.
    u = static_cast<const char*>(nullptr);
    EXPECT_EQ(u.length(), 0);
    EXPECT_STREQ(literal, "fixed");
}

TEST(String, Concatenation) {
    struct Case {
        int n;
        const char* expected;
    } cases[] = {{42, "abc42"}, {-7, "abc-7"}, {0, "abc0"}, {INT_MIN, "abc-2147483648"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.n);
        const String a("abc");
        // INT_MIN has no positive int counterpart, so its digits cannot come from negating it.
        EXPECT_STREQ((a + c.n).c_str(), c.expected);
        EXPECT_STREQ(a.c_str(), "abc");
    }
    const String a("ab");
    EXPECT_STREQ((a + String("cd")).c_str(), "abcd");
    EXPECT_STREQ((a + "ef").c_str(), "abef");
    // A null C string appends nothing.
    EXPECT_STREQ((a + static_cast<const char*>(nullptr)).c_str(), "ab");

    String s("x");
    (s += 12) += "yz";
    s += String("!");
    EXPECT_STREQ(s.c_str(), "x12yz!");
    s.append(s);
    EXPECT_STREQ(s.c_str(), "x12yz!x12yz!");
    // The argument points into s's own buffer, and 18 characters no longer fit in 16, so growth
    // replaces the buffer it reads from.
    s.append(s.c_str() + 6);
    EXPECT_STREQ(s.c_str(), "x12yz!x12yz!x12yz!");
}

TEST(String, AppendingGrowsByTheCapacityRule) {
    String s;
    for (int i = 0; i < 100; ++i) {
        s.append(static_cast<char>('a' + i % 26));
        // Capacity stays above length, leaving room for the terminator.
        ASSERT_GT(s.capacity(), s.length());
        ASSERT_EQ(s.capacity() % 16, 0);
    }
    EXPECT_EQ(s.length(), 100);
    EXPECT_EQ(s.charAt(99), 'a' + 99 % 26);
}

TEST(String, Comparisons) {
    // compareTo ignores case and returns exactly -1, 0 or 1; in raw bytes 'B' (66) would sort
    // before 'a' (97).
    EXPECT_EQ(String("apple").compareTo(String("Banana")), -1);
    EXPECT_EQ(String("Banana").compareTo(String("apple")), 1);
    EXPECT_EQ(String("ABC").compareTo(String("abc")), 0);
    EXPECT_FALSE(String("Abc").equals(String("abc")));
    EXPECT_TRUE(String("Abc").equalsIgnoreCase("abc"));
    EXPECT_TRUE(String("abc").equals(String("abc")));

    String a("abc");
    lang::Object plain;
    EXPECT_FALSE(a.equals(plain));
    // This String is seen only as an Object, so equals must recognise the String behind it.
    lang::Object& other = *new String("abc");
    EXPECT_TRUE(a.equals(other));
    other.release();

    EXPECT_TRUE(String("hello").endsWith("llo"));
    EXPECT_FALSE(String("lo").endsWith("hello"));
    EXPECT_TRUE(String("hello").startsWith("he"));
    EXPECT_FALSE(String("hello").startsWith("He"));
}

TEST(String, Searching) {
    const String s("hello");
    EXPECT_EQ(s.indexOf('l'), 2);
    EXPECT_EQ(s.lastIndexOf('l'), 3);
    EXPECT_EQ(s.indexOf('x'), -1);
    EXPECT_EQ(s.lastIndexOf('x'), -1);
    // A start past the end gives empty text; the end index is exclusive.
    EXPECT_STREQ(s.substring(10).c_str(), "");
    EXPECT_STREQ(s.substring(1).c_str(), "ello");
    EXPECT_STREQ(s.substring(1, 3).c_str(), "el");
    // A range that ends before it starts is empty.
    EXPECT_EQ(s.substring(3, 1).length(), 0);
    EXPECT_EQ(String("hello", 4, 2).length(), 0);
}

TEST(String, NumberAssignment) {
    struct Case {
        int n;
        const char* text;
    } cases[] = {{0, "0"}, {7, "7"}, {-12, "-12"}, {INT_MAX, "2147483647"}, {INT_MIN, "-2147483648"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_STREQ(String(c.n).c_str(), c.text);
        // The longer starting text checks that the number replaces all of it, length included.
        String s("longer text than any number");
        s = c.n;
        EXPECT_STREQ(s.c_str(), c.text);
    }
}

TEST(String, HashIsAnOrOfShiftedSignedBytes) {
    EXPECT_EQ(String("a").hashValue(), 97);
    EXPECT_EQ(String("ab").hashValue(), 97 | (98 << 8));
    EXPECT_EQ(String("").hashValue(), 0);
    // 0xE9 is negative as a signed byte and sets every bit from 8 up.
    const int h = String("\xE9").hashValue();
    EXPECT_EQ(static_cast<unsigned>(h) & 0xFFFFFF00u, 0xFFFFFF00u);
    // Byte i is shifted by 8 × (i mod 4), so the fifth byte 'e' is ORed into the same low byte as
    // 'a'.
    EXPECT_EQ(String("abcde").hashValue(), ('a' | 'e') | ('b' << 8) | ('c' << 16) | ('d' << 24));
}

TEST(String, TruncateAndSetCharAtIgnoreOutOfRange) {
    String s("abc");
    // Index 3 equals the length and -1 is before the start, so both writes are ignored.
    s.setCharAt(3, 'x');
    s.setCharAt(-1, 'x');
    // Truncating to the current length or below zero changes nothing.
    s.truncate(3);
    s.truncate(-1);
    EXPECT_STREQ(s.c_str(), "abc");
    s.truncate(1);
    EXPECT_STREQ(s.c_str(), "a");
}

TEST(String, DoubleText) {
    EXPECT_STREQ(String(42.0).c_str(), "42");
    EXPECT_STREQ(String(0.25).c_str(), "0.25");
    EXPECT_STREQ(String(-1.5).c_str(), "-1.5");
}

TEST(String, SortIgnoresCase) {
    String b("b"), upperA("A"), c("c"), a("a");
    lang::StringArray array(4);
    array[0] = &b;
    array[1] = &upperA;
    array[2] = &c;
    array[3] = &a;
    // Case is ignored, so "A" and "a" fill the first two places in either order.
    lang::sortStringArray(array);
    EXPECT_TRUE(array[0]->equalsIgnoreCase("a"));
    EXPECT_TRUE(array[1]->equalsIgnoreCase("a"));
    EXPECT_STREQ(array[2]->c_str(), "b");
    EXPECT_STREQ(array[3]->c_str(), "c");
}

TEST(String, SortAgreesWithCompareToOnManyNames) {
    const char* names[] = {"Zoo",  "alpha", "\xE9t\xE9", "Beta", "beta",  "",   "a1",
                           "A0",   "mid",   "MID",       "zz",   "\x80x", "q",  "Q"};
    const int n = sizeof names / sizeof *names;
    String storage[n];
    lang::StringArray array(n);
    for (int i = 0; i < n; ++i) {
        storage[i] = names[i];
        array[i] = &storage[i];
    }
    // Names mixing case, high bytes and an empty string must come out in compareTo's order.
    lang::sortStringArray(array);
    for (int i = 1; i < n; ++i)
        EXPECT_LE(array[i - 1]->compareTo(*array[i]), 0) << i;
}
