// SPDX-License-Identifier: MIT
#include "util/Random.h"

#include "lang/IntArray.h"
#include "lang/Lock.h"
#include "lang/Rand.h"
#include "lang/System.h"
#include "platform/Shims.h"

#include <algorithm>
#include <bit>

namespace util {

namespace {

// Words in each of the state and result tables; the & 255 index masks in isaac depend on it being
// 256.
constexpr int kSize = 256;

// The mix of the standard initialisation; all right shifts are logical.
// clang-format off
void mix(uint32_t (&w)[8]) {
    // Each word is shifted into the next, then added into words further on, in a fixed order; any
    // change alters every seeded sequence.
    auto& [a, b, c, d, e, f, g, h] = w;
    a ^= b << 11; d += a; b += c;
    b ^= c >> 2;  e += b; c += d;
    c ^= d << 8;  f += c; d += e;
    d ^= e >> 16; g += d; e += f;
    e ^= f << 10; h += e; f += g;
    f ^= g >> 4;  a += f; g += h;
    g ^= h << 8;  b += g; h += a;
    h ^= a >> 9;  c += h; a += b;
}
// clang-format on

} // namespace

Random::Random() { seed(lang::System::currentTimeMillis()); }

Random::~Random() {
    delete[] m_randrsl;
    delete[] m_randmem;
}

void Random::seed(long s) {
    lang::IntArray words(kSize);
    m_aa = m_bb = m_cc = 0;
    lang::srand(static_cast<unsigned>(s));
    const int r = lang::rand();
    // Between 0 and 9999 draws are thrown away: for example r = 12345 skips 2345 draws before the
    // 256 seed words are taken.
    for (int i = r % 10000; i > 0; --i)
        lang::rand();
    for (int i = 0; i < kSize; ++i)
        words[i] = lang::rand();
    init(words);
}

void Random::init(lang::IntArray& seedWords) {
    delete[] m_randrsl;
    delete[] m_randmem;
    m_randrsl = new uint32_t[kSize]();
    m_randmem = new uint32_t[kSize]();
    // More than 256 words are cut to 256, and fewer leave the rest zero: 10 words fill slots 0 to
    // 9.
    const int n = std::clamp(seedWords.length, 0, kSize);
    for (int i = 0; i < n; ++i)
        m_randrsl[i] = static_cast<uint32_t>(seedWords[i]);
    init(static_cast<unsigned char>(1));
}

void Random::init(unsigned char useSeed) {
    // The accumulators start from zero as in the published initialisation,
    // so that the same seed words always give the same sequence.
    m_aa = m_bb = m_cc = 0;
    uint32_t w[8];
    std::fill(w, w + 8, 0x9E3779B9u); // the golden ratio
    for (int i = 0; i < 4; ++i)
        mix(w);
    for (int i = 0; i < kSize; i += 8) {
        if (useSeed)
            for (int j = 0; j < 8; ++j)
                w[j] += m_randrsl[i + j];
        mix(w);
        std::copy(w, w + 8, m_randmem + i);
    }
    // The second pass feeds the first pass's table back in, so that later seed words also reach
    // the earlier groups of eight.
    if (useSeed) {
        for (int i = 0; i < kSize; i += 8) {
            for (int j = 0; j < 8; ++j)
                w[j] += m_randmem[i + j];
            mix(w);
            std::copy(w, w + 8, m_randmem + i);
        }
    }
    // The first batch is made at once, so val has 256 results ready before its first refill.
    isaac();
    m_randcnt.store(kSize);
}

void Random::isaac() {
    uint32_t* const mem = m_randmem;
    // m_cc grows once per batch and is added to m_bb, so each batch starts from a different m_bb.
    ++m_cc;
    m_bb += m_cc;
    for (int i = 0; i < kSize; ++i) {
        const uint32_t x = mem[i];
        // The shift applied to m_aa cycles every four words (left 13, right 6, left 2, right 16),
        // and the word added next lies 128 slots away.
        switch (i & 3) {
        case 0: m_aa ^= m_aa << 13; break;
        case 1: m_aa ^= m_aa >> 6; break;
        case 2: m_aa ^= m_aa << 2; break;
        default: m_aa ^= m_aa >> 16; break;
        }
        m_aa += mem[(i + 128) & 255];
        const uint32_t y = mem[(x >> 2) & 255] + m_aa + m_bb;
        mem[i] = y;
        m_bb = mem[(y >> 10) & 255] + x;
        m_randrsl[i] = m_bb;
    }
}

int Random::val() {
    // fetch_sub returns the count before the decrement, so a count of 256 gives index 255, and the
    // 257th call sees -1 and takes the lock.
    int32_t n = m_randcnt.fetch_sub(1) - 1;
    if (n >= 0)
        return static_cast<int>(m_randrsl[n]);
    lang::Lock lock(*this, lang::Lock::NoRef);
    // Another thread may have refilled the batch while this one waited.
    n = m_randcnt.fetch_sub(1) - 1;
    if (n < 0) {
        isaac();
        n = kSize - 1;
        m_randcnt.store(n);
    }
    return static_cast<int>(m_randrsl[n]);
}

int Random::getInt(int n) {
    if (n <= 0)
        return 0;
    // For n = 10, bits is 4 and the top four bits of val give 0 to 15; 11 to 15 are drawn again,
    // and because n + 1 is over half of 2^bits, fewer than two draws are expected.
    const int bits = std::bit_width(static_cast<unsigned>(n));
    const uint32_t mask = (1u << bits) - 1u;
    for (;;) {
        const uint32_t r = (static_cast<uint32_t>(val()) >> (32 - bits)) & mask;
        if (r <= static_cast<uint32_t>(n))
            return static_cast<int>(r);
    }
}

bool Random::typeof(const char* name) const {
    return strcmpi(name, "Random") == 0 || Object::typeof(name);
}

} // namespace util
