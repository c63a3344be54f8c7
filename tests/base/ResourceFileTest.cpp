// SPDX-License-Identifier: MIT
#include "lang/ResourceFile.h"
#include "PlatformTestSupport.h"
#include "io/ByteArrayInputStream.h"
#include "lang/Exception.h"
#include "lang/FileItem.h"
#include "lang/ResourceFileHeader.h"
#include "lang/ResourceItem.h"
#include "platform/ResourceFork.h"
#include "platform/ResourceForkFormat.h"
#include "platform/ResourceForkWriter.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace {

using platform::ResourceFork;
using platform::rsrc::fourCC;

// Copies the text's bytes as they are, NUL and high bytes included, into the vector the writer's
// add takes.
std::vector<unsigned char> bytesOf(const std::string& text) {
    return {text.begin(), text.end()};
}

// The item's bytes, or "(null)"; releases the item.
std::string take(lang::ResourceItem* item) {
    // A failed lookup becomes "(null)" while an item of zero bytes gives "", so one string
    // comparison tells the two cases apart.
    if (!item) return "(null)";
    std::string bytes(reinterpret_cast<const char*>(item->getData()),
                      static_cast<size_t>(item->getSize()));
    // The item is released only after its bytes are copied out, because the data pointer belongs
    // to the item.
    item->release();
    return bytes;
}

std::string str(const lang::String& s) {
    // Copies by length rather than up to the first NUL, so a text is compared whole.
    return std::string(s.c_str(), static_cast<size_t>(s.length()));
}

// 300 bytes is longer than the 255 a fork name can hold; the fixture stores only the first 255,
// and the native test shows that a longer request still matches them.
const std::string kLongName(300, 'L');

// The application's resource file as the native-mode tests see it.
std::shared_ptr<const ResourceFork> nativeFixture() {
    // "both" sits under FILE and FMOD with the same number, so the search order of the two types
    // shows; "+x" and "x" serve the plus test, and the STR entries serve the text tests.
    platform::ResourceForkWriter w;
    const uint32_t FILE = fourCC("FILE"), FMOD = fourCC("FMOD"), STR = fourCC("STR ");
    w.add(FILE, 128, "both", bytesOf("from FILE"));
    w.add(FMOD, 128, "both", bytesOf("from FMOD"));
    w.add(FMOD, 129, "fmodonly", bytesOf("fmod"));
    w.add(FILE, 129, "+x", bytesOf("plus"));
    w.add(FILE, 130, "x", bytesOf("bare"));
    w.add(FILE, 131, kLongName.substr(0, 255), bytesOf("long"));
    w.add(STR, 1002, std::nullopt, bytesOf("\x08Pelmaroo"));
    // -15536 is 50000 read as a signed 16-bit number, the id the text test asks for.
    w.add(STR, -15536, std::nullopt, bytesOf("\x03tip"));
    w.add(STR, 5, std::nullopt,
          bytesOf("\x02"
                  "abcd")); // the length byte is not what counts
    // An empty STR resource must read back as the empty text rather than fail.
    w.add(STR, 6, std::nullopt, {});
    std::vector<unsigned char> out;
    // build answers an empty string on success; a failed build would leave every native test
    // without its fixture.
    EXPECT_EQ(w.build(out), "");
    return ResourceFork::fromBytes(std::move(out), "fixture");
}

// Resource archive bytes: little-endian numbers, table keys big-endian.
struct Archive {
    struct Text {
        uint32_t key;
        std::string text; // stored with a closing NUL
    };
    struct Item {
        std::string name;
        std::string bytes;
    };
    std::vector<Text> texts;
    std::vector<Item> items;

    // Lays out, in order, a fixed leading number, the table's byte size, the table, the item
    // count, one record per item, and then every item's bytes back to back; each table entry is a
    // big-endian key, a length byte, the text and a NUL.
    std::string bytes() const {
        std::string table;
        for (const Text& t : texts) {
            for (int s = 24; s >= 0; s -= 8)
                table.push_back(static_cast<char>(t.key >> s));
            // The length byte counts the closing NUL too, so "two" is stored with length 4.
            table.push_back(static_cast<char>(t.text.size() + 1));
            table += t.text;
            table.push_back(0);
        }
        // Item bytes start after the 12 fixed bytes (leading number, table size, item count), the
        // table, and each record of 9 bytes plus its name; one item "a" and no texts gives 12 + 0
        // + 10 = 22.
        size_t dataStart = 12 + table.size();
        for (const Item& i : items)
            dataStart += 9 + i.name.size();
        std::string out;
        le32(out, 0x52455346);
        le32(out, static_cast<uint32_t>(table.size()));
        out += table;
        le32(out, static_cast<uint32_t>(items.size()));
        size_t offset = dataStart;
        for (const Item& i : items) {
            out.push_back(static_cast<char>(i.name.size()));
            out += i.name;
            // Offsets count from the start of the archive, and each item's bytes follow the
            // previous item's.
            le32(out, static_cast<uint32_t>(offset));
            le32(out, static_cast<uint32_t>(i.bytes.size()));
            offset += i.bytes.size();
        }
        for (const Item& i : items)
            out += i.bytes;
        return out;
    }

    static void le32(std::string& out, uint32_t v) {
        for (int s = 0; s < 32; s += 8)
            out.push_back(static_cast<char>(v >> s));
    }
    // Overwrites four bytes in place as a little-endian number so a test can damage a built
    // archive; the caller keeps at + 3 inside the string.
    static void setLE32(std::string& b, size_t at, uint32_t v) {
        for (int i = 0; i < 4; ++i)
            b[at + i] = static_cast<char>(v >> (8 * i));
    }
};

// Each test starts with no resource chain, the fixture as the application's
// resource file and a fresh resources folder; the old state comes back after.
class ResourceChain : public testing::Test {
protected:
    // The application's own file is read (once per process) before the
    // resources folder is pointed at the test's folder.
    ResourceChain()
        : m_savedFork(ResourceFork::application()),
          m_env("PELMAROO_RESOURCES", m_tmp.path().c_str()) {}

    // The previous chain is taken out and the global is left null, so each test starts with no
    // resource file and owns whatever setResourceDLL builds.
    void SetUp() override {
        m_savedChain = std::exchange(lang::g_ResourceFile, nullptr);
        ResourceFork::setApplication(nativeFixture());
    }
    // Releases the chain the test built before restoring the saved one, and puts back the
    // application's file, because setApplication changes state for the whole process.
    void TearDown() override {
        if (lang::g_ResourceFile) lang::g_ResourceFile->release();
        lang::g_ResourceFile = m_savedChain;
        ResourceFork::setApplication(m_savedFork);
    }

    // The file goes into the folder PELMAROO_RESOURCES names, where archive names are looked up.
    void writeArchive(const std::string& name, const std::string& bytes) {
        testsupport::writeText(m_tmp / name, bytes);
    }

    // Opens the archive as a header; null and the message when it throws.
    lang::ResourceFileHeader* openHeader(const std::string& name, std::string* thrown = nullptr) {
        // Exceptions arrive as pointers; the message is copied before the exception is released.
        try {
            return new lang::ResourceFileHeader(lang::String((m_tmp / name).c_str()));
        } catch (lang::Exception* e) {
            if (thrown) *thrown = str(e->message());
            e->release();
            return nullptr;
        }
    }

    // Members are built in declared order, so the folder exists before m_env reads its path, and
    // m_savedFork is read before m_env changes the resources folder.
    testsupport::TempFolder m_tmp;
    std::shared_ptr<const ResourceFork> m_savedFork;
    testsupport::ScopedEnv m_env;
    lang::ResourceFile* m_savedChain = nullptr;
};

} // namespace

TEST_F(ResourceChain, NameEndingPicksTheMode) {
    struct Case {
        const char* name;
        bool native;
    };
    // Only an exact ".dll" or ".DLL" ending picks native mode; ".Dll" and a bare "dll" are opened
    // as archives in the resources folder, where none exists.
    const Case cases[] = {
        {"Jigsaw.dll", true},  {"Jigsaw.DLL", true}, {"Jigsaw.Dll", false},
        {"Jigsaw.dat", false}, {"dll", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string thrown = "(none)";
        lang::ResourceFile* file = nullptr;
        try {
            file = new lang::ResourceFile(lang::String(c.name));
        } catch (lang::Exception* e) {
            thrown = str(e->message());
            e->release();
        }
        if (c.native) {
            // No file of that name exists anywhere; the name only picks the mode.
            ASSERT_NE(file, nullptr);
            // The native file answers from the fixture installed in SetUp, whatever the name said.
            EXPECT_EQ(take(file->getResource(lang::String("both"))), "from FILE");
            file->release();
        } else {
            EXPECT_EQ(file, nullptr);
            // The message carries the full path under the resources folder, which shows where
            // archive names are looked for.
            EXPECT_EQ(thrown, "Error Opening " + (m_tmp / c.name));
        }
    }
}

TEST_F(ResourceChain, NativeItemsComeFromFileBeforeFmod) {
    lang::setResourceDLL(lang::String("Jigsaw.dll"));
    lang::ResourceFile* file = lang::getResourceFile();
    ASSERT_NE(file, nullptr);
    // "both" exists under FILE and FMOD, and FILE is searched first.
    EXPECT_EQ(take(file->getResource(lang::String("both"))), "from FILE");
    EXPECT_EQ(take(file->getResource(lang::String("fmodonly"))), "fmod");
    EXPECT_EQ(take(file->getResource(lang::String(kLongName.c_str()))),
              "long"); // looked up by its first 255 bytes
    // A 254-byte prefix does not match the stored 255-byte name: only longer requests are cut, and
    // the match is on the whole stored name.
    EXPECT_EQ(take(file->getResource(lang::String(kLongName.substr(0, 254).c_str()))), "(null)");
    EXPECT_EQ(take(file->getResource(lang::String("none"))), "(null)");
    lang::ResourceItem* item = file->getResource(lang::String("x"));
    ASSERT_NE(item, nullptr);
    EXPECT_TRUE(item->typeof("dllitem"));
    EXPECT_TRUE(item->typeof("ResourceItem"));
    item->release();
}

TEST_F(ResourceChain, TextsAreSigned16BitNumbersOfTheFirstFile) {
    // With no chain open the lookup yields empty text rather than failing.
    EXPECT_EQ(str(lang::String::getResourceString(1002)), ""); // no resource file open yet
    lang::setResourceDLL(lang::String("Jigsaw.dll"));
    struct Case {
        unsigned int id;
        const char* text;
    };
    // The id is cut to 16 bits and read as signed, so 50000 and 50000 + 65536 both become -15536;
    // id 5 shows that the text is the resource after its first byte, whatever that byte says; an
    // empty resource and the missing 1009 both give "".
    const Case cases[] = {
        {1002, "Pelmaroo"}, {50000, "tip"}, {50000 + 65536, "tip"},
        {5, "abcd"},        {6, ""},        {1009, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        EXPECT_EQ(str(lang::String::getResourceString(c.id)), c.text);
    }
}

TEST_F(ResourceChain, MemoryStreamsDropOnePlus) {
    struct Case {
        const char* name;
        const char* bytes;
    };
    // One leading plus is dropped before the lookup, so "++x" finds "+x" and "+x" finds "x"; an
    // unknown name gives a stream that ends at once.
    const Case cases[] = {{"++x", "plus"}, {"+x", "bare"}, {"x", "bare"}, {"+none", ""}};
    lang::setResourceDLL(lang::String("Jigsaw.dll"));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        io::ByteArrayInputStream stream{lang::String(c.name)};
        std::string read;
        // read answers -1 at the end and otherwise one byte.
        for (int b; (b = stream.read()) != -1;)
            read.push_back(static_cast<char>(b));
        EXPECT_EQ(read, c.bytes);
    }
}

TEST_F(ResourceChain, ItemsComeFromLaterFilesButTextsNever) {
    Archive second;
    second.texts = {{7, "seven"}, {1002, "other title"}};
    second.items = {{"secondonly", "from the archive"}, {"both", "hidden"}};
    writeArchive("second.arc", second.bytes());
    Archive third;
    third.items = {{"secondonly", "from the third"}, {"thirdonly", "third"}};
    writeArchive("third.arc", third.bytes());

    lang::setResourceDLL(lang::String("Jigsaw.dll"));
    // Each later call appends an archive to the chain; the first file stays the one
    // getResourceFile returns.
    lang::setResourceDLL(lang::String("second.arc"));
    lang::setResourceDLL(lang::String("third.arc"));
    lang::ResourceFile* first = lang::getResourceFile();
    // "secondonly" is in both archives, and the earlier one wins.
    EXPECT_EQ(take(first->getResource(lang::String("secondonly"))), "from the archive");
    EXPECT_EQ(take(first->getResource(lang::String("thirdonly"))), "third");
    EXPECT_EQ(take(first->getResource(lang::String("both"))), "from FILE");
    // Texts come only from the first file, so the archive's 7 is not found and its 1002 does not
    // replace the native title.
    EXPECT_EQ(str(lang::String::getResourceString(7)), "");
    EXPECT_EQ(str(lang::String::getResourceString(1002)), "Pelmaroo");
    // The lookups and getResourceFile leave the first file at one reference, which TearDown's
    // single release balances.
    EXPECT_EQ(first->refCount(), 1);
}

TEST_F(ResourceChain, ArchiveItemsAreFreshCopiesAndTextsDropTheirNul) {
    Archive a;
    // Key 0x01020304 checks that all four key bytes count; key 2 appears twice and its first entry
    // wins; key 3 holds an empty text.
    a.texts = {{0x01020304, "high key"}, {2, "two"}, {2, "second two"}, {3, ""}};
    a.items = {
        {"pic", "picture bytes"}, {"pic", "later pic"}, {"empty", ""}, {"Pic", "other case"}};
    writeArchive("a.arc", a.bytes());
    lang::setResourceDLL(lang::String("a.arc"));
    lang::ResourceFile* file = lang::getResourceFile();

    lang::ResourceItem* one = file->getResource(lang::String("pic"));
    lang::ResourceItem* two = file->getResource(lang::String("pic"));
    ASSERT_NE(one, nullptr);
    ASSERT_NE(two, nullptr);
    // Each lookup copies the bytes into a new buffer, so releasing one item leaves the other
    // readable.
    EXPECT_NE(one->getData(), two->getData());
    EXPECT_TRUE(one->typeof("FileItem"));
    EXPECT_EQ(take(one), "later pic"); // a later record hides an earlier one
    EXPECT_EQ(take(two), "later pic");
    EXPECT_EQ(take(file->getResource(lang::String("Pic"))), "other case");
    EXPECT_EQ(take(file->getResource(lang::String("empty"))), "");
    EXPECT_EQ(take(file->getResource(lang::String("none"))), "(null)");

    EXPECT_EQ(str(file->getString(0x01020304)), "high key");
    EXPECT_EQ(str(file->getString(2)), "two");
    EXPECT_EQ(str(file->getString(3)), "");
    // The missing key 4 reads back as "", the same as the empty key 3.
    EXPECT_EQ(str(file->getString(4)), "");
    EXPECT_EQ(str(lang::String::getResourceString(2)), "two");
}

TEST_F(ResourceChain, DamagedArchivesGiveNullItemsAndEmptyTexts) {
    Archive good;
    good.texts = {{1, "text"}};
    good.items = {{"a", "item bytes"}};
    const std::string base = good.bytes();
    // Field positions in base: the table starts at byte 8, so the item count sits at 18 and the
    // record at 22; after name length 1 and "a", the offset field is at 24 and the size field at
    // 28.
    const size_t tableSize = 5 + 5; // key, length, "text", NUL
    const size_t countAt = 8 + tableSize;
    const size_t recordAt = countAt + 4; // nameLength, "a", offset, size
    const size_t offsetAt = recordAt + 2;
    const size_t sizeAt = offsetAt + 4;

    struct Case {
        const char* what;
        std::function<void(std::string&)> damage;
        const char* item;
        const char* text;
    };
    // base is 42 bytes, so a table size of 42 - 7 = 35 counted from byte 8 ends one byte past the
    // end; byte 12 is the first text's length byte, after 8 fixed bytes and the 4-byte key; text
    // damage loses only texts unless the table size itself is broken.
    const Case cases[] = {
        {"intact", [](std::string&) {}, "item bytes", "text"},
        {"three bytes", [](std::string& b) { b.resize(3); }, "(null)", ""},
        {"table size past the end", [](std::string& b) { Archive::setLE32(b, 4, 0xFFFFFFFF); },
         "(null)", ""},
        {"table size one too many",
         [&](std::string& b) { Archive::setLE32(b, 4, static_cast<uint32_t>(b.size() - 7)); },
         "(null)", ""},
        {"text length past the table", [](std::string& b) { b[12] = static_cast<char>(200); },
         "item bytes", ""},
        {"text length zero", [](std::string& b) { b[12] = 0; }, "item bytes", ""},
        {"huge item count", [&](std::string& b) { Archive::setLE32(b, countAt, 0xFFFFFFFF); },
         "item bytes", "text"},
        {"item count missing", [&](std::string& b) { b.resize(countAt + 2); }, "(null)", "text"},
        {"offset past the end",
         [&](std::string& b) { Archive::setLE32(b, offsetAt, static_cast<uint32_t>(b.size())); },
         "(null)", "text"},
        {"size past the end", [&](std::string& b) { Archive::setLE32(b, sizeAt, 11); }, "(null)",
         "text"},
        {"offset and size wrap",
         [&](std::string& b) {
             // The 32-bit sum of offset and size wraps to 0x10, inside the file, yet the item is
             // still refused.
             Archive::setLE32(b, offsetAt, 0xFFFFFFF0);
             Archive::setLE32(b, sizeAt, 0x20);
         },
         "(null)", "text"},
        {"huge size", [&](std::string& b) { Archive::setLE32(b, sizeAt, 0x7FFFFFFF); }, "(null)",
         "text"},
        {"name length past the end",
         [&](std::string& b) {
             // A name length of 255 with only 20 bytes from the record's start.
             b[recordAt] = static_cast<char>(255);
             b.resize(recordAt + 20);
         },
         "(null)", "text"},
        {"item bytes cut", [](std::string& b) { b.pop_back(); }, "(null)", "text"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::string bytes = base;
        c.damage(bytes);
        writeArchive("d.arc", bytes);
        // Opening a damaged archive may print warnings; they are captured and dropped to keep the
        // test output quiet.
        testing::internal::CaptureStderr();
        lang::ResourceFileHeader* header = openHeader("d.arc");
        testing::internal::GetCapturedStderr();
        // A damaged archive still opens; only its lookups fail.
        ASSERT_NE(header, nullptr);
        EXPECT_EQ(take(header->getResource(lang::String("a"))), c.item);
        EXPECT_EQ(str(header->getString(1)), c.text);
        header->release();
    }
}

TEST_F(ResourceChain, EveryCutOfAnArchiveIsSafe) {
    Archive good;
    good.texts = {{1, "text"}, {2, "more"}};
    good.items = {{"a", "item bytes"}, {"b", "b"}};
    const std::string base = good.bytes();
    testing::internal::CaptureStderr();
    // Every prefix, from empty to whole, must open and give either nothing or the full item and
    // text, never part of one.
    for (size_t n = 0; n <= base.size(); ++n) {
        writeArchive("cut.arc", base.substr(0, n));
        lang::ResourceFileHeader* header = openHeader("cut.arc");
        ASSERT_NE(header, nullptr);
        const std::string item = take(header->getResource(lang::String("a")));
        EXPECT_TRUE(item == "(null)" || item == "item bytes") << n;
        const std::string text = str(header->getString(2));
        EXPECT_TRUE(text.empty() || text == "more") << n;
        header->release();
    }
    testing::internal::GetCapturedStderr();
}

TEST_F(ResourceChain, ArchiveCutAfterOpeningGivesNull) {
    Archive a;
    a.items = {{"a", "item bytes"}};
    writeArchive("late.arc", a.bytes());
    lang::ResourceFileHeader* header = openHeader("late.arc");
    ASSERT_NE(header, nullptr);
    // Bytes are read at lookup time, not at open, so shrinking the file after the open makes the
    // lookup fail instead of returning cut bytes.
    std::filesystem::resize_file(m_tmp / "late.arc", a.bytes().size() - 3);
    EXPECT_EQ(take(header->getResource(lang::String("a"))), "(null)");
    header->release();

    std::string thrown;
    EXPECT_EQ(openHeader("missing.arc", &thrown), nullptr);
    // A missing archive throws, unlike a damaged one, which opens.
    EXPECT_EQ(thrown, "Error Opening " + (m_tmp / "missing.arc"));
}
