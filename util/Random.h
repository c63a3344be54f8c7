// SPDX-License-Identifier: MIT
#pragma once

#include "lang/Object.h"

#include <atomic>
#include <cstdint>

namespace lang {
class IntArray;
}

namespace util {

// The ISAAC generator (32-bit words, 256-word state), seeded through the
// calling thread's C-library-style generator. New puzzles take their
// starting positions from getInt, and piece shapes are drawn from the
// C-library-style generator right after seed, so both sequences must stay
// exactly as they are.
//
// Threads: val and getInt may run on several threads at once (a batch is
// refilled once, under the generator's monitor); seed and init must not
// overlap any other call on the same generator.
class Random : public lang::Object {
public:
    // Seeded from the clock, which also reseeds the calling thread's
    // C-library-style generator.
    Random();
    ~Random() override;
    Random(const Random&) = delete;
    Random& operator=(const Random&) = delete;

    // Reseeds the calling thread's C-library-style generator with s, draws
    // r, discards r % 10000 draws and takes the next 256 as the seed words.
    // That thread's next draw continues the same sequence.
    void seed(long s);
    // The next result; each batch is handed out from its last word down.
    int val();
    // Uniform in 0 to n inclusive by rejection on the top bits of val();
    // 0 without drawing when n <= 0.
    int getInt(int n);
    void isaac();
    // Starts afresh from 256 seed words (fewer are padded with zeros).
    void init(lang::IntArray& seedWords);
    // The standard initialisation over the current seed words, which are
    // mixed in when useSeed is non-zero; ends with one pass, 256 results
    // ready.
    void init(unsigned char useSeed);

    bool typeof(const char* name) const override;

private:
    std::atomic<int32_t> m_randcnt{0};
    uint32_t* m_randrsl = nullptr;
    uint32_t* m_randmem = nullptr;
    uint32_t m_aa = 0;
    uint32_t m_bb = 0;
    uint32_t m_cc = 0;
};

} // namespace util
