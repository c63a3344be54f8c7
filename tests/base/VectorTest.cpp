// SPDX-License-Identifier: MIT
#include "lang/Exception.h"
#include "lang/Integer.h"
#include "util/Vector.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <deque>
#include <functional>
#include <string>
#include <vector>

using lang::Integer;
using lang::Object;
using util::Vector;

namespace {

// Runs f and answers the message of the lang::Exception it throws ("" when
// it throws none).
template <class F> std::string thrownMessage(F f) {
    // The exception is caught by pointer and released here, so the message is copied into a
    // std::string first; the caller never sees the exception object.
    try {
        f();
    } catch (lang::Exception* e) {
        std::string message = e->message().c_str();
        e->release();
        return message;
    }
    return "";
}

// A pool of distinct elements whose reference counts the tests inspect.
class VectorTest : public ::testing::Test {
protected:
    // Each Integer starts with the pool's own reference, so an element no vector holds has a
    // reference count of 1, the baseline every refCount check below compares against.
    void SetUp() override {
        for (int i = 0; i < 40; ++i)
            m_items.push_back(new Integer(i));
    }
    void TearDown() override {
        for (Integer* item : m_items)
            item->release();
    }

    // The elements in order, as values.
    static std::vector<int> contents(Vector& v) {
        // A null slot shows as -1, which no pool element can be, since the pool holds the values 0
        // to 39.
        std::vector<int> out;
        for (int i = 0; i < v.size(); ++i) {
            Object* o = v.elementAt(i);
            out.push_back(o ? static_cast<Integer*>(o)->intValue() : -1);
        }
        return out;
    }

    std::vector<Integer*> m_items;
};

} // namespace

// The expected list follows new capacity = old + old / 2, at least one more: 1 -> 2, 4 -> 6, 9 ->
// 13 (9 / 2 = 4), 19 -> 28, and the 28 appends fill the last capacity exactly.
TEST_F(VectorTest, AppendsGrowByHalfFromZero) {
    auto* v = new Vector(0);
    std::vector<int> capacities;
    for (int i = 0; i < 28; ++i) {
        v->addElement(m_items[i]);
        // A capacity is recorded only when it differs from the last one seen.
        if (capacities.empty() || capacities.back() != v->capacity())
            capacities.push_back(v->capacity());
    }
    // Grown only when full, so each capacity appears once in the list.
    EXPECT_EQ(capacities, (std::vector<int>{1, 2, 3, 4, 6, 9, 13, 19, 28}));
    v->release();
}

TEST_F(VectorTest, RemovingTheFirstReusesFreeSlotsAtTheEnd) {
    auto* v = new Vector(0);
    for (int i = 0; i < 5; ++i)
        v->addElement(m_items[i]);
    // Five appends from zero pass through capacities 1, 2, 3, 4 and 6.
    ASSERT_EQ(v->capacity(), 6);
    // Removing index 0 leaves the first slot of the block empty while the other four stay where
    // they were.
    v->removeElementAt(0);
    v->addElement(m_items[5]);
    // The block's end is reached here: the elements move down, no growth.
    v->addElement(m_items[6]);
    EXPECT_EQ(v->capacity(), 6);
    EXPECT_EQ(contents(*v), (std::vector<int>{1, 2, 3, 4, 5, 6}));
    // All six slots are in use now, so this append grows the block to 6 + 6 / 2 = 9.
    v->addElement(m_items[7]);
    EXPECT_EQ(v->capacity(), 9);
    EXPECT_EQ(contents(*v), (std::vector<int>{1, 2, 3, 4, 5, 6, 7}));
    v->release();
}

// Every insertion and removal moves one side or the other of a block whose
// start wanders; a long mixed sequence checked against a plain model finds a
// wrong move at any position.
TEST_F(VectorTest, MixedEditsMatchAModelAndKeepOneReferencePerElement) {
    auto* v = new Vector(0);
    std::deque<int> model;
    // The fixed seed makes the sequence, and so any failing step, the same on every run.
    uint32_t state = 12345;
    auto next = [&state](int n) {
        state = state * 1664525u + 1013904223u;
        // The low bits of a linear congruential generator with a power-of-two modulus repeat with
        // short periods, so the value is taken from the higher bits.
        return static_cast<int>((state >> 8) % static_cast<uint32_t>(n));
    };
    for (int step = 0; step < 3000; ++step) {
        SCOPED_TRACE(step);
        const int item = next(40);
        const int size = static_cast<int>(model.size());
        // Above 30 elements a fifth choice is drawn, and both 3 and 4 fall to the default removal,
        // so removals rise from one in four to two in five and the size stays bounded.
        switch (next(size > 30 ? 5 : 4)) {
        case 0:
            v->addElement(m_items[item]);
            model.push_back(item);
            break;
        case 1: {
            // The index ranges up to size inclusive, so inserting at the end is covered as well.
            const int at = next(size + 1);
            v->insertElementAt(m_items[item], at);
            model.insert(model.begin() + at, item);
            break;
        }
        case 2:
            if (size) {
                const int at = next(size);
                v->setElementAt(m_items[item], at);
                model[at] = item;
            }
            break;
        default:
            if (size) {
                // One removal in four takes index 0, the case that shifts where the block starts.
                const int at = next(4) == 0 ? 0 : next(size);
                v->removeElementAt(at);
                model.erase(model.begin() + at);
            }
            break;
        }
        // Comparing after every step makes the first wrong step the one the trace reports.
        ASSERT_EQ(contents(*v), std::vector<int>(model.begin(), model.end()));
    }
    for (int i = 0; i < 40; ++i) {
        // Items are drawn with replacement, so an element can be held several times and each
        // occurrence adds one reference.
        const auto held = std::count(model.begin(), model.end(), i);
        EXPECT_EQ(m_items[i]->refCount(), 1 + held) << "item " << i;
    }
    v->release();
    // Releasing the vector drops every reference it held, leaving only the pool's.
    for (Integer* item : m_items)
        EXPECT_EQ(item->refCount(), 1);
}

TEST_F(VectorTest, BadIndexesThrowTheirMessages) {
    auto* v = new Vector(4);
    v->addElement(m_items[0]);
    v->addElement(m_items[1]);
    struct Case {
        const char* what;
        std::function<void()> call;
        const char* message;
    };
    // With two elements, index 2 is the count itself; insertElementAt rejects only count + 1,
    // because inserting at the count appends. Insertion reports "Index out of bounds", the other
    // calls "Index out of range".
    const Case cases[] = {
        {"elementAt(count)", [&] { v->elementAt(2); }, "Index out of range"},
        {"elementAt(-1)", [&] { v->elementAt(-1); }, "Index out of range"},
        {"removeElementAt(count)", [&] { v->removeElementAt(2); }, "Index out of range"},
        {"removeElementAt(-1)", [&] { v->removeElementAt(-1); }, "Index out of range"},
        {"setElementAt(-1)", [&] { v->setElementAt(m_items[2], -1); }, "Index out of range"},
        {"insertElementAt(count + 1)", [&] { v->insertElementAt(m_items[2], 3); },
         "Index out of bounds"},
        {"insertElementAt(-1)", [&] { v->insertElementAt(m_items[2], -1); }, "Index out of bounds"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(thrownMessage(c.call), c.message);
        // A failed call changes neither the size nor the reference count of the element it was
        // handed.
        EXPECT_EQ(v->size(), 2);
        EXPECT_EQ(m_items[2]->refCount(), 1);
    }
    auto* empty = new Vector(0);
    EXPECT_EQ(thrownMessage([&] { empty->firstElement(); }), "Index out of range");
    empty->release();
    v->release();
}

TEST_F(VectorTest, InsertAtCountAppends) {
    auto* v = new Vector(0);
    v->addElement(m_items[0]);
    v->insertElementAt(m_items[1], 1);
    EXPECT_EQ(contents(*v), (std::vector<int>{0, 1}));
    v->release();
}

TEST_F(VectorTest, SetSizeShrinksOrOnlyReserves) {
    auto* v = new Vector(0);
    for (int i = 0; i < 3; ++i)
        v->addElement(m_items[i]);
    // Growing the size only reserves room: the size stays 3, no nulls are added.
    v->setSize(10);
    EXPECT_EQ(v->size(), 3);
    EXPECT_GE(v->capacity(), 10);
    // Shrinking drops the trailing elements and releases their references.
    v->setSize(1);
    EXPECT_EQ(contents(*v), (std::vector<int>{0}));
    EXPECT_EQ(m_items[1]->refCount(), 1);
    EXPECT_EQ(m_items[2]->refCount(), 1);
    v->release();
}

TEST_F(VectorTest, SetBeyondTheEndFillsWithNulls) {
    auto* v = new Vector(0);
    // Setting index 4 in an empty vector pads indexes 0 to 3 with nulls, giving a size of 5.
    v->setElementAt(m_items[7], 4);
    EXPECT_EQ(v->size(), 5);
    EXPECT_EQ(contents(*v), (std::vector<int>{-1, -1, -1, -1, 7}));
    // Replacing an element releases the old one (7 back to 1) and retains the new one (8 up to 2).
    v->setElementAt(m_items[8], 4);
    EXPECT_EQ(m_items[7]->refCount(), 1);
    EXPECT_EQ(m_items[8]->refCount(), 2);
    v->release();
}

TEST_F(VectorTest, NullElementsCountButNeverMatch) {
    auto* v = new Vector(0);
    v->addElement(nullptr);
    v->addElement(m_items[3]);
    EXPECT_EQ(v->size(), 2);
    EXPECT_EQ(v->elementAt(0), nullptr);
    // A distinct Integer with the same value finds index 1, so matching goes by value, not by
    // identity.
    Integer probe(3);
    EXPECT_EQ(v->indexOf(probe), 1);
    // A null probe matches nothing, not even the null at index 0.
    EXPECT_EQ(v->indexOf(nullptr), -1);
    EXPECT_TRUE(v->contains(&probe));
    EXPECT_TRUE(v->removeElement(probe));
    // The only match is gone, so the second removal answers false.
    EXPECT_FALSE(v->removeElement(probe));
    EXPECT_EQ(v->size(), 1);
    EXPECT_EQ(m_items[3]->refCount(), 1);
    v->release();
}

TEST_F(VectorTest, RemoveAllReleasesAndStartsOver) {
    auto* v = new Vector(0);
    for (int i = 0; i < 5; ++i)
        v->addElement(m_items[i]);
    // The front removal comes before removeAllElements, so clearing is checked from a block that
    // no longer starts at slot 0.
    v->removeElementAt(0);
    v->removeAllElements();
    EXPECT_EQ(v->size(), 0);
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(m_items[i]->refCount(), 1);
    // After clearing, a new append lands at index 0.
    v->addElement(m_items[9]);
    EXPECT_EQ(contents(*v), (std::vector<int>{9}));
    v->release();
}

TEST(Vector, AnswersToItsName) {
    auto* v = new Vector(0);
    // The name matches in lower case, and the base name "Object" matches too.
    EXPECT_TRUE(v->typeof("vector"));
    EXPECT_TRUE(v->typeof("Object"));
    EXPECT_FALSE(v->typeof("Hashtable"));
    v->release();
}
