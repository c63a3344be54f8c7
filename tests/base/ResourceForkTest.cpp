// SPDX-License-Identifier: MIT
#include "platform/ResourceFork.h"
#include "PlatformTestSupport.h"
#include "platform/ResourceForkFormat.h"
#include "platform/ResourceForkWriter.h"
#include "platform/ResourcesPath.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

using platform::ResourceFork;
using platform::ResourceForkWriter;
using platform::rsrc::fourCC;

std::vector<unsigned char> bytesOf(const std::string& text) {
    return {text.begin(), text.end()};
}

// A missing resource shows as "(none)", apart from an empty one's "".
std::string textOf(const ResourceFork::Resource* r) {
    return r ? std::string(reinterpret_cast<const char*>(r->data), static_cast<size_t>(r->size))
             : "(none)";
}

// build answers an error text, empty on success, and the EXPECT fails the calling test when it
// isn't.
std::vector<unsigned char> build(ResourceForkWriter& writer) {
    std::vector<unsigned char> out;
    EXPECT_EQ(writer.build(out), "");
    return out;
}

// Two types, named and numbered resources, an empty one and a 255-byte name.
std::vector<unsigned char> sampleFork() {
    ResourceForkWriter w;
    EXPECT_EQ(w.add(fourCC("STR "), 1002, std::nullopt, bytesOf("\x08Pelmaroo")), "");
    EXPECT_EQ(w.add(fourCC("FILE"), 128, "datfile", bytesOf("; data")), "");
    // -15536 is 50000 as a signed 16-bit number.
    EXPECT_EQ(w.add(fourCC("STR "), -15536, std::nullopt, bytesOf("\x03tip")), "");
    EXPECT_EQ(w.add(fourCC("FILE"), 129, "empty", {}), "");
    // 255 bytes is the longest name add accepts.
    EXPECT_EQ(w.add(fourCC("FILE"), 130, std::string(255, 'n'), bytesOf("long")), "");
    return build(w);
}

// Big-endian patches for the damage cases; the caller keeps the field inside the vector.
void put16(std::vector<unsigned char>& b, size_t at, uint16_t v) {
    platform::rsrc::writeBE16(b.data() + at, v);
}
void put32(std::vector<unsigned char>& b, size_t at, uint32_t v) {
    platform::rsrc::writeBE32(b.data() + at, v);
}

} // namespace

TEST(ResourceFork, WriterOutputReadsBack) {
    const auto fork = ResourceFork::fromBytes(sampleFork(), "sample");
    EXPECT_EQ(fork->size(), 5u);
    EXPECT_EQ(textOf(fork->find(fourCC("STR "), int16_t{1002})), "\x08Pelmaroo");
    EXPECT_EQ(textOf(fork->find(fourCC("STR "), int16_t{-15536})), "\x03tip");
    EXPECT_EQ(textOf(fork->find(fourCC("FILE"), "datfile")), "; data");
    // A named resource is also found by its number.
    EXPECT_EQ(textOf(fork->find(fourCC("FILE"), int16_t{128})), "; data");
    EXPECT_EQ(textOf(fork->find(fourCC("FILE"), "empty")), "");
    EXPECT_EQ(textOf(fork->find(fourCC("FILE"), std::string(255, 'n'))), "long");
    // Names compare with case.
    EXPECT_EQ(fork->find(fourCC("FILE"), "Datfile"), nullptr);
    EXPECT_EQ(fork->find(fourCC("FMOD"), "datfile"), nullptr);
    EXPECT_EQ(fork->find(fourCC("STR "), int16_t{1009}), nullptr);
    // A resource without a name is not found by any name.
    EXPECT_EQ(fork->find(fourCC("STR "), "datfile"), nullptr);
}

TEST(ResourceFork, WriterRefusesWhatTheMapCannotHold) {
    ResourceForkWriter w;
    EXPECT_EQ(w.add(fourCC("FILE"), 1, "a", {}), "");
    // Within one type, a second number 1 is refused, as are a second "a" and a 256-byte name.
    EXPECT_NE(w.add(fourCC("FILE"), 1, "b", {}), "");
    EXPECT_NE(w.add(fourCC("FILE"), 2, "a", {}), "");
    EXPECT_NE(w.add(fourCC("FILE"), 3, std::string(256, 'x'), {}), "");
    EXPECT_EQ(w.add(fourCC("FMOD"), 1, "a", {}),
              ""); // other types have their own numbers and names

    ResourceForkWriter big;
    // Five 4 MiB resources make 20 MiB, more than 24 bits (16 MiB) reach, so each add passes but
    // build fails.
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(big.add(fourCC("BIG "), static_cast<int16_t>(i), std::nullopt,
                          std::vector<unsigned char>(4 << 20)),
                  "");
    std::vector<unsigned char> out;
    EXPECT_NE(big.build(out), ""); // data offsets have 24 bits

    ResourceForkWriter none;
    // A writer with nothing added still builds a readable, empty fork.
    const auto empty = ResourceFork::fromBytes(build(none), "empty");
    EXPECT_EQ(empty->size(), 0u);
}

TEST(ResourceFork, DamagedMapsGiveNoResources) {
    const std::vector<unsigned char> good = sampleFork();
    ASSERT_EQ(ResourceFork::fromBytes(good, "good")->size(), 5u);
    // The header holds big-endian fields: the data section's offset at byte 0, the map's offset at
    // 4 and the map's length at 12; the type list starts after the map header with a 2-byte count,
    // then 8-byte entries whose field at +6 gives the reference list relative to the type list.
    const size_t mapOffset = platform::rsrc::readBE32(good.data() + 4);
    const size_t mapLength = platform::rsrc::readBE32(good.data() + 12);
    const size_t typeList = mapOffset + platform::rsrc::kMapHeaderSize;
    const size_t firstType = typeList + 2;
    const size_t firstRef = typeList + platform::rsrc::readBE16(good.data() + firstType + 6);

    struct Case {
        const char* what;
        std::function<void(std::vector<unsigned char>&)> damage;
    };
    // Each case breaks one field; setting byte 5 of the first reference to 0xFF moves its data
    // offset beyond the data section.
    const Case cases[] = {
        {"empty file", [](auto& b) { b.clear(); }},
        {"header cut short", [](auto& b) { b.resize(15); }},
        {"map cut short", [](auto& b) { b.pop_back(); }},
        {"data section past the end", [](auto& b) { put32(b, 8, 0xFFFFFFF0); }},
        {"data offset wraps", [](auto& b) { put32(b, 0, 0xFFFFFFFF); }},
        {"map offset past the end", [&](auto& b) { put32(b, 4, static_cast<uint32_t>(b.size())); }},
        {"map shorter than its header", [](auto& b) { put32(b, 12, 27); }},
        {"type list offset past the map",
         [&](auto& b) { put16(b, mapOffset + 24, static_cast<uint16_t>(mapLength)); }},
        {"name list offset past the map", [&](auto& b) { put16(b, mapOffset + 26, 0xFFF0); }},
        {"huge type count", [&](auto& b) { put16(b, typeList, 0x7FFE); }},
        {"huge reference count", [&](auto& b) { put16(b, firstType + 4, 0xFFFE); }},
        {"reference list past the map", [&](auto& b) { put16(b, firstType + 6, 0xFFF0); }},
        {"name offset past the map", [&](auto& b) { put16(b, firstRef + 2, 0xFFF0); }},
        {"data offset past the section", [&](auto& b) { b[firstRef + 5] = 0xFF; }},
        {"length past the section",
         [&](auto& b) {
             // The first resource's data begins at the data section's offset, and its first four
             // bytes are rewritten here as a huge length.
             const size_t data = platform::rsrc::readBE32(b.data());
             put32(b, data, 0x7FFFFFFF);
         }},
        {"overlapping reference lists",
         [&](auto& b) {
             // Every type claims the whole map as its reference list.
             put16(b, typeList, 1);
             // With the type count set to 1, the first two entries both start at offset 0 of the
             // type list and each claim mapLength / 12 - 3 references of 12 bytes, so their lists
             // overlap the type list and each other.
             put16(b, firstType + 4, static_cast<uint16_t>(mapLength / 12 - 3));
             put16(b, firstType + 8 + 4, static_cast<uint16_t>(mapLength / 12 - 3));
             put16(b, firstType + 6, 0);
             put16(b, firstType + 8 + 6, 0);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<unsigned char> bytes = good;
        c.damage(bytes);
        testing::internal::CaptureStderr();
        const auto fork = ResourceFork::fromBytes(bytes, "damaged.rsrc");
        const std::string message = testing::internal::GetCapturedStderr();
        // Any damage empties the whole fork rather than dropping only the bad entry, and the
        // warning names the file.
        EXPECT_EQ(fork->size(), 0u);
        EXPECT_EQ(fork->find(fourCC("FILE"), "datfile"), nullptr);
        EXPECT_NE(message.find("resource file damaged.rsrc"), std::string::npos) << message;
    }
}

TEST(ResourceFork, EveryTruncationAndByteChangeIsSafe) {
    const std::vector<unsigned char> good = sampleFork();
    testing::internal::CaptureStderr();
    // Every proper prefix is refused outright: even dropping the last byte leaves no resources.
    for (size_t n = 0; n < good.size(); ++n) {
        const auto fork = ResourceFork::fromBytes(
            std::vector<unsigned char>(good.begin(), good.begin() + n), "cut");
        ASSERT_EQ(fork->size(), 0u) << "cut at " << n;
    }
    // Every byte of the header and map set to a few values: whatever the
    // reader accepts must lie inside the file.
    const size_t mapOffset = platform::rsrc::readBE32(good.data() + 4);
    for (size_t at = 0; at < good.size(); ++at) {
        // Data section bytes are skipped; only header and map bytes change.
        if (at >= platform::rsrc::kHeaderSize && at < mapOffset) continue;
        // The values are zero, one, both sides of the sign bit and the top two byte values.
        for (unsigned char v : {0x00, 0x01, 0x7F, 0x80, 0xFE, 0xFF}) {
            std::vector<unsigned char> bytes = good;
            bytes[at] = v;
            const auto fork = ResourceFork::fromBytes(bytes, "changed");
            for (const char* name : {"datfile", "empty"}) {
                // A changed map may still point at some resource; whatever it yields is read byte
                // by byte.
                if (const ResourceFork::Resource* r = fork->find(fourCC("FILE"), name)) {
                    uint64_t sum = 0;
                    for (int32_t i = 0; i < r->size; ++i)
                        sum += r->data[i]; // ASan stops any read outside the copy
                    (void)sum;
                }
            }
        }
    }
    testing::internal::GetCapturedStderr();
}

TEST(ResourceFork, OpenReadsAFileAndReportsAMissingOne) {
    testsupport::TempFolder tmp;
    const std::vector<unsigned char> bytes = sampleFork();
    testsupport::writeText(tmp / "a.rsrc", std::string(bytes.begin(), bytes.end()));
    EXPECT_EQ(textOf(ResourceFork::open(tmp / "a.rsrc")->find(fourCC("FILE"), "datfile")),
              "; data");

    testing::internal::CaptureStderr();
    // A missing file gives an empty fork instead of failing, with a warning naming it.
    EXPECT_EQ(ResourceFork::open(tmp / "missing.rsrc")->size(), 0u);
    EXPECT_NE(testing::internal::GetCapturedStderr().find("missing.rsrc"), std::string::npos);
}

TEST(ResourceFork, HandlesCopyTheBytesOfTheApplicationsFile) {
    const auto saved = ResourceFork::application();
    ResourceFork::setApplication(ResourceFork::fromBytes(sampleFork(), "sample"));

    // The name is a length byte followed by its characters: 7, then "datfile".
    const unsigned char name[] = "\x07"
                                 "datfile";
    char** handle = GetLockedResource(fourCC("FILE"), name);
    ASSERT_NE(handle, nullptr);
    // The size is the resource's own 6 bytes.
    EXPECT_EQ(GetHandleSize(handle), 6);
    EXPECT_EQ(std::string(*handle, 6), "; data");
    // The handle keeps its bytes when the file it came from is replaced.
    ResourceFork::setApplication(nullptr);
    EXPECT_EQ(std::string(*handle, 6), "; data");
    UnlockResource(handle);
    FreeResource(handle);

    // With no application file set nothing is found, and the calls below must accept a null
    // handle.
    EXPECT_EQ(GetLockedResource(fourCC("FILE"), name), nullptr);
    UnlockResource(nullptr);
    FreeResource(nullptr);
    EXPECT_EQ(GetHandleSize(nullptr), 0);
    ResourceFork::setApplication(saved);
}

TEST(ResourcesPath, ComesFromTheEnvironmentAndNeverCutsAPath) {
    testsupport::TempFolder tmp;
    {
        // A trailing slash is dropped from the environment value.
        testsupport::ScopedEnv env("PELMAROO_RESOURCES", (tmp.path() + "/").c_str());
        EXPECT_EQ(platform::resourcesFolder(), tmp.path());
        char out[2048];
        EXPECT_STREQ(GetResourcesPath(out, sizeof out, 0), tmp.path().c_str());
        // A third argument of 0 or 1 gives the same folder here.
        EXPECT_STREQ(GetResourcesPath(out, sizeof out, 1), tmp.path().c_str());
        char small[8] = "xxxxxxx";
        // A buffer too small gets "" rather than a cut path.
        EXPECT_STREQ(GetResourcesPath(small, sizeof small, 0), "");
        char exact[64];
        ASSERT_LT(tmp.path().size() + 1, sizeof exact);
        // The path needs its length plus one for the NUL; one byte less and the answer is "".
        EXPECT_STREQ(GetResourcesPath(exact, static_cast<int>(tmp.path().size() + 1), 0),
                     tmp.path().c_str());
        EXPECT_STREQ(GetResourcesPath(exact, static_cast<int>(tmp.path().size()), 0), "");
    }
    {
        const std::string cwd = std::filesystem::current_path().string();
        testsupport::ScopedEnv env("PELMAROO_RESOURCES", "some/rel");
        // A relative value is taken against the current folder.
        EXPECT_EQ(platform::resourcesFolder(), cwd + "/some/rel");
    }
}

// The packer as the build runs it: the manifest is parsed by the built
// tool, and the reader must find what the manifest lists.
class Packer : public testing::Test {
protected:
    void SetUp() override {
        std::error_code ec;
        // The tool is expected in tools/rsrcpack, one level above the test program's folder; if
        // /proc/self/exe can't be read or the tool is absent, the tests are skipped.
        const std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", ec);
        m_tool = (exe.parent_path().parent_path() / "tools" / "rsrcpack").string();
        if (ec || !std::filesystem::exists(m_tool))
            GTEST_SKIP() << "rsrcpack is not built beside the tests";
    }

    // Runs the tool on a manifest of the given text; answers its exit code.
    int pack(const std::string& manifest) {
        testsupport::writeText(m_tmp / "m.txt", manifest);
        // stderr goes to err.txt so the messages can be checked, and each argument is quoted for
        // the shell.
        const std::string command = quote(m_tool) + " " + quote(m_tmp / "m.txt") + " " +
                                    quote(m_tmp / "out.rsrc") + " 2>" + quote(m_tmp / "err.txt");
        const int status = std::system(command.c_str());
        m_errors = testsupport::readText(m_tmp / "err.txt");
        // A tool killed by a signal gives -1.
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

    static std::string quote(const std::string& s) {
        // Each single quote becomes '\'' (close the quoted part, add an escaped quote, reopen);
        // every other character passes unchanged.
        std::string q = "'";
        for (char c : s)
            q += c == '\'' ? std::string("'\\''") : std::string(1, c);
        return q + "'";
    }

    testsupport::TempFolder m_tmp;
    std::string m_tool;
    std::string m_errors;
};

TEST_F(Packer, BuildsAFileTheReaderReads) {
    testsupport::writeText(m_tmp / "data.txt", std::string("raw\0bytes", 9));
    testsupport::writeText(m_tmp / "menu.bin", "MB");
    // The manifest mixes comments, a blank line, a CRLF line, quoted texts with escapes, a bare
    // word, named and #-numbered resources, and RegI and RegS entries.
    ASSERT_EQ(pack("# comment line\n"
                   "\n"
                   "STR  1002 \"Pelmaroo\"   # window title\r\n"
                   "STR  50000 \"Caf\xC3\xA9 \xE2\x82\xAC \\\"q\\\" \\\\ \\r\"\n"
                   "STR  7 bare\n"
                   "FILE datfile data.txt\n"
                   "FMOD datfile menu.bin\n"
                   "MBAR #10128 menu.bin\n"
                   "RegI FULLSCREEN 1\n"
                   "RegI NEG -2\n"
                   "RegS VISITURL \"https://example.org/\"\n"),
              0)
        << m_errors;
    const auto fork = ResourceFork::open(m_tmp / "out.rsrc");
    EXPECT_EQ(textOf(fork->find(fourCC("STR "), int16_t{1002})), "\x08Pelmaroo");
    // The 50000 text is stored under id -15536, and each UTF-8 character becomes one byte, é as
    // 0xE9 and € as 0x80, for 14 bytes after the length.
    EXPECT_EQ(textOf(fork->find(fourCC("STR "), int16_t{-15536})), "\x0e"
                                                                   "Caf\xE9 \x80 \"q\" \\ \r");
    EXPECT_EQ(textOf(fork->find(fourCC("STR "), int16_t{7})), "\x04"
                                                              "bare");
    EXPECT_EQ(textOf(fork->find(fourCC("FILE"), "datfile")), std::string("raw\0bytes", 9));
    EXPECT_EQ(textOf(fork->find(fourCC("FMOD"), "datfile")), "MB");
    EXPECT_EQ(textOf(fork->find(fourCC("MBAR"), int16_t{10128})), "MB");
    // RegI values are four big-endian bytes, so -2 gives FF FF FF FE.
    EXPECT_EQ(textOf(fork->find(fourCC("RegI"), "FULLSCREEN")), std::string("\0\0\0\x01", 4));
    EXPECT_EQ(textOf(fork->find(fourCC("RegI"), "NEG")), "\xFF\xFF\xFF\xFE");
    // RegS stores a length byte, 0x14 = 20, before the text.
    EXPECT_EQ(textOf(fork->find(fourCC("RegS"), "VISITURL")), "\x14https://example.org/");
    EXPECT_NE(fork->find(fourCC("FILE"), int16_t{128}),
              nullptr); // named resources are numbered from 128
}

TEST_F(Packer, ReportsEveryFaultWithItsLineAndFails) {
    testsupport::writeText(m_tmp / "out.rsrc", "old");
    const int code = pack("STR 1 \"fine\"\n"
                          "STR 2 \"arrow \xE2\x86\x92\"\n"
                          "STR 3 \"" +
                          std::string(256, 'x') +
                          "\"\n"
                          "FILE gone missing.bin\n"
                          "STR 1 \"again\"\n"
                          "STR 70000 \"x\"\n"
                          "STR 4 \"unclosed\n"
                          "RegI KEY twelve\n"
                          "TOOLONG x y\n"
                          "STR 5\n"
                          "STR 6 \"a\" extra\n"
                          "STR 8 \"bad \xC3\"\n");
    EXPECT_EQ(code, 1);
    // Every fault is reported with file and line, so the tool keeps going after the first.
    for (int line = 2; line <= 12; ++line)
        EXPECT_NE(m_errors.find("m.txt:" + std::to_string(line) + ":"), std::string::npos)
            << "line " << line << "\n"
            << m_errors;
    EXPECT_EQ(m_errors.find("m.txt:1:"), std::string::npos) << m_errors;
    EXPECT_NE(m_errors.find("U+2192"), std::string::npos) << m_errors;
    // On failure the old output file is left as it was.
    EXPECT_EQ(testsupport::readText(m_tmp / "out.rsrc"), "old");
}

TEST(ApplicationResources, BuiltFileHoldsTheTitleAndDataFile) {
    // The build writes Resources/ at the top of the build folder, one level
    // above the test program.
    std::string folder = platform::resourcesFolder();
    // The folder the environment names comes first; otherwise the test falls back to Resources
    // above the test program's folder.
    if (folder.empty() || !std::filesystem::exists(folder + "/Pelmaroo.rsrc")) {
        std::error_code ec;
        folder = (std::filesystem::read_symlink("/proc/self/exe", ec).parent_path().parent_path() /
                  "Resources")
                     .string();
    }
    if (!std::filesystem::exists(folder + "/Pelmaroo.rsrc"))
        GTEST_SKIP() << "no built resources folder";
    const auto fork = ResourceFork::open(folder + "/Pelmaroo.rsrc");
    EXPECT_EQ(textOf(fork->find(fourCC("STR "), int16_t{1002})), "\x08Pelmaroo");
    // Only presence is checked for 1009 and datfile, not their contents.
    EXPECT_NE(fork->find(fourCC("STR "), int16_t{1009}), nullptr);
    EXPECT_NE(fork->find(fourCC("FILE"), "datfile"), nullptr);
}
