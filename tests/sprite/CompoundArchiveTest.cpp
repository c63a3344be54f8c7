// SPDX-License-Identifier: MIT
#include "sprite/CompoundArchive.h"

#include "FuzzFindings.h"
#include "base/PlatformTestSupport.h"
#include "fuzz/CompoundFuzzEntry.h"
#include "io/ByteArrayInputStream.h"
#include "io/FileInputStream.h"
#include "lang/Exception.h"
#include "lang/TRelease.h"
#include "platform/Spawner.h"
#include "util/Vector.h"
#include "window/GifEncoder.h"
#include "window/Image.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

using Bytes = std::vector<uint8_t>;
using Listing = std::vector<std::string>;

namespace {

// A w x h GIF of four colours.
Bytes gif(int w, int h) {
    // The size is computed in size_t. Each pixel takes the index i mod 4, so the four palette
    // colours repeat along the rows: a 3 x 2 picture gets 0 1 2 3 0 1.
    Bytes indices(static_cast<size_t>(w) * h);
    for (size_t i = 0; i < indices.size(); ++i)
        indices[i] = static_cast<uint8_t>(i % 4);
    return gifenc::Builder()
        .header(w, h, {0xFF0000, 0x00FF00, 0x0000FF, 0xFFFFFF})
        .image(gifenc::ImageBlock(w, h, 2, gifenc::encodeLzw(indices, 2)))
        .trailer()
        .bytes();
}

// The two sizes differ, so a listing shows which entry landed in which slot.
const Bytes kSmall = gif(3, 2);
const Bytes kLarge = gif(5, 4);

// Archive bytes piece by piece, so that a case can break any field.
class Archive {
public:
    // Writes v most significant byte first: 0x00000102 becomes 00 00 01 02. This is the order
    // readInt reads below.
    Archive& integer(uint32_t v) {
        for (int shift = 24; shift >= 0; shift -= 8)
            m_bytes.push_back(static_cast<uint8_t>(v >> shift));
        return *this;
    }
    // An entry as the tool writes it: its length, then its scrambled bytes.
    Archive& entry(const Bytes& plain) {
        // The length counts the plain bytes. XOR with sprite::kCompoundMask keeps the size, so the
        // same number also fits the scrambled data.
        integer(static_cast<uint32_t>(plain.size()));
        for (uint8_t b : plain)
            m_bytes.push_back(b ^ sprite::kCompoundMask);
        return *this;
    }
    // Appends bytes as they are, for an image stored unscrambled or for a length the other
    // builders would not write.
    Archive& raw(const Bytes& bytes) {
        m_bytes.insert(m_bytes.end(), bytes.begin(), bytes.end());
        return *this;
    }
    // Truncates the bytes to size, standing for a file that ends early.
    Archive& cut(size_t size) {
        m_bytes.resize(size);
        return *this;
    }
    const Bytes& bytes() const { return m_bytes; }
    size_t size() const { return m_bytes.size(); }

private:
    Bytes m_bytes;
};

// A complete archive of the entries; an empty entry is an empty slot.
Archive wellFormed(const std::vector<Bytes>& entries) {
    // totalSize counts the 8-byte header, then a 4-byte length and the data of each entry. For
    // {kSmall, {}, kLarge} that is 8 + 4 + kSmall.size() + 4 + 4 + kLarge.size().
    size_t total = 8;
    for (const Bytes& e : entries)
        total += 4 + e.size();
    Archive a;
    // The header is the entry count followed by totalSize.
    a.integer(static_cast<uint32_t>(entries.size())).integer(static_cast<uint32_t>(total));
    for (const Bytes& e : entries)
        a.entry(e);
    return a;
}

// Each element as "null", "invalid" or "WxH".
Listing describe(util::Vector& v, int from = 0) {
    Listing out;
    for (int i = from; i < v.size(); ++i) {
        auto* image = static_cast<window::Image*>(v.elementAt(i));
        if (!image)
            out.push_back("null");
        else if (!image->valid())
            out.push_back("invalid");
        else
            out.push_back(std::to_string(image->getWidth()) + "x" +
                          std::to_string(image->getHeight()));
    }
    return out;
}

// The ASSERTs return only from this helper; the calling test goes on and fails later. An empty
// vector writes nothing, so the file is created empty.
void writeFile(const std::string& path, const Bytes& bytes) {
    std::FILE* f = std::fopen(path.c_str(), "wb");
    ASSERT_NE(f, nullptr) << path;
    if (!bytes.empty()) {
        ASSERT_EQ(std::fwrite(bytes.data(), 1, bytes.size(), f), bytes.size());
    }
    ASSERT_EQ(std::fclose(f), 0);
}

// /proc/self/fd lists the descriptors this process has open. A loader that leaves an archive open
// raises the count. The iterator's own descriptor appears in both counts alike.
int openFiles() {
    int n = 0;
    for ([[maybe_unused]] const auto& fd : std::filesystem::directory_iterator("/proc/self/fd"))
        ++n;
    return n;
}

class CompoundArchiveTest : public ::testing::Test {
protected:
    // Loads the bytes as an archive file into a vector that already holds one
    // element, which must stay first and untouched.
    Listing load(const Bytes& bytes, bool stop = false) {
        // Every case writes the same name over the last one. The name also shows in the loader's
        // stderr message checked below.
        const std::string path = m_tmp / "images.bin";
        writeFile(path, bytes);
        return loadPath(path, stop);
    }
    Listing loadPath(const std::string& path, bool stop = false) {
        util::Vector out(0);
        // The marker shows whether loadCompound appends after what the vector already holds,
        // rather than clearing it or writing into slot 0.
        lang::TRelease<lang::String> marker(new lang::String("marker"));
        out.addElement(marker);
        // The flag is set before the load starts and never changes. When it is true, the loader is
        // expected to read no entry at all.
        const std::atomic<bool> stopped{stop};
        sprite::loadCompound(lang::String(path.c_str()), out, stopped);
        EXPECT_EQ(out.elementAt(0), marker);
        for (int i = 1; i < out.size(); ++i) {
            if (lang::Object* image = out.elementAt(i)) {
                // A count of 1 means the loader kept no reference of its own to an image it added.
                EXPECT_EQ(image->refCount(), 1) << "the vector's reference only, entry " << i;
            }
        }
        Listing listing = describe(out, 1);
        out.removeElementAt(0);
        return listing;
    }

    testsupport::TempFolder m_tmp;
};

struct Case {
    const char* name;
    Bytes bytes;
    Listing expected;
};

// The cases hold the loader to these rules: the count must be positive and 4 x count may not pass
// totalSize; totalSize may not pass 10,000,000; an entry is read only while its length fits both
// in what totalSize leaves and in the file; a length that does not fit ends the reading; an entry
// that decodes to no picture still takes its slot. With count 3 and totalSize 12, for instance,
// the header (8) and the first length (4) use up all 12 bytes, so the first slot reads as empty
// and no second length is read.
TEST_F(CompoundArchiveTest, ReadsWhatTheHeaderAndLengthsAllow) {
    // The middle entry is empty and has length 0. This gives the "null" slot whose neighbours must
    // still load.
    const Archive three = wellFormed({kSmall, {}, kLarge});
    // Bytes with no GIF header, so decoding fails and the slot is "invalid".
    const Bytes junk = {'n', 'o', 't', ' ', 'a', 'n', ' ', 'i', 'm', 'a', 'g', 'e', 0, 1, 2};
    // The first entry's data starts at 12; a cut at size - 5 falls inside the
    // last entry, one at 14 inside the first.
    const Case cases[] = {
        {"three entries, the middle one empty", three.bytes(), {"3x2", "null", "5x4"}},
        {"empty file", {}, {}},
        {"header cut short", Archive().integer(1).cut(6).bytes(), {}},
        {"count 0", Archive().integer(0).integer(8).bytes(), {}},
        {"count -1", Archive().integer(0xFFFFFFFF).integer(100).entry(kSmall).bytes(), {}},
        {"count -2^31", Archive().integer(0x80000000).integer(100).entry(kSmall).bytes(), {}},
        // Four times these counts wraps to 4 and -4 in 32 bits.
        {"count 2^30 + 1",
         Archive().integer(0x40000001).integer(12 + kSmall.size()).entry(kSmall).bytes(),
         {}},
        {"count 2^31 - 1",
         Archive().integer(0x7FFFFFFF).integer(12 + kSmall.size()).entry(kSmall).bytes(),
         {}},
        {"totalSize 10,000,000",
         Archive().integer(1).integer(10000000).entry(kSmall).bytes(),
         {"3x2"}},
        {"totalSize 10,000,001", Archive().integer(1).integer(10000001).entry(kSmall).bytes(), {}},
        {"totalSize negative", Archive().integer(1).integer(0xFFFFFFF0).bytes(), {}},
        // Accepted, but the header alone leaves no room for the second
        // length within totalSize.
        {"totalSize exactly 4 x count",
         Archive().integer(3).integer(12).integer(0).integer(0).integer(0).bytes(),
         {"null"}},
        {"totalSize below 4 x count",
         Archive().integer(3).integer(11).integer(0).integer(0).integer(0).bytes(),
         {}},
        {"length one more than totalSize leaves",
         Archive()
             .integer(2)
             .integer(8 + 4 + kSmall.size() + 4 + kLarge.size() - 1)
             .entry(kSmall)
             .entry(kLarge)
             .bytes(),
         {"3x2"}},
        {"negative length",
         Archive().integer(3).integer(1000).entry(kSmall).integer(0xFFFFFFFF).entry(kLarge).bytes(),
         {"3x2"}},
        {"file cut inside the last entry",
         Archive(three).cut(three.size() - 5).bytes(),
         {"3x2", "null"}},
        {"file cut inside the first entry", Archive(three).cut(14).bytes(), {}},
        {"file cut inside a length", Archive(three).cut(12 + kSmall.size() + 2).bytes(), {"3x2"}},
        {"fewer entries than counted",
         Archive().integer(5).integer(1000).entry(kSmall).entry(kLarge).bytes(),
         {"3x2", "5x4"}},
        {"bytes that are no image",
         wellFormed({kSmall, junk, kLarge}).bytes(),
         {"3x2", "invalid", "5x4"}},
        {"entry shorter than any image",
         wellFormed({{1, 2, 3}, kLarge}).bytes(),
         {"invalid", "5x4"}},
        {"image stored unscrambled",
         Archive()
             .integer(2)
             .integer(1000)
             .integer(kSmall.size())
             .raw(kSmall)
             .entry(kLarge)
             .bytes(),
         {"invalid", "5x4"}},
    };
    // Counted once around all cases, so a descriptor left open by any one case shows.
    const int filesBefore = openFiles();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(load(c.bytes), c.expected);
    }
    EXPECT_EQ(openFiles(), filesBefore) << "every archive is closed again";
}

// Forty copies of a 35-byte GIF that asks for 16384 x 4096 pixels, in an
// archive of 1.5 KB, would take 10 GB; the reading stops at the picture that
// passes the budget.
TEST_F(CompoundArchiveTest, PicturesPastThePixelBudgetAreNotLoaded) {
    // The image data is an empty LZW stream, so the file stays tiny while its header asks for the
    // full size.
    const Bytes huge = gifenc::Builder()
                           .header(16384, 4096, {0x000000, 0xFFFFFF})
                           .image(gifenc::ImageBlock(16384, 4096, 2, gifenc::encodeLzw({}, 2)))
                           .trailer()
                           .bytes();
    // The first picture uses the whole budget, so the second one is the one that would pass it.
    ASSERT_EQ(int64_t{16384} * 4096, sprite::kCompoundMaxPixels) << "one fits exactly";
    // The loader reports the refusal on stderr, naming the file and the first entry left out.
    // Entries are counted from 1, so the second picture is "entry 2".
    testing::internal::CaptureStderr();
    EXPECT_EQ(load(wellFormed(std::vector<Bytes>(40, huge)).bytes()), Listing{"16384x4096"});
    const std::string errors = testing::internal::GetCapturedStderr();
    EXPECT_NE(errors.find("images.bin: its pictures would take more than 256 MB; entry 2 and"),
              std::string::npos)
        << errors;
}

TEST_F(CompoundArchiveTest, StopFlagEndsTheReadingBeforeTheNextEntry) {
    // The flag is already set, so even the first entry is not read.
    EXPECT_EQ(load(wellFormed({kSmall, kLarge}).bytes(), true), Listing{});
}

TEST_F(CompoundArchiveTest, FilesThatCannotBeReadAddNothingAndThrowNothing) {
    const int filesBefore = openFiles();
    // A folder opens as a stream, and its first read fails.
    for (const std::string& path : {m_tmp / "missing.bin", m_tmp.path()}) {
        SCOPED_TRACE(path);
        Listing listing;
        EXPECT_NO_THROW(listing = loadPath(path));
        EXPECT_EQ(listing, Listing{});
    }
    EXPECT_EQ(openFiles(), filesBefore);
}

TEST(CompoundArchiveReadInt, BigEndianSignedAndMinusOneAtTheEnd) {
    unsigned char bytes[] = {0x12, 0x34, 0x56, 0x78, 0xFF, 0xFF, 0xFF,
                             0xFE, 0x80, 0,    0,    0,    0x01, 0x02};
    io::ByteArrayInputStream in(bytes, sizeof bytes);
    EXPECT_EQ(sprite::readInt(in), 0x12345678);
    // FF FF FF FE read as a signed value is -2, and 80 00 00 00 is INT32_MIN.
    EXPECT_EQ(sprite::readInt(in), -2);
    EXPECT_EQ(sprite::readInt(in), INT32_MIN);
    // A short read returns -1, the same value that FF FF FF FF gives. A caller cannot tell the two
    // apart from the value alone.
    EXPECT_EQ(sprite::readInt(in), -1) << "two bytes left";
    EXPECT_EQ(sprite::readInt(in), -1) << "none left";
}

TEST(CompoundArchiveReadInt, ReadErrorThrowsFileError) {
    // A regular file whose first bytes cannot be read: the memory of this
    // process at address 0.
    io::FileInputStream in("/proc/self/mem", sprite::kCompoundMaxSize);
    // Reading offset 0 of /proc/self/mem fails because address 0 is not mapped. readInt must turn
    // that failure into a thrown lang::Exception*, which the catch releases.
    try {
        sprite::readInt(in);
        ADD_FAILURE() << "no exception";
    } catch (lang::Exception* e) {
        EXPECT_STREQ(e->message().c_str(), "File error");
        e->release();
    }
}

// Replays inputs that a fuzzer saved. The test passes when each call returns; it checks no
// listing.
TEST(CompoundArchiveFuzzRegression, ArchiveInputsLoadOrAreRefused) {
    testsupport::TempFolder tmp;
    for (const auto& file : testsupport::fuzzFindings("fuzz_compound")) {
        SCOPED_TRACE(file.filename().string());
        const std::vector<uint8_t> bytes = testsupport::fileBytes(file);
        fuzzing::compoundEntry(bytes.data(), bytes.size(), tmp / "input.bin");
    }
}

#ifdef PELMAROO_IMGARCHIVE

// Built only when the macro names the archive tool.
class ImgArchiveToolTest : public CompoundArchiveTest {
protected:
    // Whether the tool ran and exited with 0.
    bool run(std::vector<std::string> args) {
        // The tool's path goes first, as the program name.
        args.insert(args.begin(), PELMAROO_IMGARCHIVE);
        return platform::programOutput(args, 30000).has_value();
    }
    Bytes fileBytes(const std::string& path) {
        return testsupport::fileBytes(std::filesystem::path(path));
    }
};

TEST_F(ImgArchiveToolTest, WritesAnArchiveTheLoaderReads) {
    writeFile(m_tmp / "small.gif", kSmall);
    writeFile(m_tmp / "large.gif", kLarge);
    const std::string out = m_tmp / "images.bin";
    // A "-" stands for an empty slot. The expected bytes show this as the {} between the two
    // pictures.
    ASSERT_TRUE(run({out, m_tmp / "small.gif", "-", m_tmp / "large.gif"}));
    EXPECT_EQ(fileBytes(out), wellFormed({kSmall, {}, kLarge}).bytes());
    EXPECT_EQ(loadPath(out), (Listing{"3x2", "null", "5x4"}));
    // After a successful write no temporary file is left beside the archive.
    EXPECT_FALSE(std::filesystem::exists(out + ".tmp"));
}

TEST_F(ImgArchiveToolTest, RefusesBadInputsAndKeepsTheOldArchive) {
    writeFile(m_tmp / "small.gif", kSmall);
    // A GIF signature followed by two zero bytes: too short to be a picture.
    writeFile(m_tmp / "junk.gif", {'G', 'I', 'F', '8', '9', 'a', 0, 0});
    // Larger than any archive may be; sparse, so it costs nothing.
    writeFile(m_tmp / "huge.gif", kSmall);
    // One byte more than the largest totalSize the loader accepts.
    std::filesystem::resize_file(m_tmp / "huge.gif", 10000001);
    const std::string out = m_tmp / "images.bin";
    const Bytes old = wellFormed({kLarge}).bytes();
    writeFile(out, old);
    // No inputs, a picture that does not decode, a missing file, and a file too large even next to
    // a good one. Each case must fail and leave the old archive as it was.
    const std::vector<std::vector<std::string>> refused = {
        {out},
        {out, m_tmp / "junk.gif"},
        {out, m_tmp / "missing.gif"},
        {out, m_tmp / "small.gif", m_tmp / "huge.gif"},
    };
    for (const auto& args : refused) {
        SCOPED_TRACE(args.back());
        EXPECT_FALSE(run(args));
        EXPECT_EQ(fileBytes(out), old);
        EXPECT_FALSE(std::filesystem::exists(out + ".tmp"));
    }
}

#endif

} // namespace
