// SPDX-License-Identifier: MIT
#include "util/Hashtable.h"

#include "lang/Lock.h"
#include "platform/Shims.h"

namespace util {

using lang::Lock;
using lang::Object;

// The array starts zeroed so the destructor can skip slots never filled. A negative n gives an
// empty array.
Hashtable::HTEnum::HTEnum(int n) : m_count(n), m_keys(new Object*[n > 0 ? n : 0]()) {}

// Releases the reference keys() took on each key, including keys already handed out. A caller
// keeping a key past the enumeration needs its own addRef.
Hashtable::HTEnum::~HTEnum() {
    for (int i = 0; i < m_count; ++i)
        if (m_keys[i])
            m_keys[i]->release();
    delete[] m_keys;
}

Object* Hashtable::HTEnum::nextElement() {
    if (m_index >= m_count)
        return nullptr;
    return m_keys[m_index++];
}

bool Hashtable::HTEnum::typeof(const char* name) const {
    return strcmpi(name, "HTEnum") == 0 || Enumeration::typeof(name);
}

// A new table has 100 buckets. clear keeps whatever count the table has reached.
Hashtable::Hashtable() : m_bucketCount(100), m_buckets(new HashItem*[100]()) {}

Hashtable::~Hashtable() {
    clear();
    delete[] m_buckets;
}

int Hashtable::bucketOf(const Object* key, int bucketCount) const {
    // The remainder keeps the sign of the hash, hence the absolute value.
    const int r = key->hashValue() % bucketCount;
    return r < 0 ? -r : r;
}

void Hashtable::put(Object* key, Object* value) {
    Lock lock(*this, Lock::NoRef);
    const int b = bucketOf(key, m_bucketCount);
    key->addRef();
    value->addRef();
    // Pushing to the chain's front is what lets the newest item shadow older equal keys in get and
    // remove.
    m_buckets[b] = new HashItem{key, value, m_buckets[b]};
    ++m_count;
    // Worked example with 100 buckets: the 51st item makes 100 < 102, so the table is rebuilt with
    // 204 buckets.
    if (m_bucketCount < 2 * m_count)
        rehash();
}

void Hashtable::put(const lang::String& key, Object* value) {
    auto* copy = new lang::String(key);
    put(copy, value);
    copy->release();
}

void Hashtable::put(const char* key, Object* value) {
    auto* copy = new lang::String(key);
    put(copy, value);
    copy->release();
}

// Called only from put, which already holds the monitor. Items are relinked rather than copied, so
// the key and value references carry over unchanged.
void Hashtable::rehash() {
    const int bucketCount = 4 * m_count;
    auto** buckets = new HashItem*[bucketCount]();
    for (int i = 0; i < m_bucketCount; ++i) {
        HashItem* item = m_buckets[i];
        while (item) {
            HashItem* next = item->next;
            const int b = bucketOf(item->key, bucketCount);
            item->next = buckets[b];
            buckets[b] = item;
            item = next;
        }
    }
    delete[] m_buckets;
    m_buckets = buckets;
    m_bucketCount = bucketCount;
}

// The probe picks the bucket by its own hashValue. A probe only finds a key if equal objects give
// equal hashes.
Object* Hashtable::get(const Object* probe) {
    Lock lock(*this, Lock::NoRef);
    for (HashItem* item = m_buckets[bucketOf(probe, m_bucketCount)]; item; item = item->next)
        if (probe->equals(*item->key))
            return item->value;
    return nullptr;
}

// put requires non-null values, so a null from get can only mean no matching key.
bool Hashtable::containsKey(const lang::String& probe) { return get(probe) != nullptr; }

Object* Hashtable::remove(const Object* probe) {
    Lock lock(*this, Lock::NoRef);
    // Walking a pointer to each link lets the chain head and inner items be unlinked the same way.
    HashItem** link = &m_buckets[bucketOf(probe, m_bucketCount)];
    for (; *link; link = &(*link)->next) {
        HashItem* item = *link;
        if (!probe->equals(*item->key))
            continue;
        *link = item->next;
        --m_count;
        Object* value = item->value;
        item->key->release();
        item->value->release();
        delete item;
        return value;
    }
    return nullptr;
}

void Hashtable::clear() {
    Lock lock(*this, Lock::NoRef);
    // Each bucket is emptied before its items are freed, and m_count is zeroed once every chain is
    // gone.
    for (int i = 0; i < m_bucketCount; ++i) {
        HashItem* item = m_buckets[i];
        m_buckets[i] = nullptr;
        while (item) {
            HashItem* next = item->next;
            item->key->release();
            item->value->release();
            delete item;
            item = next;
        }
    }
    m_count = 0;
}

Hashtable::HTEnum* Hashtable::keys() {
    Lock lock(*this, Lock::NoRef);
    // The snapshot is sized to m_count, which matches the items chained under the lock. Each key
    // gets a reference, so it stays valid after it leaves the table.
    auto* e = new HTEnum(m_count);
    int n = 0;
    for (int i = 0; i < m_bucketCount; ++i)
        for (HashItem* item = m_buckets[i]; item; item = item->next) {
            item->key->addRef();
            e->m_keys[n++] = item->key;
        }
    return e;
}

bool Hashtable::typeof(const char* name) const {
    return strcmpi(name, "Hashtable") == 0 || Object::typeof(name);
}

} // namespace util
