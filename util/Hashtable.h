// SPDX-License-Identifier: MIT
#pragma once

#include "lang/Object.h"
#include "lang/String.h"
#include "util/Enumeration.h"

#include <cstdint>

namespace util {

// A chained hash map from object to object that holds one reference to each
// key and each value. A key lands in bucket |hashValue % bucketCount|; new
// items go to the front of their chain, and the table rebuilds itself with
// four buckets per item once the items exceed half the buckets.
//
// put never looks for an equal key: a second put of an equal key hides the
// first from get until it is removed. Callers that want one entry per key
// test with containsKey or get first.
//
// Threads: every operation runs under the table's own monitor except size.
class Hashtable : public lang::Object {
public:
    struct HashItem {
        lang::Object* key;
        lang::Object* value;
        HashItem* next;
    };

    // The keys present when it was made, each held by a reference.
    class HTEnum : public Enumeration {
    public:
        explicit HTEnum(int n);
        ~HTEnum() override;
        HTEnum(const HTEnum&) = delete;
        HTEnum& operator=(const HTEnum&) = delete;

        bool hasMoreElements() override { return m_index < m_count; }
        // Null once every key has been handed out.
        lang::Object* nextElement() override;
        bool typeof(const char* name) const override;

    private:
        friend class Hashtable;
        int32_t m_count;
        int32_t m_index = 0;
        lang::Object** m_keys;
    };

    Hashtable();
    ~Hashtable() override;
    Hashtable(const Hashtable&) = delete;
    Hashtable& operator=(const Hashtable&) = delete;

    // Both key and value must be non-null.
    void put(lang::Object* key, lang::Object* value);
    // The table keys the item with its own copy of the text.
    void put(const lang::String& key, lang::Object* value);
    void put(const char* key, lang::Object* value);

    // The value of the newest item whose key the probe's equals accepts;
    // null when there is none. No reference is added.
    lang::Object* get(const lang::Object* probe);
    lang::Object* get(const lang::String& probe) {
        return get(static_cast<const lang::Object*>(&probe));
    }
    bool containsKey(const lang::String& probe);

    // Unlinks the newest matching item and releases its key and value. The
    // answer is the value pointer (null when nothing matched), no longer
    // held by the table: it is valid only to a caller with a reference of
    // its own.
    lang::Object* remove(const lang::Object* probe);
    lang::Object* remove(const lang::String& probe) {
        return remove(static_cast<const lang::Object*>(&probe));
    }
    // Empties the table; the bucket count stays.
    void clear();
    // A new enumeration of the keys (the caller releases it): buckets in
    // index order, each chain newest first.
    HTEnum* keys();

    int size() const { return m_count; }
    // For tests of the rebuild rule.
    int bucketCount() const { return m_bucketCount; }

    bool typeof(const char* name) const override;

private:
    int bucketOf(const lang::Object* key, int bucketCount) const;
    void rehash();

    int32_t m_bucketCount;
    HashItem** m_buckets;
    int32_t m_count = 0;
};

} // namespace util
