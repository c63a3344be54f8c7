// SPDX-License-Identifier: MIT
#include "Manifest.h"

#include "platform/Windows1252.h"
#include "platform/ResourceForkFormat.h"
#include "platform/ResourceForkWriter.h"

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <map>
#include <optional>
#include <set>
#include <sstream>

namespace rsrcpack {

using platform::rsrc::fourCC;

// One parsed manifest line waiting to be packed. The line is kept so that faults found later in
// pack can still name it. An empty id means pack gives the resource the first free number of its
// type.
struct Manifest::Entry {
    int line;
    uint32_t type;
    std::optional<int16_t> id;
    std::optional<std::string> name;
    std::vector<unsigned char> data;
};

namespace {

// Named resources get the first free numbers from here, as resource editors
// number new resources.
constexpr int kFirstAutomaticId = 128;

// quoted separates a text written in double quotes from a bare token. A quoted "#5" is a name and
// not a resource number, and a quoted value is never read as an integer.
struct Token {
    std::string text;
    bool quoted = false;
};

class LineReader {
public:
    // m_line is only referenced, so the string must outlive the reader.
    explicit LineReader(const std::string& line) : m_line(line) {}

    // The next token: a run of characters other than blanks, or a text in
    // double quotes with the escapes \" \\ \n \r \t. Answers false at the end
    // of the line, or with error set on a malformed text.
    bool next(Token& token, std::string& error) {
        skipBlanks();
        if (m_pos >= m_line.size()) return false;
        token = Token();
        if (m_line[m_pos] != '"') {
            while (m_pos < m_line.size() && !isBlank(m_line[m_pos]))
                token.text.push_back(m_line[m_pos++]);
            return true;
        }
        // Inside quotes, blanks and '#' are ordinary characters. Only an unescaped double quote
        // ends the text.
        token.quoted = true;
        ++m_pos;
        while (m_pos < m_line.size() && m_line[m_pos] != '"') {
            char c = m_line[m_pos++];
            if (c == '\\') {
                // A backslash as the last character breaks out of the loop. The check below then
                // reports a missing closing quote.
                if (m_pos >= m_line.size()) break;
                switch (m_line[m_pos++]) {
                case '"':
                    c = '"';
                    break;
                case '\\':
                    c = '\\';
                    break;
                case 'n':
                    c = '\n';
                    break;
                case 'r':
                    c = '\r';
                    break;
                case 't':
                    c = '\t';
                    break;
                default:
                    error = "unknown escape sequence in a quoted text";
                    return false;
                }
            }
            token.text.push_back(c);
        }
        // Reaching the line's end without a closing quote is an error, even when some text was
        // gathered.
        if (m_pos >= m_line.size()) {
            error = "a quoted text has no closing quote";
            return false;
        }
        ++m_pos;
        return true;
    }

    // Whether only blanks and perhaps a "#" comment are left.
    bool atEnd() {
        skipBlanks();
        return m_pos >= m_line.size() || m_line[m_pos] == '#';
    }

private:
    static bool isBlank(char c) { return c == ' ' || c == '\t'; }
    void skipBlanks() {
        while (m_pos < m_line.size() && isBlank(m_line[m_pos]))
            ++m_pos;
    }

    // Position of the next unread character. next and atEnd both move it past blanks first.
    const std::string& m_line;
    size_t m_pos = 0;
};

// A whole-token integer in [low, high]: decimal with an optional sign, or
// hexadecimal after "0x".
std::optional<int64_t> parseInteger(const std::string& text, int64_t low, int64_t high) {
    if (text.empty()) return std::nullopt;
    // Hexadecimal needs at least one character after "0x". So "0x" alone is parsed as decimal,
    // fails at the 'x', and is rejected.
    const bool hex = text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X');
    const char* begin = text.c_str() + (hex ? 2 : 0);
    // strtoll would itself accept a sign after the prefix. This rule keeps hexadecimal unsigned.
    if (hex && (*begin == '-' || *begin == '+')) return std::nullopt;
    char* end = nullptr;
    errno = 0;
    const long long value = std::strtoll(begin, &end, hex ? 16 : 10);
    // errno catches values beyond long long. A non-zero *end rejects trailing characters such as
    // "12a", and end == begin rejects a token with no digits.
    if (errno != 0 || *end != 0 || end == begin || value < low || value > high) return std::nullopt;
    return value;
}

std::optional<uint32_t> parseType(const std::string& text) {
    if (text.empty() || text.size() > 4) return std::nullopt;
    // Shorter codes are padded with spaces, so "STR" becomes the four characters "STR ".
    char code[5] = {' ', ' ', ' ', ' ', 0};
    for (size_t i = 0; i < text.size(); ++i) {
        // Only printable non-space ASCII (33 to 126) is allowed, so a type can never hold a blank
        // or a non-ASCII byte.
        if (text[i] < 33 || text[i] > 126) return std::nullopt;
        code[i] = text[i];
    }
    return fourCC(code);
}

std::vector<unsigned char> lengthPrefixed(const std::string& bytes) {
    std::vector<unsigned char> data(1 + bytes.size());
    // One count byte followed by the bytes themselves. Callers keep texts within kMaxNameLength
    // before calling.
    data[0] = static_cast<unsigned char>(bytes.size());
    for (size_t i = 0; i < bytes.size(); ++i)
        data[1 + i] = static_cast<unsigned char>(bytes[i]);
    return data;
}

} // namespace

// Errors pile up rather than stop the run, so one pass reports every faulty line.
void Manifest::fail(int lineNumber, const std::string& message) {
    m_errors.push_back(m_path + ":" + std::to_string(lineNumber) + ": " + message);
}

// State is reset on each call, and m_folder keeps the trailing slash. "assets/r.txt" gives
// "assets/", and a bare "r.txt" gives an empty folder.
bool Manifest::pack(const std::string& path, platform::ResourceForkWriter& writer) {
    m_path = path;
    const size_t slash = path.rfind('/');
    m_folder = slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
    m_errors.clear();

    std::ifstream in(path, std::ios::binary);
    if (!in) {
        m_errors.push_back(path + ": cannot be opened");
        return false;
    }
    std::vector<Entry> entries;
    std::string line;
    int lineNumber = 0;
    // Every line is parsed before anything is added to writer. A line with a fault adds no entry,
    // but parsing goes on so later faults are reported too.
    while (std::getline(in, line)) {
        ++lineNumber;
        // Drops a UTF-8 byte order mark from the first line. The trailing '\r' is dropped so files
        // with CRLF line endings parse the same.
        if (lineNumber == 1 && line.compare(0, 3, "\xEF\xBB\xBF") == 0) line.erase(0, 3);
        if (!line.empty() && line.back() == '\r') line.pop_back();
        parseLine(line, lineNumber, entries);
    }

    // Numbers already taken in each type, so that named resources get free
    // ones.
    std::map<uint32_t, std::set<int>> used;
    // Explicit numbers from the whole file are gathered first. An automatic number can then never
    // take one that a later line declares.
    for (const Entry& e : entries)
        if (e.id) used[e.type].insert(*e.id);
    // Entries reach writer in manifest order, each unnumbered one getting its number just before
    // it is added.
    for (Entry& e : entries) {
        if (!e.id) {
            int id = kFirstAutomaticId;
            std::set<int>& taken = used[e.type];
            // Counts up from 128 past taken numbers. With {128, 129} taken the entry gets 130, and
            // the search stops at 32767.
            while (taken.count(id) && id < 32767)
                ++id;
            // Still taken here only when every number from 128 through 32767 is in use. The entry
            // is then skipped.
            if (taken.count(id)) {
                fail(e.line, "no free resource number is left for this type");
                continue;
            }
            taken.insert(id);
            e.id = static_cast<int16_t>(id);
        }
        // Any non-empty answer from writer becomes an error on the entry's manifest line. The data
        // is moved because the entry is not used again.
        const std::string problem = writer.add(e.type, *e.id, e.name, std::move(e.data));
        if (!problem.empty()) fail(e.line, problem);
    }
    // False if any line failed, even though the other entries may already have been added to
    // writer.
    return m_errors.empty();
}

bool Manifest::parseLine(const std::string& line, int lineNumber, std::vector<Entry>& entries) {
    LineReader reader(line);
    // Blank lines and lines holding only a '#' comment are skipped without error.
    if (reader.atEnd()) return true;
    std::string error;
    Token kind, first, second;
    if (!reader.next(kind, error) || kind.quoted) {
        fail(lineNumber, error.empty() ? "a line must begin with a resource type" : error);
        return false;
    }
    // Every resource line needs exactly three tokens. next answers false with an empty error when
    // the line runs out early.
    if (!reader.next(first, error) || !reader.next(second, error)) {
        fail(lineNumber, error.empty() ? "expected a type, a name or number, and a value" : error);
        return false;
    }
    // An unquoted '#' in these places starts a comment, so the line is missing a field. Only the
    // generic types use '#' on the first token, to mark a resource number.
    if ((!first.quoted && first.text[0] == '#' &&
         (kind.text == "STR" || kind.text == "RegI" || kind.text == "RegS")) ||
        (!second.quoted && second.text[0] == '#')) {
        fail(lineNumber, "expected a type, a name or number, and a value");
        return false;
    }
    // After the value, only blanks or a comment may follow.
    if (!reader.atEnd()) {
        fail(lineNumber, "unexpected text after the value (comments begin with '#')");
        return false;
    }

    Entry entry{lineNumber, 0, std::nullopt, std::nullopt, {}};
    // Converts a UTF-8 manifest text to Windows-1252 bytes, then applies the kMaxNameLength limit.
    // The message names the field through what.
    auto windows1252 = [&](const std::string& utf8,
                           const char* what) -> std::optional<std::string> {
        std::string problem;
        std::optional<std::string> bytes = platform::utf8ToWindows1252(utf8, problem);
        if (!bytes) {
            fail(lineNumber, std::string(what) + ": " + problem);
            return std::nullopt;
        }
        if (bytes->size() > platform::rsrc::kMaxNameLength) {
            fail(lineNumber, std::string(what) + " is longer than 255 bytes");
            return std::nullopt;
        }
        return bytes;
    };

    if (kind.text == "STR") {
        // Text numbers from 32768 up are the negative resource numbers the
        // program looks them up by.
        const std::optional<int64_t> id = parseInteger(first.text, -32768, 65535);
        if (!id || first.quoted) {
            fail(lineNumber, "a text number must be an integer from -32768 to 65535");
            return false;
        }
        const std::optional<std::string> text = windows1252(second.text, "the text");
        if (!text) return false;
        entry.type = fourCC("STR ");
        // The low 16 bits become the stored signed number. 65535 becomes -1 and 32768 becomes
        // -32768, while -5 stays -5.
        entry.id = static_cast<int16_t>(static_cast<uint16_t>(*id & 0xFFFF));
        entry.data = lengthPrefixed(*text);
    } else if (kind.text == "RegI" || kind.text == "RegS") {
        entry.name = windows1252(first.text, "the option key");
        if (!entry.name) return false;
        if (kind.text == "RegI") {
            // Signed and unsigned 32-bit values are both accepted. Through the uint32_t cast
            // below, -1 is written big-endian as the same four bytes as 4294967295.
            const std::optional<int64_t> value = parseInteger(second.text, INT32_MIN, UINT32_MAX);
            if (!value || second.quoted) {
                fail(lineNumber, "an integer option must be a 32-bit integer");
                return false;
            }
            entry.type = fourCC("RegI");
            entry.data.assign(4, 0);
            platform::rsrc::writeBE32(entry.data.data(), static_cast<uint32_t>(*value));
        } else {
            const std::optional<std::string> text = windows1252(second.text, "the option text");
            if (!text) return false;
            entry.type = fourCC("RegS");
            entry.data = lengthPrefixed(*text);
        }
    } else {
        const std::optional<uint32_t> type = parseType(kind.text);
        if (!type) {
            fail(lineNumber,
                 "\"" + kind.text + "\" is not a type of one to four printable characters");
            return false;
        }
        entry.type = *type;
        // For other types, "#n" gives an explicit number and any other token is a name. A named
        // resource gets its number in pack.
        if (!first.quoted && !first.text.empty() && first.text[0] == '#') {
            const std::optional<int64_t> id = parseInteger(first.text.substr(1), -32768, 65535);
            if (!id) {
                fail(lineNumber, "a resource number must be an integer from -32768 to 65535");
                return false;
            }
            entry.id = static_cast<int16_t>(static_cast<uint16_t>(*id & 0xFFFF));
        } else {
            entry.name = windows1252(first.text, "the resource name");
            if (!entry.name) return false;
        }
        // Paths not starting with '/' are taken relative to the manifest's folder. With manifest
        // "assets/r.txt", the value "icon.bin" opens "assets/icon.bin".
        const std::string file =
            !second.text.empty() && second.text[0] == '/' ? second.text : m_folder + second.text;
        std::ifstream data(file, std::ios::binary);
        if (!data) {
            fail(lineNumber, "cannot open " + file);
            return false;
        }
        // The whole file becomes the resource data, byte for byte. bad() separates a read failure
        // from the normal end of file.
        entry.data.assign(std::istreambuf_iterator<char>(data), std::istreambuf_iterator<char>());
        if (data.bad()) {
            fail(lineNumber, "cannot read " + file);
            return false;
        }
    }
    // Only lines that passed every check reach entries.
    entries.push_back(std::move(entry));
    return true;
}

} // namespace rsrcpack
