// SPDX-License-Identifier: MIT
#include "jigsaw/jighandler/JigInfo.h"
#include "base/PlatformTestSupport.h"
#include "io/ByteArrayInputStream.h"
#include "jigsaw/jighandler/JigWriter.h"
#include "lang/ByteArray.h"
#include "lang/Exception.h"
#include "lang/TRelease.h"
#include "window/Image.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace {

using namespace std::string_literals;

// A 2 x 1 GIF: a red pixel, then a blue one.
const std::string kTinyGif = "GIF87a\x02\x00\x01\x00\x80\x00\x00\xff\x00\x00\x00\x00\xff"
                             "\x2c\x00\x00\x00\x00\x02\x00\x01\x00\x00\x02\x02\x44\x0a\x00\x3b"s;

// Gives the low 32 bits of v as four bytes, least significant first. For example, 0x200001 becomes
// 01 00 20 00 and -1 becomes four 0xFF bytes, which is how the damaged-length cases write lengths
// the reader must refuse.
std::string le32(int64_t v) {
    std::string b;
    for (int i = 0; i < 4; ++i)
        b.push_back(static_cast<char>(static_cast<uint64_t>(v) >> (8 * i)));
    return b;
}

// One record of a test file: a tag, then a length field, then the payload. The tag is written
// exactly as given, so it may be shorter than four bytes or hold NULs.
struct Record {
    std::string tag;
    std::string payload;
    // The length field; by default the payload's size.
    int64_t length = INT64_MIN;
};

// Builds a whole file from the magic, a four-byte header value, and then each record as tag,
// length and payload in order. A length left at INT64_MIN is replaced by the payload's real size;
// any other value, even -1, is written as it stands.
std::string jigBytes(const std::vector<Record>& records, const std::string& magic = "JIGC",
                     int32_t header = 3) {
    std::string b = magic + le32(header);
    for (const Record& r : records)
        b += r.tag + le32(r.length == INT64_MIN ? int64_t(r.payload.size()) : r.length) + r.payload;
    return b;
}

// Every required record, with the picture stored as given.
std::vector<Record> standardRecords(int version = 5, const std::string& packId = "PK01",
                                    const std::string& picture = kTinyGif) {
    // JVER comes first and PIMG last, and the thumbnail is always the small GIF. So when a test
    // stores other bytes as the picture, only the picture changes.
    return {{"JVER", le32(version)}, {"DNAM", "Harbour"}, {"DESC", "Boats at dusk"},
            {"PKID", packId},        {"THMB", kTinyGif},  {"PIMG", picture}};
}

// Removes every record whose tag matches exactly, byte for byte, so a record tagged "Dnam"
// survives removing "DNAM".
std::vector<Record> without(std::vector<Record> records, const std::string& tag) {
    std::erase_if(records, [&](const Record& r) { return r.tag == tag; });
    return records;
}

// The extra record goes right after JVER, ahead of the standard ones. In "two names" the added
// "First" therefore precedes "Harbour", and the expected name shows that the later copy is the one
// kept.
std::vector<Record> with(std::vector<Record> records, const Record& extra) {
    records.insert(records.begin() + 1, extra);
    return records;
}

// Answers the message of a thrown lang::Exception pointer, releasing the exception once its text
// is copied. It answers "(none)" when f returns normally; any other thrown type passes straight
// through to the test.
template <class F> std::string thrownMessage(F f) {
    try {
        f();
    } catch (lang::Exception* e) {
        std::string text = e->message().c_str();
        e->release();
        return text;
    }
    return "(none)";
}

// Copies exactly length bytes from the array's data, so NULs inside a picture take part in the
// comparison.
std::string bytesOf(const lang::ByteArray& a) {
    return std::string(reinterpret_cast<const char*>(a.data), static_cast<size_t>(a.length));
}

class JigInfoTest : public testing::Test {
protected:
    // Every call with the default name writes the same p.jig, replacing what was there.
    // MissingOrChangedFilesThrow relies on this to shorten a file after it has been scanned.
    lang::String put(const std::string& bytes, const std::string& name = "p.jig") {
        const std::string path = m_tmp / name;
        testsupport::writeText(path, bytes);
        return lang::String(path.c_str());
    }

    testsupport::TempFolder m_tmp;
};

} // namespace

TEST_F(JigInfoTest, ReadsTheFormsAFileMayTake) {
    struct Case {
        const char* what;
        std::string file;
        bool accepted;
        std::function<void(const jighandler::JigInfo&)> check;
    };
    auto none = [](const jighandler::JigInfo&) {};
    // Each case is a whole file, whether ReadInfo must accept it, and, for an accepted file, what
    // its fields must hold.
    const Case cases[] = {
        {"standard", jigBytes(standardRecords()), true,
         [](const jighandler::JigInfo& info) {
             EXPECT_EQ(info.version, 5);
             EXPECT_STREQ(info.name, "Harbour");
             EXPECT_STREQ(info.description, "Boats at dusk");
             EXPECT_STREQ(info.packId, "PK01");
             // There is no PKNM record in the standard file, so the pack name falls back to the
             // pack id.
             EXPECT_STREQ(info.packName, "PK01");
             // Without a DPIC record the flag stays 0.
             EXPECT_EQ(info.desktopPictureAllowed, 0);
             EXPECT_EQ(info.thumbLength, int32_t(kTinyGif.size()));
             // The pack code holds the pack id's first four characters with the first one highest:
             // 'P' 'K' '0' '1' give 0x504B3031. The version 3 case expects 0 instead.
             EXPECT_EQ(info.packCode, 0x504B3031u);
         }},
        {"magic in lower case", jigBytes(standardRecords(), "jigc"), true, none},
        {"other magic", jigBytes(standardRecords(), "JIGD"), false, none},
        {"header value 2", jigBytes(standardRecords(), "JIGC", 2), false, none},
        {"header value 7", jigBytes(standardRecords(), "JIGC", 7), true, none},
        {"version 2", jigBytes(standardRecords(2)), false, none},
        {"version 3", jigBytes(standardRecords(3)), true,
         [](const jighandler::JigInfo& info) { EXPECT_EQ(info.packCode, 0u); }},
        {"tag in mixed case", jigBytes(with(without(standardRecords(), "DNAM"), {"Dnam", "Cove"})),
         true, [](const jighandler::JigInfo& info) { EXPECT_STREQ(info.name, "Cove"); }},
        {"pack name", jigBytes(with(standardRecords(), {"PKNM", "Sea Pack"})), true,
         [](const jighandler::JigInfo& info) { EXPECT_STREQ(info.packName, "Sea Pack"); }},
        {"desktop picture 1", jigBytes(with(standardRecords(), {"DPIC", le32(1)})), true,
         [](const jighandler::JigInfo& info) { EXPECT_EQ(info.desktopPictureAllowed, 1); }},
        {"desktop picture 256", jigBytes(with(standardRecords(), {"DPIC", le32(256)})), true,
         [](const jighandler::JigInfo& info) { EXPECT_EQ(info.desktopPictureAllowed, 0); }},
        {"NUL inside the name",
         jigBytes(with(without(standardRecords(), "DNAM"), {"DNAM", "Sea\0side"s})), true,
         [](const jighandler::JigInfo& info) {
             // The name stops at the embedded NUL, yet the description after it still reads. So
             // the reader skips past DNAM by its length field, not by where the text ends.
             EXPECT_STREQ(info.name, "Sea");
             EXPECT_STREQ(info.description, "Boats at dusk");
         }},
        {"two names", jigBytes(with(standardRecords(), {"DNAM", "First"})), true,
         [](const jighandler::JigInfo& info) { EXPECT_STREQ(info.name, "Harbour"); }},
        {"address and unknown records",
         jigBytes(with(with(standardRecords(), {"IURL", "http://x/"}), {"ZZZZ", "skip me"})), true,
         [](const jighandler::JigInfo& info) { EXPECT_STREQ(info.packId, "PK01"); }},
        {"longest record", jigBytes(with(standardRecords(), {"BIGR", std::string(0x200000, 'x')})),
         true, none},
        {"tag with a NUL: an unknown record",
         jigBytes(with(standardRecords(), {"DN\0M"s, "Other"})), true,
         [](const jighandler::JigInfo& info) { EXPECT_STREQ(info.name, "Harbour"); }},
        {"tag of NULs", jigBytes(with(standardRecords(), {"\0\0\0\0"s, "x"})), true, none},
        // The end of the file inside a record's tag or length ends the
        // records, as the end of the file does between records.
        {"ends inside a tag", jigBytes(standardRecords()) + "DN", true, none},
        {"ends inside a length", jigBytes(standardRecords()) + "DNAM\x03\x00"s, true,
         [](const jighandler::JigInfo& info) { EXPECT_STREQ(info.name, "Harbour"); }},
        {"ends inside the tag of a required record",
         jigBytes(without(standardRecords(), "PIMG")) + "PIM", false, none},
        {"long texts",
         jigBytes(with(with(with(without(without(standardRecords(), "DNAM"), "DESC"),
                                 {"DNAM", std::string(300, 'n')}),
                            {"DESC", std::string(256, 'd')}),
                       {"PKNM", std::string(1000, 'p')})),
         true,
         [](const jighandler::JigInfo& info) {
             // Each text longer than 255 bytes is cut to 255, whatever its length: the 300-byte
             // name, the 256-byte description and the 1000-byte pack name alike.
             EXPECT_EQ(info.name.length(), 255);
             EXPECT_EQ(info.description.length(), 255);
             EXPECT_EQ(info.packName.length(), 255);
             // The bytes kept are the first ones, so the last kept byte is still an 'n'.
             EXPECT_EQ(info.name.charAt(254), 'n');
         }},
        {"long pack id as the pack name",
         jigBytes(with(without(standardRecords(), "PKID"), {"PKID", std::string(300, 'k')})), true,
         [](const jighandler::JigInfo& info) {
             // The pack id keeps all 300 bytes; only the pack name taken from it is cut to 255.
             EXPECT_EQ(info.packId.length(), 300);
             EXPECT_EQ(info.packName.length(), 255);
         }},
        {"text of exactly 255 bytes",
         jigBytes(with(without(standardRecords(), "DNAM"), {"DNAM", std::string(255, 'n')})), true,
         [](const jighandler::JigInfo& info) { EXPECT_EQ(info.name.length(), 255); }},
        {"no version", jigBytes(without(standardRecords(), "JVER")), false, none},
        {"no name", jigBytes(without(standardRecords(), "DNAM")), false, none},
        {"no description", jigBytes(without(standardRecords(), "DESC")), false, none},
        {"no pack id", jigBytes(without(standardRecords(), "PKID")), false, none},
        {"no thumbnail", jigBytes(without(standardRecords(), "THMB")), false, none},
        {"no picture", jigBytes(without(standardRecords(), "PIMG")), false, none},
    };
    // ASSERT_EQ stops the whole test at the first case whose acceptance is wrong. The field checks
    // run only for accepted files, since a refused read leaves nothing to check.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const lang::String path = put(c.file);
        jighandler::JigInfo info;
        ASSERT_EQ(info.ReadInfo(path), c.accepted);
        if (c.accepted) c.check(info);
    }
}

// Payload lengths are checked against the file itself, so that nothing is
// read outside it and no position outside it is kept.
TEST_F(JigInfoTest, RefusesDamagedFiles) {
    // A complete valid file. The cases that append to it show that a bad record after all the
    // required ones still gets the file refused rather than ignored.
    const std::string good = jigBytes(standardRecords());
    const struct {
        const char* what;
        std::string file;
    } cases[] = {
        {"length -1", jigBytes(with(standardRecords(), {"ZZZZ", "", -1}))},
        {"length 0x200001", jigBytes(with(standardRecords(), {"ZZZZ", "", 0x200001}))},
        {"length far too large", jigBytes(with(standardRecords(), {"DNAM", "x", 0x7FFFFFFF}))},
        {"text past the end", good + "DESC" + le32(100) + "only this"},
        {"picture past the end", good + "PIMG" + le32(5000) + kTinyGif},
        {"unknown record past the end", good + "ZZZZ" + le32(2) + "x"},
        {"version cut short", good + "JVER" + le32(4) + "\x05\x00"s},
        {"desktop flag cut short", good + "DPIC" + le32(4) + "\x01"s},
        {"header cut short", "JIGC\x03"s},
        {"magic alone", "JIGC"},
        {"empty file", ""},
    };
    // Each damaged file must fail both ways: ReadInfo answers false, and the static GetJPEG
    // throws.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const lang::String path = put(c.file);
        jighandler::JigInfo info;
        EXPECT_FALSE(info.ReadInfo(path));
        // GetJPEG is expected to throw before any image exists, so release is never reached. If it
        // returned an image instead, that image is released and thrownMessage answers "(none)",
        // which fails the expectation.
        EXPECT_EQ(thrownMessage([&] { jighandler::JigInfo::GetJPEG(path)->release(); }),
                  "Error Reading JIG Info");
    }
}

// The writer puts the picture last, so every cut leaves a required record
// short or missing.
TEST_F(JigInfoTest, EveryCutOfAValidFileIsRefused) {
    // The writer is given every optional field too, including the image address and the desktop
    // flag, so the cuts also pass through those records.
    jighandler::JigWriter writer;
    writer.name = "Harbour";
    writer.description = "Boats";
    writer.imageUrl = "http://x/";
    writer.packId = "PK01";
    writer.packName = "Pack";
    writer.desktopPictureAllowed = true;
    writer.thumbnail.assign(kTinyGif.begin(), kTinyGif.end());
    writer.picture.assign(kTinyGif.begin(), kTinyGif.end());
    std::vector<unsigned char> bytes;
    std::string error;
    // build fills the bytes in memory and, when it fails, leaves its reason in error.
    ASSERT_TRUE(writer.build(bytes, error)) << error;
    const std::string whole(bytes.begin(), bytes.end());
    // Every prefix is tried, from the empty file up to one byte short. The whole file is left out
    // of the loop because it must read, as checked after the loop.
    for (size_t n = 0; n < whole.size(); ++n) {
        SCOPED_TRACE(n);
        const lang::String path = put(whole.substr(0, n));
        jighandler::JigInfo info;
        EXPECT_FALSE(info.ReadInfo(path));
        lang::ByteArray picture;
        // The overload that fills a ByteArray throws the same message as the one that answers an
        // image.
        EXPECT_EQ(thrownMessage([&] { jighandler::JigInfo::GetJPEG(path, picture); }),
                  "Error Reading JIG Info");
    }
    jighandler::JigInfo info;
    EXPECT_TRUE(info.ReadInfo(put(whole)));
}

// Files of version 5 and later store the picture's bytes 4 to 7 XORed with
// the pack id's first four characters; the thumbnail never.
TEST_F(JigInfoTest, DescramblesThePictureByVersionAndPackId) {
    // Each case gives the version and pack id written, the picture bytes stored, the bytes the
    // reader must give back, and the pack code it must report.
    const struct {
        int version;
        std::string packId;
        std::string stored;
        std::string picture;
        uint32_t packCode;
    } cases[] = {
        {5, "ABCD", "0123456789AB", "0123uwus89AB", 0x41424344},
        {5, "ABCDEF", "0123456789AB", "0123uwus89AB", 0x41424344},
        {5, "Zq", "0123456789AB", "0123nD6789AB", 0x5A710000},
        {5, "", "0123456789AB", "0123456789AB", 0},
        {5, "ABCD", "012345", "0123uw", 0x41424344},
        {4, "ABCD", "0123456789AB", "0123456789AB", 0},
        {3, "ABCD", "0123456789AB", "0123456789AB", 0},
    };
    // Worked example with id "ABCD": stored bytes 4 to 7, "4567" (0x34 0x35 0x36 0x37), XORed with
    // 0x41 0x42 0x43 0x44 give 0x75 0x77 0x75 0x73, which is "uwus". "ABCDEF" gives the same
    // result, since only four characters count. "Zq" is padded with zero bytes, so only bytes 4
    // and 5 become "nD". A six-byte picture has only bytes 4 and 5 to change, giving "0123uw".
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << "version " << c.version << ", id " << c.packId << ", " << c.stored);
        // The given bytes go into PIMG unchanged, so the reader's output alone shows the
        // descrambling.
        const lang::String path = put(jigBytes(standardRecords(c.version, c.packId, c.stored)));
        jighandler::JigInfo info;
        ASSERT_TRUE(info.ReadInfo(path));
        EXPECT_EQ(info.packCode, c.packCode);
        lang::ByteArray bytes;
        // The member ReadJPEG, run after ReadInfo, and the static GetJPEG must hand back the same
        // restored bytes.
        info.ReadJPEG(path, bytes);
        EXPECT_EQ(bytesOf(bytes), c.picture);
        lang::ByteArray again;
        jighandler::JigInfo::GetJPEG(path, again);
        EXPECT_EQ(bytesOf(again), c.picture);
        // The thumbnail is never scrambled, so it decodes as the GIF for every version and id.
        lang::TRelease<window::Image> thumb(info.ReadThumb(path));
        EXPECT_TRUE(thumb->valid());
    }
}

TEST_F(JigInfoTest, ReadsBothPicturesAsImages) {
    // The writer scrambles the GIF; the reader must give it back whole.
    jighandler::JigWriter writer;
    writer.name = "n";
    writer.packId = "WXYZ";
    writer.thumbnail.assign(kTinyGif.begin(), kTinyGif.end());
    writer.picture.assign(kTinyGif.begin(), kTinyGif.end());
    std::string error;
    ASSERT_TRUE(writer.write(m_tmp / "w.jig", error)) << error;
    const lang::String path((m_tmp / "w.jig").c_str());
    jighandler::JigInfo info;
    ASSERT_TRUE(info.ReadInfo(path));
    // Three readings are checked: the thumbnail, then the picture through the member reader, then
    // through the static one. All must decode to the same 2 x 1 GIF.
    for (window::Image* image :
         {info.ReadThumb(path), info.ReadJPEG(path), jighandler::JigInfo::GetJPEG(path)}) {
        lang::TRelease<window::Image> holder(image);
        ASSERT_TRUE(image->valid());
        EXPECT_EQ(image->getWidth(), 2);
        // Pixels are read as 32-bit words: the first must be 0xFFFF0000 and the second 0xFF0000FF,
        // the GIF's red then blue. A byte of the picture left unrestored would break the decode or
        // these values.
        const auto* p = reinterpret_cast<const uint32_t*>(image->getImageBuffer());
        EXPECT_EQ(p[0], 0xFFFF0000u);
        EXPECT_EQ(p[1], 0xFF0000FFu);
    }
}

TEST_F(JigInfoTest, MissingOrChangedFilesThrow) {
    const std::string missing = m_tmp / "missing.jig";
    jighandler::JigInfo info;
    // A missing file throws "Error Opening" followed by the path, from ReadInfo and from GetJPEG
    // alike, rather than answering false.
    EXPECT_EQ(thrownMessage([&] { info.ReadInfo(lang::String(missing.c_str())); }),
              "Error Opening " + missing);
    EXPECT_EQ(thrownMessage([&] { jighandler::JigInfo::GetJPEG(lang::String(missing.c_str())); }),
              "Error Opening " + missing);

    // A record that was never filled holds no position to read from.
    const lang::String path = put(jigBytes(standardRecords()));
    // This info has only failed to open the missing file, so none of its offsets is set, and
    // ReadThumb throws instead of reading from an unset position.
    EXPECT_EQ(thrownMessage([&] { info.ReadThumb(path); }), "Error Reading JIG Info");

    // A file cut after it was scanned gives no picture, not zeros.
    ASSERT_TRUE(info.ReadInfo(path));
    const std::string whole = jigBytes(standardRecords());
    // put writes to the same p.jig, so path now names the file without its last 3 bytes. Those
    // bytes are the end of PIMG, the last record.
    put(whole.substr(0, whole.size() - 3));
    lang::ByteArray bytes;
    // ReadJPEG reads with the offsets from the earlier scan and must throw on the short read
    // rather than fill bytes.
    EXPECT_EQ(thrownMessage([&] { info.ReadJPEG(path, bytes); }), "Error Reading JIG Info");
}

TEST_F(JigInfoTest, WrittenFilesReadBackUnchanged) {
    // These bytes only begin like a JPEG. The test compares them as raw bytes, so anything stored
    // and handed back unchanged passes.
    const std::string jpegLike = "\xff\xd8\xff\xe0 not really a JPEG but bytes all the same"s;
    const struct {
        int version;
        const char* packId;
        const char* packName;
        const char* url;
        bool desktop;
    } cases[] = {
        {5, "PK01", "Sea Pack", "http://example.org/", true},
        {5, "Zq", "", "", false},
        {5, "", "", "", true},
        {4, "OLD1", "Old", "", false},
        {3, "V3", "", "http://v3/", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.version << " " << c.packId);
        jighandler::JigWriter writer;
        writer.version = c.version;
        // A name with bytes above 0x7F must come back byte for byte, not recoded.
        writer.name = "Caf\xe9 \x80 du port"; // Windows Latin-1 bytes
        // A lone CR inside the description must survive the round trip.
        writer.description = "Line one\rLine two";
        writer.packId = c.packId;
        writer.packName = c.packName;
        writer.imageUrl = c.url;
        writer.desktopPictureAllowed = c.desktop;
        writer.thumbnail.assign(kTinyGif.begin(), kTinyGif.end());
        writer.picture.assign(jpegLike.begin(), jpegLike.end());
        std::string error;
        const std::string file = m_tmp / "round.jig";
        ASSERT_TRUE(writer.write(file, error)) << error;

        const lang::String path(file.c_str());
        jighandler::JigInfo info;
        ASSERT_TRUE(info.ReadInfo(path));
        EXPECT_EQ(info.version, c.version);
        EXPECT_STREQ(info.name, "Caf\xe9 \x80 du port");
        EXPECT_STREQ(info.description, "Line one\rLine two");
        EXPECT_STREQ(info.packId, c.packId);
        // An empty pack name given to the writer reads back as the pack id, as a file without PKNM
        // does.
        EXPECT_STREQ(info.packName, *c.packName ? c.packName : c.packId);
        EXPECT_EQ(info.desktopPictureAllowed != 0, c.desktop);
        lang::ByteArray picture;
        info.ReadJPEG(path, picture);
        EXPECT_EQ(bytesOf(picture), jpegLike);
        lang::TRelease<window::Image> thumb(info.ReadThumb(path));
        EXPECT_TRUE(thumb->valid());

        // The stored picture is scrambled exactly when the reader says so.
        const std::string stored = testsupport::readText(file).substr(
            static_cast<size_t>(info.pictureOffset), jpegLike.size());
        // The stored bytes differ from the input exactly when packCode is non-zero. That holds for
        // the version 5 cases with ids "PK01" and "Zq", but not for the empty id or for versions 4
        // and 3.
        EXPECT_EQ(stored != jpegLike, info.packCode != 0);
    }
}

// Each case spoils one field of an otherwise ordinary writer. build must fail and give a non-empty
// reason rather than produce a file that the reader refuses or shows cut short.
TEST(JigWriter, RefusesContentsThatWouldNotReadBack) {
    const struct {
        const char* what;
        std::function<void(jighandler::JigWriter&)> spoil;
    } cases[] = {
        {"version 2", [](jighandler::JigWriter& w) { w.version = 2; }},
        {"NUL in the name", [](jighandler::JigWriter& w) { w.name = lang::String("a\0b", 0, 3); }},
        {"picture too large", [](jighandler::JigWriter& w) { w.picture.resize(0x200001); }},
        {"name longer than a reader shows",
         [](jighandler::JigWriter& w) { w.name = lang::String(std::string(256, 'n').c_str()); }},
        {"pack name longer than a reader shows",
         [](jighandler::JigWriter& w) {
             w.packName = lang::String(std::string(256, 'p').c_str());
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        jighandler::JigWriter writer;
        // Every case sets the same pack id, so the writers differ only in the field each case
        // spoils.
        writer.packId = "P";
        c.spoil(writer);
        std::vector<unsigned char> bytes;
        std::string error;
        EXPECT_FALSE(writer.build(bytes, error));
        EXPECT_FALSE(error.empty());
    }
}

TEST(JigFieldReaders, ReportShortReadsAndCountPrefixes) {
    auto stream = [](std::string& bytes) {
        return io::ByteArrayInputStream(reinterpret_cast<unsigned char*>(bytes.data()),
                                        static_cast<int>(bytes.size()));
    };
    // A count of 3 followed by six bytes: only the three counted bytes become the text.
    std::string prefixed = "\x03\x00\x00\x00"
                           "abcdef"s;
    {
        io::ByteArrayInputStream in = stream(prefixed);
        lang::String text;
        // With -1 as the length, the count is taken from the stream. The answer 7 is the number of
        // bytes consumed, four of count and three of text, which leaves "def" unread.
        EXPECT_EQ(jighandler::ReadString(in, text, -1), 7);
        EXPECT_STREQ(text, "abc");
    }
    std::string minusOne = "\xff\xff\xff\xff"s;
    {
        io::ByteArrayInputStream in = stream(minusOne);
        long value = 0;
        // The four 0xFF bytes come back as -1, so the field is read as signed.
        EXPECT_EQ(jighandler::ReadLong(in, value), 4);
        EXPECT_EQ(value, -1);
    }
    std::string shortTag = "DN"s;
    {
        io::ByteArrayInputStream in = stream(shortTag);
        lang::String tag;
        // A tag cut to two bytes answers 2, fewer than four, which is how a caller can tell the
        // data ended inside a tag. The stream is then empty, so ReadInt answers 0.
        EXPECT_EQ(jighandler::ReadFourCC(in, tag), 2);
        int value = 0;
        EXPECT_EQ(jighandler::ReadInt(in, value), 0);
    }
}
