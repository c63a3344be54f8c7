// SPDX-License-Identifier: MIT
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

// The user's preferences of one domain: 32-bit integers, strings and byte
// blocks by key, kept in the property-list file
// $XDG_CONFIG_HOME/pelmaroo/<domain>.plist.
//
// Keys, strings and the domain are the program's Windows-1252 bytes; the
// file holds them as UTF-8, and any byte survives the trip. Changes stay in
// memory until synchronize, which replaces the file atomically; what is not
// synchronised is lost at the end of the run. A file that cannot be parsed,
// or whose elements nest deeper than kMaxNesting, is renamed aside and never
// overwritten, as is a file larger than kMaxFileBytes and a FIFO or device
// in the file's place; the store then starts empty.
//
// Only one copy of the program may write a file: a store is written only
// while the run holds its folder's InstanceLock, which the first open takes
// when the program has not. Where another copy holds it, or it cannot be
// had at all, the file is read but nothing is written or moved aside.
//
// Threads: every operation may run on any thread. The dictionary is guarded
// by m_mutex; m_writeMutex orders the writes so that a later state never
// lands on disk before an earlier one.
class Preferences {
public:
    // The deepest node a file may hold, counting the plist as 1 and the
    // text of an element as one level below it. The store's own values lie
    // at 3; values of other programs nest a few levels more. Deeper nesting
    // is damage, and its nodes would cost time and memory out of all
    // proportion to the file's size.
    static constexpr int kMaxNesting = 100;
    // Written again, what a file held takes at most this multiple of the
    // file's size, plus kWrittenOverhead: no value grows by more (a quote
    // read bare in a value of another program is written as "&quot;").
    static constexpr size_t kWrittenGrowth = 6;
    static constexpr size_t kWrittenOverhead = 512;
    // A file larger than this is damage and is kept aside unread. A saved
    // puzzle takes a few tens of KB, so this holds thousands of them.
    static constexpr std::uint64_t kMaxFileBytes = std::uint64_t(64) << 20;

    // The store of a domain. The first open of a file reads it; later ones
    // answer the same store, which lives for the rest of the run. The
    // folder is looked up at each call.
    static std::shared_ptr<Preferences> open(std::string_view domain);
    // The same in a folder of the caller's choosing; for tests.
    static std::shared_ptr<Preferences> openInFolder(const std::string& folder,
                                                     std::string_view domain);
    // Where the domain's file lives; "" when the user has no home folder.
    static std::string pathOf(std::string_view domain);
    // The folder of every domain's file, $XDG_CONFIG_HOME/pelmaroo; "" when
    // the user has no home folder.
    static std::string folder();

    // Reads text as a preferences file and writes what it read back out,
    // then reads that again; answers the number of values, or -1 when the
    // text is refused. Aborts when the written form does not read back the
    // same or outgrows kWrittenGrowth: the fuzzer's check of the reader and
    // the writer together.
    static int readBackCheck(std::string_view text);

    ~Preferences() = default;
    Preferences(const Preferences&) = delete;
    Preferences& operator=(const Preferences&) = delete;

    // Nothing when the key is missing or holds another type.
    std::optional<int32_t> getInt(std::string_view key) const;
    std::optional<std::string> getString(std::string_view key) const;
    std::optional<std::vector<unsigned char>> getData(std::string_view key) const;

    void setInt(std::string_view key, int32_t value);
    void setString(std::string_view key, std::string_view value);
    void setData(std::string_view key, const void* data, std::size_t size);
    void remove(std::string_view key);

    // Every key, in ascending byte order.
    std::vector<std::string> keys() const;

    // Writes the file when anything changed since the last write. A failure
    // is reported on standard error and answers false; the file then holds
    // its old contents and the changes stay pending.
    bool synchronize();

    const std::string& path() const { return m_path; }

    // What the first open found, so that the program can tell the player
    // when the settings and saved blocks of a file were not taken up.
    enum class Found {
        Usable,           // read, or there was no file yet
        Unreadable,       // left as it is and never written
        DamagedKeptAside, // renamed aside; the store starts empty
        DamagedInPlace,   // could not be renamed: left as it is, never written
        Unlocked,         // read, but never written: the folder's lock is not held
    };
    Found found() const { return m_found; }
    // For DamagedKeptAside the path the file was renamed to; for Unreadable
    // and Unlocked the reason; else "".
    const std::string& foundDetail() const { return m_foundDetail; }

private:
    // A value that the file held in a form this program does not use (a
    // real, a date, an array, an integer beyond 32 bits, bad base64) is kept
    // as its XML text and written back unchanged, on one line: indenting a
    // nested value would add a run of tabs to every line of it.
    enum class Kind { Integer, String, Data, Foreign };
    struct Value {
        Kind kind;
        int32_t integer = 0;
        std::string bytes; // string bytes, block bytes or foreign XML
    };

    Preferences(std::string path, std::string domain);
    // Whether this run holds the folder's instance lock: without it the
    // file is never moved aside either.
    enum class Lock { Held, NotHeld };
    void load(Lock lock);
    // Answers "" when text is a property list of one dictionary, which then
    // lands in out; else what is wrong with it.
    static std::string parse(std::string_view text, std::map<std::string, Value, std::less<>>& out);
    void set(std::string_view key, Value value);
    std::string serialize() const;

    const std::string m_path;
    const std::string m_domain; // for messages
    mutable std::mutex m_mutex;
    std::map<std::string, Value, std::less<>> m_values;
    bool m_dirty = false;
    // Set when the file is there but could be neither read nor kept aside,
    // so that writing would destroy it, or when the folder's lock is not
    // held, so that writing might destroy what another copy saved.
    bool m_mustNotWrite = false;
    // Set, under m_mutex, once standard error has said that this store saves
    // nothing: every change asks for a write, and the reason stays the same
    // for the whole run.
    bool m_toldUnsaved = false;
    // Set by the first open before the store is handed out, constant
    // afterwards.
    Found m_found = Found::Usable;
    std::string m_foundDetail;
    std::mutex m_writeMutex;
};

} // namespace platform
