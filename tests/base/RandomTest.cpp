// SPDX-License-Identifier: MIT
#include "lang/IntArray.h"
#include "lang/Math.h"
#include "lang/Rand.h"
#include "platform/Clock.h"
#include "util/Random.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <thread>
#include <vector>

namespace {

// Runs f on a thread of its own, whose generator state is fresh.
template <class F> void onFreshThread(F f) { std::thread(f).join(); }

std::vector<int> draws(int n) {
    std::vector<int> out;
    for (int i = 0; i < n; ++i)
        out.push_back(lang::rand());
    return out;
}

std::vector<int> vals(util::Random& r, int n) {
    std::vector<int> out;
    for (int i = 0; i < n; ++i)
        out.push_back(r.val());
    return out;
}

} // namespace

// Expected values: the linear congruential step x * 1103515245 + 12345,
// answering bits 16 to 30, stepped from state 1 and from state 0.
TEST(Rand, EachThreadStartsAtOneAndSrandRestarts) {
    onFreshThread([] {
        EXPECT_EQ(draws(2), (std::vector<int>{16838, 5758}));
        lang::srand(1);
        EXPECT_EQ(draws(2), (std::vector<int>{16838, 5758}));
        lang::srand(0);
        EXPECT_EQ(draws(2), (std::vector<int>{0, 21468}));
    });
}

TEST(Rand, ThreadsDoNotShareState) {
    onFreshThread([] {
        lang::srand(0);
        lang::rand();
        onFreshThread([] { EXPECT_EQ(lang::rand(), 16838); });
        EXPECT_EQ(lang::rand(), 21468);
    });
}

// The piece shapes of a puzzle are drawn right after seeding, so the draw
// that follows seed(31) is pinned (worked out with an independent model of
// both generators).
TEST(Random, SeedLeavesTheThreadsSequenceWhereShapesContinueIt) {
    onFreshThread([] {
        util::Random r;
        r.seed(31);
        EXPECT_EQ(lang::rand(), 17742);
        const std::vector<int> first = vals(r, 300);
        r.seed(31);
        EXPECT_EQ(lang::rand(), 17742);
        EXPECT_EQ(vals(r, 300), first);
        EXPECT_EQ(first[0], -1050373443);
        EXPECT_EQ(first[1], -1965319278);
    });
}

TEST(Random, DefaultConstructorSeedsFromTheClock) {
    const platform::ClockSource previous = platform::setClockSource([] { return int32_t{31}; });
    onFreshThread([] {
        util::Random clocked;
        EXPECT_EQ(lang::rand(), 17742);
        util::Random seeded;
        seeded.seed(31);
        EXPECT_EQ(vals(clocked, 10), vals(seeded, 10));
    });
    platform::setClockSource(previous);
}

// ISAAC's published test vector (randvect.txt of the reference rand.c):
// 256 zero seed words, then the first words of the pass after the one that
// initialisation makes. val() hands each batch out from its last word down,
// so the vector's word j is the (512 - j)th value.
TEST(Random, MatchesThePublishedIsaacVector) {
    const uint32_t published[] = {0xf650e4c8, 0xe448e96d, 0x98db2fb4, 0xf5fad54f,
                                  0x433f1afb, 0xedec154a, 0xd8370487, 0x46ca4f9a};
    util::Random r;
    lang::IntArray zeros(256);
    r.init(zeros);
    const std::vector<int> out = vals(r, 512);
    for (int j = 0; j < 8; ++j) {
        SCOPED_TRACE(j);
        EXPECT_EQ(static_cast<uint32_t>(out[511 - j]), published[j]);
    }
    // The first pass, made by the initialisation itself, ends the same way
    // in both implementations.
    EXPECT_EQ(static_cast<uint32_t>(out[255]), 0xe76dd339u);
}

// Reference values from an independent model of the generator after
// seed(31): each getInt keeps the top bits of one result and draws again
// when they exceed n, never taking a remainder.
TEST(Random, GetIntRejectsOnTheTopBits) {
    onFreshThread([] {
        util::Random r;
        r.seed(31);
        EXPECT_EQ(r.getInt(0), 0);
        EXPECT_EQ(r.getInt(-5), 0);
        struct Case {
            int n;
            std::vector<int> expected;
        };
        const Case cases[] = {
            {5, {4, 1, 0, 2, 5, 3, 5, 3, 5, 0}},
            {1, {1, 0, 0, 0, 1, 0, 0, 1, 0, 0}},
            {100, {83, 40, 93, 5, 34, 64}},
            {INT_MAX, {1565151596, 1232637683, 837980871}},
        };
        for (const Case& c : cases) {
            SCOPED_TRACE(c.n);
            std::vector<int> got;
            for (size_t i = 0; i < c.expected.size(); ++i)
                got.push_back(r.getInt(c.n));
            EXPECT_EQ(got, c.expected);
        }
        // 29 calls took 41 results: the rejections drew again.
        util::Random twin;
        twin.seed(31);
        vals(twin, 41);
        EXPECT_EQ(r.val(), twin.val());
    });
}

TEST(Random, AnswersToItsName) {
    util::Random r;
    EXPECT_TRUE(r.typeof("random"));
    EXPECT_FALSE(r.typeof("Vector"));
}

TEST(Math, RandomStaysBelowOne) {
    onFreshThread([] {
        lang::Math::random(); // the first call in the process may reseed
        EXPECT_TRUE(lang::Math::s_bInitRand.load());
        lang::srand(0);
        EXPECT_EQ(lang::Math::random(), 0.0);
        // This state steps to one whose draw is 32767, the largest.
        lang::srand(2433918595u);
        EXPECT_EQ(lang::Math::random(), 32767 / 32768.0);
    });
}

TEST(Math, AbsAndPi) {
    EXPECT_EQ(lang::Math::abs(-3), 3);
    EXPECT_EQ(lang::Math::abs(3), 3);
    EXPECT_EQ(lang::Math::abs(INT_MIN), INT_MIN);
    EXPECT_EQ(lang::Math::PI, 3.141592653589793);
}
