// SPDX-License-Identifier: MIT
#include "sprite/User.h"

#include "lang/ByteArray.h"
#include "lang/StringArray.h"
#include "lang/TRelease.h"
#include "platform/Preferences.h"
#include "platform/ResourceFork.h"
#include "platform/ResourceForkFormat.h"
#include "platform/Shims.h"
#include "sprite/ScoreObject.h"
#include "util/Vector.h"

#include <algorithm>
#include <cstring>
#include <optional>
#include <string_view>

namespace sprite {

namespace {

// String options are cut to this many bytes on every path: when read from a resource, from the
// preferences or from the default, and when written.
constexpr int kMaxStringBytes = 255;
constexpr int kMaxSubKeyBytes = 63;
// Only the first ten entries of each mode are written out, but saveHighScore can still insert a
// better score into a full table, so a table in memory may hold more than ten.
constexpr int kScoresStoredPerMode = 10;
// getCredits turns a count of zero into this, and resetCredits sets it.
constexpr int kStartingCredits = 500000;
// loadOptions adds the application part of its name to this prefix: "App\Sub" opens the domain
// "tallowick.App".
constexpr const char kDomainPrefix[] = "tallowick.";

// The view points into s, so it is only good while s lives; callers pass temporaries such as
// m_keyPrefix + key and use the view within the same full expression.
std::string_view bytesOf(const lang::String& s) {
    return {s.c_str(), static_cast<size_t>(s.length())};
}

// Keeps at most limit bytes: 300 bytes with limit 255 give the first 255, and 10 bytes give all
// 10.
lang::String stringOf(std::string_view bytes, int limit) {
    const int n = static_cast<int>(std::min<size_t>(bytes.size(), static_cast<size_t>(limit)));
    return lang::String(bytes.data(), 0, n);
}

// The application's resource of that type named by the key, which is cut to
// the 255 bytes a resource name holds.
struct Override {
    // Builds a length-prefixed name, with the count in name[0] and then the bytes; a key of 300
    // bytes gives a count of 255 and only its first 255 bytes.
    explicit Override(const char (&type)[5], const lang::String& key) {
        unsigned char name[256];
        const int n = std::min(key.length(), 255);
        name[0] = static_cast<unsigned char>(n);
        std::memcpy(name + 1, key.c_str(), static_cast<size_t>(n));
        handle = GetLockedResource(platform::rsrc::fourCC(type), name);
    }
    ~Override() { FreeResource(handle); }
    Override(const Override&) = delete;
    Override& operator=(const Override&) = delete;

    // Reads through the handle, so callers check handle for null before calling this.
    const unsigned char* data() const { return reinterpret_cast<unsigned char*>(*handle); }
    long size() const { return GetHandleSize(handle); }

    char** handle;
};

// The first four bytes are read most significant first, so 00 00 01 F4 gives 500; any bytes after
// the fourth are ignored.
std::optional<int> intOverride(const lang::String& key) {
    const Override r("RegI", key);
    // A resource too short for a number is not taken as one.
    if (!r.handle || r.size() < 4) return std::nullopt;
    const unsigned char* d = r.data();
    return static_cast<int32_t>(uint32_t{d[0]} << 24 | uint32_t{d[1]} << 16 | uint32_t{d[2]} << 8 |
                                uint32_t{d[3]});
}

std::optional<lang::String> stringOverride(const lang::String& key) {
    const Override r("RegS", key);
    if (!r.handle) return std::nullopt;
    // A resource with no length byte counts as the empty string, which still overrides the
    // preferences.
    if (r.size() < 1) return lang::String();
    // The length byte may not claim more than the resource holds.
    const long n = std::min<long>(r.data()[0], r.size() - 1);
    return stringOf({reinterpret_cast<const char*>(r.data()) + 1, static_cast<size_t>(n)},
                    kMaxStringBytes);
}

} // namespace

User::User() = default;

User::~User() {
    // A count of zero is not written, so a value already stored stays as it is; the synchronize
    // call then flushes every write still pending.
    if (m_credits != 0) storeInt("CREDITS", m_credits);
    synchronize();
}

// "App\Sub" gives slash 3, app "App" and prefix "Sub\"; with "App\" the slash is the last
// character, so the prefix stays empty. The prefix must be set before the credits and scores are
// read, because getIntOption prefixes every key with it.
void User::loadOptions(const lang::String& name) {
    const int slash = name.indexOf('\\');
    lang::String app = name;
    // Cleared first, so that a later call without a sub name does not keep the previous prefix.
    m_keyPrefix = "";
    if (slash >= 0) {
        app = name.substring(0, slash);
        if (slash < name.length() - 1) m_keyPrefix = name.substring(slash + 1) + "\\";
    }
    m_appId = lang::String(kDomainPrefix) + app;
    m_preferences = platform::Preferences::open(bytesOf(m_appId));
    m_credits = getIntOption("CREDITS", 0);
    // Reads with whatever m_scoreKey holds at this point; a key set through setHighScoreKey
    // afterwards only applies to reading at the next initHighScores.
    initHighScores();
}

platform::MessageText User::loadProblem() const {
    // With no store, or a usable file (case Usable below), the message is empty.
    if (!m_preferences) return {};
    using Found = platform::Preferences::Found;
    // The saved games live in the same file, so the player learns that they
    // are not lost, and where they are.
    const char* const unread = "Your saved settings and puzzles could not be read";
    const char* const defaults = "so the game starts with its default settings";
    platform::MessageText text(unread);
    switch (m_preferences->found()) {
    case Found::Usable:
        return {};
    case Found::DamagedKeptAside:
        text.add(", ").add(defaults).add(". The damaged file is kept as ");
        text.addPath(m_preferences->foundDetail()).add(".");
        break;
    case Found::DamagedInPlace:
        text.add(", ").add(defaults).add(" and saves nothing, to leave the damaged file ");
        text.addPath(m_preferences->path()).add(" as it is.");
        break;
    case Found::Unreadable:
        // The reason is the system's own words, which may name the file.
        text.add(" (").addPath(m_preferences->foundDetail()).add("), ").add(defaults);
        text.add(" and saves nothing, to leave ").addPath(m_preferences->path()).add(" as it is.");
        break;
    // This is returned whole instead of being built on unread, because in this case the file was
    // read and its values are in use.
    case Found::Unlocked:
        // Read and used: only saving is off, lest two copies of the game
        // each write back what the other lacks. Where and why the lock
        // failed go to standard error, for whoever looks into it.
        return platform::MessageText(
            "The game cannot lock its settings folder, so another copy of it may be using "
            "your saved puzzles: this run saves nothing.");
    }
    return text;
}

lang::String User::whyNothingIsSaved() const {
    // The empty string covers the cases where each write is tried and reports its own result: no
    // store, a usable file, or a damaged file already moved aside.
    if (!m_preferences) return lang::String();
    using Found = platform::Preferences::Found;
    switch (m_preferences->found()) {
    case Found::Unlocked:
        return lang::String("the settings folder could not be locked, so this run saves nothing");
    case Found::DamagedInPlace:
    case Found::Unreadable:
        return lang::String("your settings file could not be read, so this run saves nothing, to "
                            "leave it as it is");
    case Found::Usable:
    case Found::DamagedKeptAside:
        break;
    }
    return lang::String();
}

// A resource named by the full prefixed key wins, then the preferences, then def.
int User::getIntOption(const lang::String& key, int def) {
    const lang::String full = m_keyPrefix + key;
    if (const std::optional<int> v = intOverride(full)) return *v;
    if (m_preferences)
        if (const std::optional<int32_t> v = m_preferences->getInt(bytesOf(full))) return *v;
    return def;
}

void User::setIntOption(const lang::String& key, int v) {
    storeInt(key, v);
    synchronize();
}

lang::String User::getStringOption(const lang::String& key, const lang::String& def) {
    const lang::String full = m_keyPrefix + key;
    if (std::optional<lang::String> v = stringOverride(full)) return *v;
    if (m_preferences)
        if (const std::optional<std::string> v = m_preferences->getString(bytesOf(full)))
            return stringOf(*v, kMaxStringBytes);
    return stringOf(bytesOf(def), kMaxStringBytes);
}

void User::setStringOption(const lang::String& key, const lang::String& v) {
    storeString(key, v);
    synchronize();
}

void User::deleteOption(const lang::String& key) {
    removeKey(key);
    synchronize();
}

void User::storeInt(const lang::String& key, int v) {
    if (m_preferences) m_preferences->setInt(bytesOf(m_keyPrefix + key), v);
}

void User::storeString(const lang::String& key, const lang::String& v) {
    if (m_preferences)
        m_preferences->setString(bytesOf(m_keyPrefix + key), bytesOf(v).substr(0, kMaxStringBytes));
}

void User::removeKey(const lang::String& key) {
    if (m_preferences) m_preferences->remove(bytesOf(m_keyPrefix + key));
}

void User::synchronize() {
    if (m_preferences) m_preferences->synchronize();
}

bool User::setDataOption(const lang::String& key, lang::ByteArray& bytes) {
    if (!m_preferences) return false;
    // A negative length is treated as zero, which writes an empty block.
    m_preferences->setData(bytesOf(m_keyPrefix + key), bytes.data,
                           static_cast<size_t>(std::max(bytes.length, 0)));
    // The result is the outcome of the sync, so a write that sits in memory without reaching the
    // disk reports false.
    return m_preferences->synchronize();
}

bool User::setLargeDataOption(const lang::String& key, lang::ByteArray& bytes) {
    return setDataOption(key, bytes);
}

bool User::getDataOption(const lang::String& key, lang::ByteArray& bytes) {
    if (!m_preferences) return false;
    const std::optional<std::vector<unsigned char>> block =
        m_preferences->getData(bytesOf(m_keyPrefix + key));
    if (!block) return false;
    // An empty block resizes bytes to zero and copies nothing.
    bytes.setSize(static_cast<int>(block->size()));
    if (!block->empty()) std::memcpy(bytes.data, block->data(), block->size());
    return true;
}

bool User::getLargeDataOption(const lang::String& key, lang::ByteArray& bytes) {
    return getDataOption(key, bytes);
}

// Keys "Sub\X", "sub\Y", "Other" and "\Z" add only "Sub": the second matches it when case is
// ignored, "Other" has no backslash and "\Z" has an empty name. Names that are already in out
// before the call also count as known.
void User::getSubKeys(lang::StringArray& out) {
    if (!m_preferences) return;
    for (const std::string& key : m_preferences->keys()) {
        const size_t slash = key.find('\\');
        if (slash == std::string::npos || slash == 0) continue;
        const lang::String name = stringOf(std::string_view(key).substr(0, slash), kMaxSubKeyBytes);
        bool known = false;
        for (int i = 0; i < out.length && !known; ++i)
            known = out[i] && static_cast<lang::String*>(out[i])->equalsIgnoreCase(name.c_str());
        if (known) continue;
        const int n = out.length;
        out.setSize(n + 1);
        out[n] = new lang::String(name);
    }
}

lang::String User::scoreKeyOf(const char* word, int k) const {
    // The string, the word and the decimal k are joined: scoreKey "Hi\" with "SCORE" and 3 give
    // "Hi\SCORE3", which storeInt then puts after the key prefix.
    return m_scoreKey + word + k;
}

util::Vector* User::tableOf(const lang::String& mode) {
    // A mode without a table gets an empty one, sized for ten entries and entered before it is
    // returned, so a caller always receives a table.
    if (auto* table = static_cast<util::Vector*>(m_scoreTables.get(mode))) return table;
    lang::TRelease<util::Vector> table(new util::Vector(kScoresStoredPerMode));
    m_scoreTables.put(mode, table);
    return table;
}

void User::initHighScores() {
    m_scoreTables.clear();
    int k = 0;
    for (;; ++k) {
        // Entries are read for k = 0, 1, ... until a SCORE key is missing; a stored score of -1
        // also ends the read.
        const int score = getIntOption(scoreKeyOf("SCORE", k), -1);
        if (score == -1) break;
        const lang::String name = getStringOption(scoreKeyOf("SCORENAME", k), "");
        const lang::String mode = getStringOption(scoreKeyOf("SCOREMODE", k), "");
        const int setting = getIntOption(scoreKeyOf("SCORESETTING", k), 0);
        const int level = getIntOption(scoreKeyOf("LEVEL", k), 0);
        lang::TRelease<ScoreObject> entry(new ScoreObject(name, score, level, setting));
        // Entries go into their mode's table in stored order; saveScores writes each table best
        // first, so that order is kept.
        tableOf(mode)->addElement(entry);
    }
    m_scoreCount = k;
}

void User::setHighScoreKey(const lang::String& key) {
    m_scoreKey = key;
    // "Hi" becomes "Hi\", while "Hi\" is kept as it is.
    if (!m_scoreKey.endsWith("\\")) m_scoreKey += '\\';
}

int User::saveHighScore(const lang::String& name, int level, int score, int setting) {
    return saveHighScore(name, lang::String(), level, score, setting);
}

int User::saveHighScore(const lang::String& name, const lang::String& mode, int level, int score,
                        int setting) {
    util::Vector* table = tableOf(mode);
    lang::TRelease<ScoreObject> added(new ScoreObject(name, score, level, setting));
    int at = -1;
    for (int i = 0; i < table->size(); ++i) {
        // The search stops at the first strictly lower score, so a tie goes below the existing
        // entry. For a table 900, 700, 700, a score of 800 is placed at 1, and a score of 700 is
        // appended at 3 only while the table has fewer than ten entries.
        if (static_cast<ScoreObject*>(table->elementAt(i))->score() < score) {
            at = i;
            break;
        }
    }
    // A better score goes in even when the table is full; only the first
    // ten of a mode are stored.
    if (at >= 0) {
        table->insertElementAt(added, at);
    } else if (table->size() < kScoresStoredPerMode) {
        at = table->size();
        table->addElement(added);
    }
    // Nothing is written when the score was not placed.
    if (at >= 0) saveScores();
    return at;
}

void User::saveScores() {
    // One running k numbers the entries of every mode together, in the order the table lists its
    // modes, and the entries past the tenth in each mode are skipped.
    int k = 0;
    lang::TRelease<util::Hashtable::HTEnum> modes(m_scoreTables.keys());
    while (modes->hasMoreElements()) {
        auto* mode = static_cast<lang::String*>(modes->nextElement());
        auto* table = static_cast<util::Vector*>(m_scoreTables.get(*mode));
        if (!table) continue;
        const int n = std::min(table->size(), kScoresStoredPerMode);
        for (int i = 0; i < n; ++i, ++k) {
            auto* e = static_cast<ScoreObject*>(table->elementAt(i));
            storeString(scoreKeyOf("SCORENAME", k), e->name());
            storeString(scoreKeyOf("SCOREMODE", k), *mode);
            storeInt(scoreKeyOf("SCORE", k), e->score());
            storeInt(scoreKeyOf("LEVEL", k), e->level());
            storeInt(scoreKeyOf("SCORESETTING", k), e->setting());
        }
    }
    // Keys numbered at or above the new count are not removed here, which is why
    // clearHighScores(mode) deletes every old number before it calls this.
    m_scoreCount = k;
    synchronize();
}

void User::deleteScoreKeys(int k) {
    for (const char* word : {"SCORENAME", "SCOREMODE", "SCORE", "LEVEL", "SCORESETTING"})
        removeKey(scoreKeyOf(word, k));
}

void User::clearHighScores() {
    for (int k = 0; k < m_scoreCount; ++k)
        deleteScoreKeys(k);
    m_scoreTables.clear();
    m_scoreCount = 0;
    synchronize();
}

void User::clearHighScores(const lang::String& mode) {
    if (!m_scoreTables.get(mode)) return;
    m_scoreTables.remove(mode);
    // Every stored number is removed because the remaining modes are renumbered from 0 when they
    // are written back.
    for (int k = 0; k < m_scoreCount; ++k)
        deleteScoreKeys(k);
    saveScores();
}

ScoreObject* User::entry(const lang::String& mode, int i) {
    auto* table = static_cast<util::Vector*>(m_scoreTables.get(mode));
    // An unknown mode or an index out of range gives null, and the getters below turn that into
    // their defaults.
    if (!table || i < 0 || i >= table->size()) return nullptr;
    return static_cast<ScoreObject*>(table->elementAt(i));
}

lang::String User::getHighScoreName(const lang::String& mode, int i) {
    const ScoreObject* e = entry(mode, i);
    return e ? e->name() : lang::String();
}

int User::getHighScoreLevel(const lang::String& mode, int i) {
    const ScoreObject* e = entry(mode, i);
    return e ? e->level() : 0;
}

int User::getHighScoreScore(const lang::String& mode, int i) {
    const ScoreObject* e = entry(mode, i);
    // The score -1 matches the end marker that initHighScores reads.
    return e ? e->score() : -1;
}

int User::getHighScoreSetting(const lang::String& mode, int i) {
    const ScoreObject* e = entry(mode, i);
    return e ? e->setting() : 0;
}

// These read the table of the empty mode, which is the one the shorter saveHighScore writes to.
lang::String User::getHighScoreName(int i) {
    return getHighScoreName(lang::String(), i);
}
int User::getHighScoreLevel(int i) {
    return getHighScoreLevel(lang::String(), i);
}
int User::getHighScoreScore(int i) {
    return getHighScoreScore(lang::String(), i);
}

int User::getCreditsWithoutResetting() {
    return m_credits;
}

int User::getCredits() {
    // Zero stands for credits that were never set: it becomes 500000 here, including when
    // deductions bring the count to exactly zero.
    if (m_credits == 0) m_credits = kStartingCredits;
    return m_credits;
}

// The sums wrap around as the machine's own arithmetic does.
int User::addCredits(int n) {
    // For example, 2147483647 plus 1 gives -2147483648.
    m_credits = static_cast<int32_t>(static_cast<uint32_t>(m_credits) + static_cast<uint32_t>(n));
    return m_credits;
}

int User::deductCredits(int n) {
    m_credits = static_cast<int32_t>(static_cast<uint32_t>(m_credits) - static_cast<uint32_t>(n));
    return m_credits;
}

void User::resetCredits() {
    m_credits = kStartingCredits;
}

lang::Object* User::getObjectInstance(const char* name) {
    (void)name;
    // Every name gives null.
    return nullptr;
}

bool User::typeof(const char* name) const {
    // The name is matched ignoring case; any other name is passed to the base class.
    return strcmpi(name, "User") == 0 || Object::typeof(name);
}

} // namespace sprite
