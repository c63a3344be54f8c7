// SPDX-License-Identifier: MIT
#include "PlatformTestSupport.h"
#include "io/ByteArrayInputStream.h"
#include "io/ByteArrayOutputStream.h"
#include "io/FileInputStream.h"
#include "lang/Exception.h"
#include "lang/ResourceFile.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <utility>
#include <vector>

namespace {

// Runs f and answers the message of the lang::Exception it throws, or
// "(none)".
template <class F> std::string thrownMessage(F f) {
    // Exceptions are thrown as pointers. The message is copied into a std::string before
    // release(); any other thrown type passes through.
    try {
        f();
    } catch (lang::Exception* e) {
        std::string text = e->message().c_str();
        e->release();
        return text;
    }
    return "(none)";
}

// A limit that no file of these tests comes near.
constexpr uint64_t kAnySize = uint64_t(1) << 20;

// The 256 byte values 0 to 255 in order, used to check that reads answer every byte as 0 to 255
// rather than as a negative value.
std::string allByteValues() {
    std::string bytes;
    for (int i = 0; i < 256; ++i)
        bytes.push_back(static_cast<char>(i));
    return bytes;
}

} // namespace

TEST(FileInputStream, JoinsFolderAndNameWithOneSeparator) {
    testsupport::TempFolder tmp;
    testsupport::writeText(tmp / "p.dat", "xyz");
    const std::string missing = tmp / "missing";
    struct Case {
        std::string folder;
        std::string name;
        std::string opened; // the path the failure message names, or "(none)"
    };
    // With or without a trailing slash, the folder joins the name with a single '/'. An empty
    // folder leaves the name alone.
    const Case cases[] = {
        {tmp.path(), "p.dat", "(none)"},
        {tmp.path() + "/", "p.dat", "(none)"},
        {missing, "p.dat", "Error Opening " + missing + "/p.dat"},
        {missing + "/", "p.dat", "Error Opening " + missing + "/p.dat"},
        {"", "pelmaroo-no-such-file.dat", "Error Opening pelmaroo-no-such-file.dat"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.folder + " + " + c.name);
        // This stays null when the constructor throws, so only streams that opened are read and
        // released.
        io::FileInputStream* stream = nullptr;
        EXPECT_EQ(thrownMessage([&] {
                      stream = new io::FileInputStream(lang::String(c.name.c_str()),
                                                       lang::String(c.folder.c_str()), kAnySize);
                  }),
                  c.opened);
        if (stream) {
            EXPECT_EQ(stream->read(), 'x');
            stream->release();
        }
    }
    // Given a single path with no folder, the message names the path exactly as it was passed.
    EXPECT_EQ(thrownMessage([&] { io::FileInputStream s(missing.c_str(), kAnySize); }),
              "Error Opening " + missing);
}

TEST(FileInputStream, ReadsEveryByteValueThenEnds) {
    testsupport::TempFolder tmp;
    testsupport::writeText(tmp / "bytes", allByteValues());
    io::FileInputStream stream(lang::String((tmp / "bytes").c_str()), kAnySize);
    for (int i = 0; i < 256; ++i)
        ASSERT_EQ(stream.read(), i);
    EXPECT_EQ(stream.read(), -1);
    EXPECT_EQ(stream.read(), -1);
}

// Trace: skip 3 reaches 3, and reading 3 bytes into buf from offset 2 gives "345" and reaches 6.
// skip(-2) moves back to 4 and answers the signed move. Up to 10 then yields only bytes 4 to 9. At
// the end a block read answers 0, not -1. After close, including a second close, reads answer -1
// or 0 and reset does not throw.
TEST(FileInputStream, BlockReadSkipResetAndClose) {
    testsupport::TempFolder tmp;
    testsupport::writeText(tmp / "ten", "0123456789");
    io::FileInputStream stream((tmp / "ten").c_str(), kAnySize);
    unsigned char buf[16] = {};
    EXPECT_EQ(stream.skip(3), 3);
    EXPECT_EQ(stream.read(buf, 2, 3), 3);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(buf + 2), 3), "345");
    EXPECT_EQ(stream.skip(-2), -2);
    EXPECT_EQ(stream.read(buf, 0, 10), 6); // 4 to 9
    EXPECT_EQ(stream.read(buf, 0, 10), 0);
    stream.reset();
    EXPECT_EQ(stream.read(), '0');
    stream.close();
    stream.close();
    EXPECT_EQ(stream.read(), -1);
    EXPECT_EQ(stream.read(buf, 0, 4), 0);
    EXPECT_EQ(stream.skip(5), 0);
    stream.reset();
}

TEST(FileInputStream, ReadErrorThrowsFileError) {
    // A regular file whose first bytes cannot be read: the memory of this
    // process at address 0.
    io::FileInputStream stream("/proc/self/mem", kAnySize);
    // The failed read throws "File error". The block read after it answers 0 instead of throwing.
    EXPECT_EQ(thrownMessage([&] { stream.read(); }), "File error");
    unsigned char buf[4];
    EXPECT_EQ(stream.read(buf, 0, 4), 0);
}

TEST(ByteArrayInputStream, ReadsBorrowedBlock) {
    std::string bytes = allByteValues();
    // Single reads answer 0 to 255 in order, then -1. reset goes back to the first byte.
    io::ByteArrayInputStream stream(reinterpret_cast<unsigned char*>(bytes.data()), 256);
    for (int i = 0; i < 256; ++i)
        ASSERT_EQ(stream.read(), i);
    EXPECT_EQ(stream.read(), -1);
    stream.reset();
    EXPECT_EQ(stream.read(), 0);
}

TEST(ByteArrayInputStream, BlockReadsAndSkipsStayInside) {
    unsigned char data[10] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9};
    unsigned char buf[16] = {};
    io::ByteArrayInputStream stream(data, 10);
    // After skip(6), a read of up to 10 bytes gets only the 4 left (6 to 9), placed from buf[1] to
    // buf[4]. A negative length reads nothing.
    EXPECT_EQ(stream.skip(6), 6);
    EXPECT_EQ(stream.read(buf, 1, 10), 4);
    EXPECT_EQ(buf[1], 6);
    EXPECT_EQ(buf[4], 9);
    EXPECT_EQ(stream.read(buf, 0, 10), 0);
    EXPECT_EQ(stream.read(buf, 0, -1), 0);

    struct Case {
        int from;
        long n;
        long moved;
    };
    // A skip is clamped to stay within 0 to 10. From 3, skip(100) moves 7 and skip(-100) moves -3.
    // The extreme long values do not overflow: from 5 they move 5 and -5.
    const Case skips[] = {
        {3, 100, 7},
        {3, -100, -3},
        {3, 0, 0},
        {0, 10, 10},
        {5, 0x7FFFFFFFFFFFFFFFL, 5},
        {5, -0x7FFFFFFFFFFFFFFFL - 1, -5},
    };
    for (const Case& c : skips) {
        SCOPED_TRACE("skip(" + std::to_string(c.n) + ") at " + std::to_string(c.from));
        stream.reset();
        stream.skip(c.from);
        EXPECT_EQ(stream.skip(c.n), c.moved);
        // The next byte sits at from plus moved, unless that is the end at 10, where read answers
        // -1.
        EXPECT_EQ(stream.read(), c.from + c.moved < 10 ? c.from + c.moved : -1);
    }
    EXPECT_EQ(stream.read(buf, 0, 0), 0);
}

TEST(ByteArrayInputStream, WithoutResourceFileIsEmpty) {
    // With the global resource file removed, a stream made from a name is empty instead of
    // throwing. The saved pointer is put back afterwards.
    lang::ResourceFile* chain = std::exchange(lang::g_ResourceFile, nullptr);
    io::ByteArrayInputStream stream(lang::String("+datfile"));
    EXPECT_EQ(stream.read(), -1);
    lang::g_ResourceFile = chain;
}

TEST(ByteArrayOutputStream, GrowsToExactlyTheNeededSize) {
    // A requested size of 0 starts with length 100. Writing byte 100 fills it, and writing byte
    // 101 grows the length to exactly 101.
    io::ByteArrayOutputStream out(0);
    EXPECT_EQ(out.buffer.length, 100);
    for (int i = 0; i < 99; ++i)
        out.write(i);
    EXPECT_EQ(out.buffer.length, 100);
    const unsigned char* before = out.buffer.data;
    out.write(99);
    EXPECT_EQ(out.buffer.length, 100);
    EXPECT_NE(out.buffer.data, before); // reaching the length reallocates
    out.write(100);
    EXPECT_EQ(out.buffer.length, 101);
    EXPECT_EQ(out.count, 101);
    for (int i = 0; i < 101; ++i)
        ASSERT_EQ(out.buffer[i], i);

    // Growth is by exactly the bytes needed: 3 then 1 fill length 4 without growing, and 2 more
    // make it 6.
    io::ByteArrayOutputStream small(4);
    const char text[] = "abcdef";
    small.write(const_cast<char*>(text), 3);
    EXPECT_EQ(small.buffer.length, 4);
    small.write(const_cast<char*>(text + 3), 1); // count + n reaches the length
    EXPECT_EQ(small.buffer.length, 4);
    small.write(const_cast<char*>(text + 4), 2);
    EXPECT_EQ(small.buffer.length, 6);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(small.buffer.data), small.count), "abcdef");
}

TEST(ByteArrayOutputStream, WritesLowByteMemoryOrderAndStringBytes) {
    io::ByteArrayOutputStream out(0);
    // Only the low byte of an int is kept, so 0x1FF is stored as 0xFF.
    out.write(0x1FF);
    const uint32_t word = 0x01020304;
    // The word is copied in memory order, so the memcmp below holds on either byte order.
    out.write(const_cast<uint32_t*>(&word), 4);
    // An empty string adds nothing, not even a terminator, so count stays 1 + 4 = 5.
    out.writeString(lang::String(""));
    EXPECT_EQ(out.count, 5);
    out.writeString(lang::String("hi"));
    lang::ByteArray more(2);
    more[0] = 7;
    more[1] = 8;
    out.write(more);
    out.write(nullptr, 0);
    const unsigned char* b = out.buffer.data;
    EXPECT_EQ(b[0], 0xFF);
    EXPECT_EQ(std::memcmp(b + 1, &word, 4), 0);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(b + 5), 2), "hi");
    EXPECT_EQ(b[7], 7);
    EXPECT_EQ(b[8], 8);
    EXPECT_EQ(out.count, 9);
}

// Type names match without regard to case, and include base types such as InputStream and object.
// A sibling type such as FileInputStream does not match.
TEST(Streams, TypeNames) {
    unsigned char data[1] = {0};
    io::ByteArrayInputStream in(data, 1);
    io::ByteArrayOutputStream out(1);
    EXPECT_TRUE(in.typeof("bytearrayinputstream"));
    EXPECT_TRUE(in.typeof("InputStream"));
    EXPECT_TRUE(in.typeof("object"));
    EXPECT_FALSE(in.typeof("FileInputStream"));
    EXPECT_TRUE(out.typeof("ByteArrayOutputStream"));
    EXPECT_TRUE(out.typeof("outputstream"));
    EXPECT_FALSE(out.typeof("InputStream"));
}
