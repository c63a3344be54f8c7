// SPDX-License-Identifier: MIT
#include "platform/Preferences.h"

#include "platform/InstanceLock.h"
#include "platform/RegularFile.h"
#include "platform/UserFolders.h"
#include "platform/Windows1252.h"

#include <pugixml.hpp>

#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

namespace {

constexpr const char kFolderName[] = "pelmaroo";
constexpr unsigned kParseOptions = pugi::parse_default | pugi::parse_ws_pcdata_single;

// XML cannot carry NUL or most control characters, so the bytes below 0x20
// other than tab and line feed are written as U+F000 + byte, the private-use
// characters that Services for Macintosh uses for the same purpose. No
// Windows-1252 byte decodes to them, so reading them back is unambiguous.
// Carriage return is mapped too: a parser would turn it into a line feed.
constexpr char32_t kControlBase = 0xF000;


std::string textOfBytes(std::string_view bytes) {
    std::string out;
    out.reserve(bytes.size() + bytes.size() / 4);
    for (const unsigned char b : bytes) {
        if (b < 0x20 && b != '\t' && b != '\n')
            appendUtf8(out, kControlBase + b);
        else
            appendUtf8(out, windows1252ToUnicode(b));
    }
    return out;
}

// The program's bytes of a text of the file. Characters that Windows-1252
// lacks, and bytes that are not UTF-8, become '?'. Unlike utf8ToWindows1252
// this takes back the five undefined bytes that windows1252ToUtf8 passes
// through as C1 controls, so that every byte survives.
std::string bytesOfText(std::string_view utf8) {
    // Never destroyed: the program may end while another thread writes.
    static const std::map<char32_t, unsigned char>& kBytes =
        *new std::map<char32_t, unsigned char>([] {
            std::map<char32_t, unsigned char> bytes;
            for (int b = 0; b < 256; ++b)
                bytes.emplace(windows1252ToUnicode(static_cast<unsigned char>(b)),
                              static_cast<unsigned char>(b));
            for (int b = 0; b < 0x20; ++b)
                bytes[kControlBase + b] = static_cast<unsigned char>(b);
            return bytes;
        }());

    std::string out;
    out.reserve(utf8.size());
    const size_t n = utf8.size();
    for (size_t i = 0; i < n;) {
        const auto c = utf8CharacterAt(utf8, i);
        if (!c) {
            out += '?';
            ++i;
            continue;
        }
        const auto found = kBytes.find(c->first);
        out += found == kBytes.end() ? '?' : static_cast<char>(found->second);
        i += c->second;
    }
    return out;
}

constexpr char kBase64[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

std::string base64(const unsigned char* data, size_t size) {
    std::string out;
    out.reserve((size + 2) / 3 * 4);
    for (size_t i = 0; i < size; i += 3) {
        const uint32_t chunk = uint32_t{data[i]} << 16 |
                               (i + 1 < size ? uint32_t{data[i + 1]} << 8 : 0) |
                               (i + 2 < size ? uint32_t{data[i + 2]} : 0);
        out += kBase64[chunk >> 18];
        out += kBase64[(chunk >> 12) & 63];
        out += i + 1 < size ? kBase64[(chunk >> 6) & 63] : '=';
        out += i + 2 < size ? kBase64[chunk & 63] : '=';
    }
    return out;
}

// Whitespace between the characters is allowed, as property lists wrap
// their blocks into lines.
std::optional<std::string> unbase64(std::string_view text) {
    std::string out;
    uint32_t bits = 0;
    int count = 0;
    int padding = 0;
    for (const char c : text) {
        if (c == ' ' || c == '\t' || c == '\n' || c == '\r') continue;
        if (c == '=') {
            ++padding;
            continue;
        }
        const char* at = c ? std::strchr(kBase64, c) : nullptr;
        if (!at || padding > 0) return std::nullopt;
        bits = bits << 6 | static_cast<uint32_t>(at - kBase64);
        if (++count == 4) {
            out += static_cast<char>(bits >> 16);
            out += static_cast<char>(bits >> 8);
            out += static_cast<char>(bits);
            bits = 0;
            count = 0;
        }
    }
    if (count == 1 || padding > 2 || (padding > 0 && count + padding != 4)) return std::nullopt;
    if (count == 2) out += static_cast<char>(bits >> 4);
    if (count == 3) {
        out += static_cast<char>(bits >> 10);
        out += static_cast<char>(bits >> 2);
    }
    return out;
}

std::optional<int32_t> integerOfText(std::string_view text) {
    const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; };
    while (!text.empty() && blank(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && blank(text.back()))
        text.remove_suffix(1);
    if (!text.empty() && text.front() == '+') text.remove_prefix(1);
    int32_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (text.empty() || error != std::errc() || end != text.data() + text.size())
        return std::nullopt;
    return value;
}

// The text of an element that holds nothing but text; nothing when it has
// elements inside.
std::optional<std::string> plainText(const pugi::xml_node& node) {
    std::string text;
    for (pugi::xml_node child = node.first_child(); child; child = child.next_sibling()) {
        if (child.type() == pugi::node_pcdata || child.type() == pugi::node_cdata)
            text += child.value();
        else if (child.type() == pugi::node_element)
            return std::nullopt;
    }
    return text;
}

pugi::xml_node nextElement(pugi::xml_node node) {
    while (node && node.type() != pugi::node_element)
        node = node.next_sibling();
    return node;
}

// Whether any node lies deeper than limit, the document's children at 1.
// The walk keeps no stack of its own, so any depth can be measured.
bool nestsDeeperThan(const pugi::xml_document& doc, int limit) {
    int depth = 1;
    pugi::xml_node node = doc.first_child();
    while (node) {
        if (depth > limit) return true;
        if (pugi::xml_node child = node.first_child()) {
            node = child;
            ++depth;
            continue;
        }
        while (node && !node.next_sibling()) {
            node = node.parent();
            --depth;
        }
        if (node) node = node.next_sibling();
    }
    return false;
}

// Text as XML character data. Quotes need no escape outside attributes.
void appendEscaped(std::string& out, std::string_view text) {
    for (const char c : text) {
        switch (c) {
        case '&':
            out += "&amp;";
            break;
        case '<':
            out += "&lt;";
            break;
        case '>':
            out += "&gt;";
            break;
        default:
            out += c;
        }
    }
}

void appendElement(std::string& out, const char* name, std::string_view text) {
    out += "\t<";
    out += name;
    out += '>';
    appendEscaped(out, text);
    out += "</";
    out += name;
    out += ">\n";
}

struct StringWriter : pugi::xml_writer {
    void write(const void* data, size_t size) override {
        text.append(static_cast<const char*>(data), size);
    }
    std::string text;
};

// The domain's bytes as a file name: a slash would lead out of the folder,
// so it is escaped with '%' and two hex digits, as are '%' and the control
// bytes.
std::string fileNameOf(std::string_view domain) {
    std::string name;
    for (const unsigned char b : domain) {
        if (b == '/' || b == '%' || b < 0x20) {
            char escape[4];
            std::snprintf(escape, sizeof escape, "%%%02X", b);
            name += escape;
        } else {
            appendUtf8(name, windows1252ToUnicode(b));
        }
    }
    return name + ".plist";
}

std::string folderOfDomains() {
    const std::string config = configFolder();
    return config.empty() ? "" : config + "/" + kFolderName;
}

std::string timestamp() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char text[32];
    std::strftime(text, sizeof text, "%Y%m%d-%H%M%S", &local);
    return text;
}

// Moves the file to a name beside it that nothing else has. A hard link
// never replaces an existing file, so an earlier corrupt copy is kept too.
std::optional<std::string> keepAside(const std::string& path) {
    const std::string base = path + ".corrupt-" + timestamp();
    for (int attempt = 1; attempt <= 100; ++attempt) {
        const std::string aside = attempt == 1 ? base : base + "-" + std::to_string(attempt);
        if (link(path.c_str(), aside.c_str()) == 0) {
            if (unlink(path.c_str()) != 0) {
                unlink(aside.c_str());
                return std::nullopt;
            }
            return aside;
        }
        if (errno != EEXIST) return std::nullopt;
    }
    return std::nullopt;
}

std::mutex gRegistryMutex;
// Stores live for the rest of the run once opened, so every part of the
// program that opens a domain sees the same dictionary and no two copies
// overwrite each other's keys. Guarded by gRegistryMutex. Never destroyed:
// the program may end while another thread opens a store.
std::map<std::string, std::shared_ptr<Preferences>>& registry() {
    static auto& stores = *new std::map<std::string, std::shared_ptr<Preferences>>;
    return stores;
}

} // namespace

std::string Preferences::folder() {
    return folderOfDomains();
}

std::string Preferences::pathOf(std::string_view domain) {
    const std::string folder = folderOfDomains();
    return folder.empty() ? "" : folder + "/" + fileNameOf(domain);
}

std::shared_ptr<Preferences> Preferences::open(std::string_view domain) {
    const std::string folder = folderOfDomains();
    if (folder.empty()) {
        // Without a home folder the settings live for this run only.
        std::lock_guard<std::mutex> lock(gRegistryMutex);
        std::shared_ptr<Preferences>& store =
            registry()[std::string(1, '\0') + std::string(domain)];
        if (!store) store.reset(new Preferences("", std::string(domain)));
        return store;
    }
    return openInFolder(folder, domain);
}

std::shared_ptr<Preferences> Preferences::openInFolder(const std::string& folder,
                                                       std::string_view domain) {
    const std::string path = folder + "/" + fileNameOf(domain);
    std::lock_guard<std::mutex> lock(gRegistryMutex);
    std::shared_ptr<Preferences>& store = registry()[path];
    if (!store) {
        store.reset(new Preferences(path, std::string(domain)));
        // The file is written whole from memory, and a second copy of the
        // game writing it too would drop what the other saved: a store is
        // written only under the folder's instance lock. The game takes it
        // before it opens a store and holds it to its end; anything else
        // that opens one takes it here, for the rest of the run.
        std::string why;
        const InstanceLock::Outcome lock = InstanceLock::holdForRun(folder, &why);
        if (lock == InstanceLock::Outcome::Held) {
            // A run killed between the write of a temporary file and its
            // rename leaves the file behind. Only a finished run's files
            // may go: with the lock held no other copy can be writing here
            // now, and a file named by a process that no longer exists is
            // a leftover even where the writer ran in another PID namespace
            // and its number means nothing here. Files of a living process
            // (this one, or a reused number) stay.
            removeStaleTemporaries(path);
            store->load(Lock::Held);
        } else {
            if (lock == InstanceLock::Outcome::HeldElsewhere)
                why = folder + ": another copy of the game holds it";
            std::fprintf(stderr,
                         "pelmaroo: cannot lock the settings folder (%s); the preferences file "
                         "%s is read but not written in this run\n",
                         wellFormedUtf8(why).c_str(), wellFormedUtf8(path).c_str());
            store->load(Lock::NotHeld);
            store->m_mustNotWrite = true;
            if (store->m_found == Found::Usable) {
                store->m_found = Found::Unlocked;
                store->m_foundDetail = why;
            }
        }
    }
    return store;
}

Preferences::Preferences(std::string path, std::string domain)
    : m_path(std::move(path)), m_domain(std::move(domain)) {}

void Preferences::load(Lock lock) {
    RegularFile file(m_path, kMaxFileBytes);
    std::string text;
    std::map<std::string, Value, std::less<>> values;
    std::string problem;
    using Refusal = RegularFile::Refusal;
    if (file.readAll(text)) {
        problem = parse(text, values);
    } else if (file.refusal() == Refusal::TooLarge ||
               (file.refusal() == Refusal::NotRegular && file.error() != EISDIR)) {
        // No program writes such a thing for its preferences: a FIFO, a
        // device or a file of this size is damage like any other, and is
        // moved aside so that the next save writes a file in its place. A
        // folder cannot be moved aside in the same way, and is left alone.
        problem = file.reason();
    } else {
        if (file.refusal() == Refusal::CannotOpen && file.error() == ENOENT) return;
        std::fprintf(stderr,
                     "pelmaroo: cannot read the preferences file %s (%s); its settings are not "
                     "used, and it is left as it is\n",
                     wellFormedUtf8(m_path).c_str(), file.reason().c_str());
        m_mustNotWrite = true;
        m_found = Found::Unreadable;
        m_foundDetail = file.reason();
        return;
    }
    if (problem.empty()) {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_values = std::move(values);
        return;
    }
    // Moving a file aside is a write like any other.
    const std::optional<std::string> aside = lock == Lock::Held ? keepAside(m_path) : std::nullopt;
    if (aside) {
        std::fprintf(stderr,
                     "pelmaroo: the preferences file %s cannot be parsed (%s); it is kept as %s "
                     "and the settings start empty\n",
                     wellFormedUtf8(m_path).c_str(), problem.c_str(),
                     wellFormedUtf8(*aside).c_str());
        m_found = Found::DamagedKeptAside;
        m_foundDetail = *aside;
    } else {
        std::fprintf(stderr,
                     "pelmaroo: the preferences file %s cannot be parsed (%s) nor be moved aside "
                     "(%s); the settings start empty and are not saved\n",
                     wellFormedUtf8(m_path).c_str(), problem.c_str(),
                     lock == Lock::Held ? std::strerror(errno)
                                        : "the settings folder is not locked");
        m_mustNotWrite = true;
        m_found = Found::DamagedInPlace;
    }
}

std::string Preferences::parse(std::string_view text,
                               std::map<std::string, Value, std::less<>>& out) {
    pugi::xml_document doc;
    const pugi::xml_parse_result result =
        doc.load_buffer(text.data(), text.size(), kParseOptions, pugi::encoding_utf8);
    if (!result)
        return std::string(result.description()) + " at byte " + std::to_string(result.offset);
    if (nestsDeeperThan(doc, kMaxNesting))
        return "its elements nest deeper than " + std::to_string(kMaxNesting) + " levels";
    const pugi::xml_node plist = doc.document_element();
    if (std::strcmp(plist.name(), "plist") != 0) return "the root element is not a plist";
    const pugi::xml_node dict = nextElement(plist.first_child());
    if (std::strcmp(dict.name(), "dict") != 0) return "the plist holds no dict";

    for (pugi::xml_node node = nextElement(dict.first_child()); node;
         node = nextElement(node.next_sibling())) {
        const std::optional<std::string> keyText = plainText(node);
        if (std::strcmp(node.name(), "key") != 0 || !keyText)
            return std::string("a <") + node.name() + "> stands where a key belongs";
        const pugi::xml_node valueNode = nextElement(node.next_sibling());
        if (!valueNode) return "the last key has no value";
        node = valueNode;

        Value value{Kind::Foreign, 0, {}};
        const std::optional<std::string> content = plainText(valueNode);
        const std::string_view name = valueNode.name();
        if (name == "key") {
            return "a key follows a key";
        } else if (name == "integer" && content) {
            if (const std::optional<int32_t> n = integerOfText(*content))
                value = Value{Kind::Integer, *n, {}};
        } else if (name == "string" && content) {
            value = Value{Kind::String, 0, bytesOfText(*content)};
        } else if (name == "data" && content) {
            if (std::optional<std::string> bytes = unbase64(*content))
                value = Value{Kind::Data, 0, std::move(*bytes)};
        }
        if (value.kind == Kind::Foreign) {
            StringWriter writer;
            valueNode.print(writer, "", pugi::format_raw, pugi::encoding_utf8);
            value.bytes = std::move(writer.text);
        }
        // A key given twice keeps its last value.
        out.insert_or_assign(bytesOfText(*keyText), std::move(value));
    }
    return "";
}

int Preferences::readBackCheck(std::string_view text) {
    Preferences first("", "check");
    if (!parse(text, first.m_values).empty()) return -1;
    Preferences second("", "check");
    const std::string written = first.serialize();
    if (written.size() > kWrittenGrowth * text.size() + kWrittenOverhead) std::abort();
    if (!parse(written, second.m_values).empty() || second.m_values.size() != first.m_values.size())
        std::abort();
    for (const auto& [key, value] : first.m_values) {
        const auto found = second.m_values.find(key);
        if (found == second.m_values.end() || found->second.kind != value.kind) std::abort();
        if (value.kind != Kind::Foreign &&
            (found->second.integer != value.integer || found->second.bytes != value.bytes))
            std::abort();
    }
    return static_cast<int>(first.m_values.size());
}

// Written by hand rather than through the parser's printer, which would
// indent the values of other programs line by line.
std::string Preferences::serialize() const {
    std::string out =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
        "<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" "
        "\"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">\n"
        "<plist version=\"1.0\">\n"
        "<dict>\n";
    for (const auto& [key, value] : m_values) {
        appendElement(out, "key", textOfBytes(key));
        switch (value.kind) {
        case Kind::Integer:
            appendElement(out, "integer", std::to_string(value.integer));
            break;
        case Kind::String:
            appendElement(out, "string", textOfBytes(value.bytes));
            break;
        case Kind::Data:
            appendElement(out, "data",
                          base64(reinterpret_cast<const unsigned char*>(value.bytes.data()),
                                 value.bytes.size()));
            break;
        case Kind::Foreign:
            // Printed from the parsed file, so it is well-formed XML.
            out += '\t';
            out += value.bytes;
            out += '\n';
            break;
        }
    }
    out += "</dict>\n</plist>\n";
    return out;
}

std::optional<int32_t> Preferences::getInt(std::string_view key) const {
    std::lock_guard<std::mutex> lock(m_mutex);
    const auto found = m_values.find(key);
    if (found == m_values.end() || found->second.kind != Kind::Integer) return std::nullopt;
    return found->second.integer;
}

std::optional<std::string> Preferences::getString(std::string_view key) const {
    std::lock_guard<std::mutex> lock(m_mutex);
    const auto found = m_values.find(key);
    if (found == m_values.end() || found->second.kind != Kind::String) return std::nullopt;
    return found->second.bytes;
}

std::optional<std::vector<unsigned char>> Preferences::getData(std::string_view key) const {
    std::lock_guard<std::mutex> lock(m_mutex);
    const auto found = m_values.find(key);
    if (found == m_values.end() || found->second.kind != Kind::Data) return std::nullopt;
    const std::string& bytes = found->second.bytes;
    return std::vector<unsigned char>(bytes.begin(), bytes.end());
}

void Preferences::set(std::string_view key, Value value) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_values.insert_or_assign(std::string(key), std::move(value));
    m_dirty = true;
}

void Preferences::setInt(std::string_view key, int32_t value) {
    set(key, Value{Kind::Integer, value, {}});
}

void Preferences::setString(std::string_view key, std::string_view value) {
    set(key, Value{Kind::String, 0, std::string(value)});
}

void Preferences::setData(std::string_view key, const void* data, std::size_t size) {
    set(key, Value{Kind::Data, 0, size ? std::string(static_cast<const char*>(data), size) : ""});
}

void Preferences::remove(std::string_view key) {
    std::lock_guard<std::mutex> lock(m_mutex);
    const auto found = m_values.find(key);
    if (found == m_values.end()) return;
    m_values.erase(found);
    m_dirty = true;
}

std::vector<std::string> Preferences::keys() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    std::vector<std::string> keys;
    keys.reserve(m_values.size());
    for (const auto& entry : m_values)
        keys.push_back(entry.first);
    return keys;
}

// The file is written whole from memory, and keys that another writer added
// since it was read would be dropped. No other writer of ours exists: a
// store is written only while this run holds the folder's instance lock
// (see openInFolder), so a second copy never writes the same file, and
// within a run every opener of a file shares this one store.
bool Preferences::synchronize() {
    std::lock_guard<std::mutex> order(m_writeMutex);
    std::string text;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (!m_dirty) return true;
        if (m_mustNotWrite || m_path.empty()) {
            if (!m_toldUnsaved)
                std::fprintf(stderr, "pelmaroo: the preferences of %s cannot be saved%s\n",
                             windows1252ToUtf8(m_domain).c_str(),
                             m_path.empty() ? ": there is no home folder" : "");
            m_toldUnsaved = true;
            return false;
        }
        text = serialize();
        m_dirty = false;
    }
    const std::string folder = m_path.substr(0, m_path.rfind('/'));
    const bool written =
        makeFolders(folder) && writeFileAtomically(m_path, text.data(), text.size());
    if (!written) {
        const int error = errno;
        std::fprintf(stderr, "pelmaroo: cannot save the preferences file %s (%s)\n",
                     wellFormedUtf8(m_path).c_str(), std::strerror(error));
        std::lock_guard<std::mutex> lock(m_mutex);
        m_dirty = true;
    }
    return written;
}

} // namespace platform
