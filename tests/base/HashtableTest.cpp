// SPDX-License-Identifier: MIT
#include "lang/Integer.h"
#include "lang/String.h"
#include "lang/TRelease.h"
#include "util/Hashtable.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

using lang::Integer;
using lang::Object;
using lang::String;
using lang::TRelease;
using util::Hashtable;

namespace {

// The keys in the order keys() hands them out, as integers.
std::vector<int> keyOrder(Hashtable& table) {
    // The TRelease holds the enumeration for the loop and lets it go at the end; the cast assumes
    // every key is an Integer.
    std::vector<int> out;
    TRelease<Hashtable::HTEnum> e(table.keys());
    while (e->hasMoreElements())
        out.push_back(static_cast<Integer*>(e->nextElement())->intValue());
    return out;
}

void putInts(Hashtable& table, const std::vector<int>& keys, Object* value) {
    for (int k : keys) {
        // The test's reference to each key ends with the loop body; the table keeps its own.
        TRelease<Integer> key(new Integer(k));
        table.put(key, value);
    }
}

} // namespace

// Starting from 100 buckets, the table rebuilds once the item count passes half the bucket count,
// to four buckets per item: 51 > 50 gives 51 × 4 = 204, 103 > 102 gives 412, and 207 > 206 gives
// 828.
TEST(Hashtable, RebuildsWithFourBucketsPerItemPastHalfLoad) {
    TRelease<Hashtable> table(new Hashtable);
    TRelease<Integer> value(new Integer(0));
    struct Step {
        int puts;
        int buckets;
    };
    const Step steps[] = {{1, 100},   {50, 100},  {51, 204},  {102, 204},
                          {103, 412}, {206, 412}, {207, 828}};
    int done = 0;
    for (const Step& s : steps) {
        SCOPED_TRACE(s.puts);
        for (; done < s.puts; ++done) {
            TRelease<Integer> key(new Integer(done));
            table->put(key, value);
        }
        EXPECT_EQ(table->size(), s.puts);
        EXPECT_EQ(table->bucketCount(), s.buckets);
    }
    // Every key is still found after the rebuilds.
    for (int k = 0; k < done; ++k) {
        // A separate Integer on the stack finds each entry, so lookup matches keys by value, not
        // by object.
        Integer probe(k);
        ASSERT_EQ(table->get(&probe), value) << k;
    }
}

// With 100 buckets an Integer k lands in bucket |k % 100|. Keys come out bucket by bucket from 0
// upward, and within a bucket the last one put comes first.
TEST(Hashtable, KeysComeByBucketThenNewestFirst) {
    struct Case {
        const char* what;
        std::vector<int> puts;
        std::vector<int> keys;
    };
    // -7 falls in bucket 7 together with 7, which was put later and comes first, and -93 goes to
    // bucket 93. INT32_MIN % 100 is -48, so it shares bucket 48 with 48.
    const Case cases[] = {
        {"bucket order", {7, 3, 50}, {3, 7, 50}},
        {"shared bucket newest first", {5, 105, 3}, {3, 105, 5}},
        // The remainder keeps the hash's sign; its absolute value is the bucket.
        {"negative hash", {-7, 7, -93}, {7, -7, -93}},
        {"most negative hash", {INT32_MIN, 48}, {48, INT32_MIN}},
    };
    TRelease<Integer> value(new Integer(0));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TRelease<Hashtable> table(new Hashtable);
        putInts(*table, c.puts, value);
        EXPECT_EQ(keyOrder(*table), c.keys);
    }
}

// The rebuild walks each old chain from its head and pushes every item onto
// the front of its new chain, so items of one chain come out reversed; for
// two items with equal keys that changes which one get finds.
TEST(Hashtable, RebuildReversesItemsThatStayTogether) {
    TRelease<Hashtable> table(new Hashtable);
    TRelease<Integer> first(new Integer(1));
    TRelease<Integer> second(new Integer(2));
    table->put("a", first);
    table->put("a", second);
    EXPECT_EQ(table->get("a"), second);
    TRelease<Integer> filler(new Integer(0));
    // Two entries plus 49 fillers make 51 items, passing half of 100 and forcing the rebuild to
    // 204.
    for (int i = 0; i < 49; ++i) {
        TRelease<Integer> key(new Integer(1000 + i));
        table->put(key, filler);
    }
    ASSERT_EQ(table->bucketCount(), 204);
    EXPECT_EQ(table->get("a"), first);
}

TEST(Hashtable, EqualKeysStackAndRemoveUncoversTheOlder) {
    TRelease<Hashtable> table(new Hashtable);
    TRelease<Integer> first(new Integer(1));
    TRelease<Integer> second(new Integer(2));
    // put never replaces an equal key: both entries stay, get finds the newer one, and remove
    // takes that one out and hands back its value.
    table->put(String("key"), first);
    table->put("key", second);
    EXPECT_EQ(table->size(), 2);
    EXPECT_EQ(table->get("key"), second);
    EXPECT_EQ(table->remove("key"), second);
    EXPECT_EQ(table->size(), 1);
    EXPECT_EQ(table->get("key"), first);
    // Once removed, second is held only by the test's reference; the pointer remove returned adds
    // none.
    EXPECT_EQ(second->refCount(), 1);
    EXPECT_EQ(table->remove("nothing"), nullptr);
    EXPECT_EQ(table->size(), 1);
}

TEST(Hashtable, StringKeysMatchByExactBytesAndTypeOnly) {
    TRelease<Hashtable> table(new Hashtable);
    TRelease<Integer> value(new Integer(1));
    String key("Key");
    table->put(key, value);
    key = "zzz"; // the table keeps its own copy
    EXPECT_TRUE(table->containsKey("Key"));
    // Matching is on the exact bytes, so case counts.
    EXPECT_FALSE(table->containsKey("key"));
    EXPECT_FALSE(table->containsKey("zzz"));

    // An integer key with the same hash as a one-byte string is another key.
    TRelease<Integer> five(new Integer(5));
    table->put(five, value);
    const char bytes[] = {5, 0};
    // The one-byte string hashes to 5, as Integer 5 does, yet it is not found, because a matching
    // key must also be of the same type.
    EXPECT_EQ(String(bytes).hashValue(), 5);
    EXPECT_FALSE(table->containsKey(bytes));
    Integer probe(5);
    EXPECT_EQ(table->get(&probe), value);
}

// Each put takes one reference to its key and one to its value. remove drops one entry's pair, and
// releasing the table drops what the other entry held, leaving each object with only the test's
// own reference.
TEST(Hashtable, HoldsOneReferenceToEachKeyAndValue) {
    TRelease<Integer> key(new Integer(9));
    TRelease<Integer> value(new Integer(10));
    auto* table = new Hashtable;
    table->put(key, value);
    EXPECT_EQ(key->refCount(), 2);
    EXPECT_EQ(value->refCount(), 2);
    table->put(key, value);
    EXPECT_EQ(value->refCount(), 3);
    table->remove(key);
    EXPECT_EQ(key->refCount(), 2);
    EXPECT_EQ(value->refCount(), 2);
    table->release();
    EXPECT_EQ(key->refCount(), 1);
    EXPECT_EQ(value->refCount(), 1);
}

TEST(Hashtable, ClearKeepsTheBucketCount) {
    TRelease<Hashtable> table(new Hashtable);
    TRelease<Integer> value(new Integer(0));
    for (int i = 0; i < 51; ++i) {
        TRelease<Integer> key(new Integer(i));
        table->put(key, value);
    }
    // clear releases every value it held, bringing the count back to the test's 1, but keeps the
    // 204 buckets that 51 puts produced.
    table->clear();
    EXPECT_EQ(table->size(), 0);
    EXPECT_EQ(table->bucketCount(), 204);
    EXPECT_EQ(value->refCount(), 1);
    Integer probe(3);
    EXPECT_EQ(table->get(&probe), nullptr);
}

// Enumerating an empty table gives nothing and answers nullptr. An enumeration taken before clear
// holds its own reference to each key, so after clear the key's count of 1 belongs to the
// enumeration alone.
TEST(Hashtable, KeysEnumerationOwnsItsSnapshot) {
    TRelease<Hashtable> table(new Hashtable);
    {
        TRelease<Hashtable::HTEnum> e(table->keys());
        EXPECT_FALSE(e->hasMoreElements());
        EXPECT_EQ(e->nextElement(), nullptr);
    }
    TRelease<Integer> value(new Integer(0));
    table->put("one", value);
    TRelease<Hashtable::HTEnum> e(table->keys());
    table->clear();
    ASSERT_TRUE(e->hasMoreElements());
    auto* key = static_cast<String*>(e->nextElement());
    EXPECT_EQ(key->refCount(), 1);
    EXPECT_STREQ(key->c_str(), "one");
    EXPECT_FALSE(e->hasMoreElements());
    EXPECT_TRUE(e->typeof("enumeration"));
}

TEST(Hashtable, AnswersToItsName) {
    TRelease<Hashtable> table(new Hashtable);
    EXPECT_TRUE(table->typeof("HASHTABLE"));
    EXPECT_FALSE(table->typeof("Vector"));
}
