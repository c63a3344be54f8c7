// SPDX-License-Identifier: MIT
#include "platform/RegularFile.h"

#include "PlatformTestSupport.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using platform::RegularFile;

namespace {

// The limit is the most a file may hold; what follows a link is judged; and
// a file that holds more than its size said is refused when read, for it
// may grow after the open, and files of the kernel's report no size at all.
TEST(RegularFile, ReadsFilesUpToTheLimitAndFollowsLinks) {
    testsupport::TempFolder tmp;
    testsupport::writeText(tmp / "ten", "0123456789");
    ASSERT_EQ(::symlink((tmp / "ten").c_str(), (tmp / "link").c_str()), 0);
    struct Case {
        std::string path;
        std::uint64_t maxBytes;
        RegularFile::Refusal atOpen;
        RegularFile::Refusal atRead;
        std::string bytes;
    };
    using R = RegularFile::Refusal;
    const Case cases[] = {
        {tmp / "ten", 10, R::None, R::None, "0123456789"},
        {tmp / "ten", 9, R::TooLarge, R::TooLarge, ""},
        {tmp / "link", 10, R::None, R::None, "0123456789"},
        {tmp / "missing", 10, R::CannotOpen, R::CannotOpen, ""},
        {"/proc/self/status", 16, R::None, R::TooLarge, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path + " of at most " + std::to_string(c.maxBytes));
        RegularFile file(c.path, c.maxBytes);
        EXPECT_EQ(file.refusal(), c.atOpen);
        EXPECT_EQ(file.isOpen(), c.atOpen == R::None);
        std::string bytes = "left over";
        EXPECT_EQ(file.readAll(bytes), c.atRead == R::None);
        EXPECT_EQ(file.refusal(), c.atRead);
        EXPECT_EQ(bytes, c.bytes);
        EXPECT_EQ(file.reason().empty(), c.atRead == R::None) << file.reason();
    }
}

// The open must not wait for a FIFO's writer, but the file handed on is
// read blocking: a network or FUSE file system may answer EAGAIN to a
// non-blocking read, which the readers would take for a broken file.
TEST(RegularFile, HandsOnADescriptorThatBlocks) {
    testsupport::TempFolder tmp;
    testsupport::writeText(tmp / "ten", "0123456789");
    {
        RegularFile file(tmp / "ten", 10);
        ASSERT_TRUE(file.isOpen());
        std::FILE* stream = file.releaseToStream();
        ASSERT_NE(stream, nullptr);
        const int flags = ::fcntl(::fileno(stream), F_GETFL);
        std::fclose(stream);
        ASSERT_NE(flags, -1);
        EXPECT_EQ(flags & O_NONBLOCK, 0);
    }
    ASSERT_EQ(::mkfifo((tmp / "fifo").c_str(), 0600), 0);
    RegularFile fifo(tmp / "fifo", 10);
    EXPECT_EQ(fifo.refusal(), RegularFile::Refusal::NotRegular);
}

} // namespace
