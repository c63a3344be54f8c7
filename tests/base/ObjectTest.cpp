// SPDX-License-Identifier: MIT
#include "lang/ByteArray.h"
#include "lang/Exception.h"
#include "lang/IntArray.h"
#include "lang/Integer.h"
#include "lang/Lock.h"
#include "lang/StringArray.h"
#include "lang/TRelease.h"

#include <gtest/gtest.h>

namespace {

// Counts its destructions so tests can see exactly when release frees.
class Tracked : public lang::Object {
public:
    // The counter must outlive the object; each destruction adds exactly one, so a test reading 1
    // knows the object was freed once and only once.
    explicit Tracked(int* destroyed) : m_destroyed(destroyed) {}
    ~Tracked() override { ++*m_destroyed; }

private:
    int* m_destroyed;
};

} // namespace

// A new object starts at one reference; addRef then release goes 1 to 2 to 1 and frees nothing,
// and the second release reaches zero and runs the destructor.
TEST(Object, LastReleaseDestroys) {
    int destroyed = 0;
    auto* o = new Tracked(&destroyed);
    EXPECT_EQ(o->refCount(), 1);
    o->addRef();
    o->release();
    EXPECT_EQ(destroyed, 0);
    o->release();
    EXPECT_EQ(destroyed, 1);
}

TEST(Object, ScopedHolders) {
    int destroyed = 0;
    auto* o = new Tracked(&destroyed);
    {
        // By default a Lock both adds a reference and enters the monitor, so the count goes from 1
        // to 2 and the depth to 1, and the end of the scope undoes both.
        lang::Lock lock(*o);
        EXPECT_EQ(o->refCount(), 2);
        EXPECT_EQ(o->heldDepth(), 1);
    }
    {
        // The NoRef form enters the monitor without a reference, so the count stays at 1.
        lang::Lock lock(*o, lang::Lock::NoRef);
        EXPECT_EQ(o->refCount(), 1);
    }
    EXPECT_EQ(o->heldDepth(), 0);
    {
        // TRelease takes over the reference made by new without adding one, so the end of its
        // scope releases the last reference and destroys the object.
        lang::TRelease<Tracked> holder(o);
        EXPECT_EQ(holder->refCount(), 1);
    }
    EXPECT_EQ(destroyed, 1);

    lang::TRelease<Tracked> holder(nullptr);
    int second = 0;
    // Assigning a pointer takes it over; assigning nullptr afterwards releases it, which brings
    // its count to zero.
    holder = new Tracked(&second);
    holder = nullptr;
    EXPECT_EQ(second, 1);
}

TEST(Object, CopyIsAFreshObject) {
    lang::Integer a(5);
    a.addRef();
    // The copy starts at one reference even though the source stands at two, while the value is
    // copied; the extra reference on a is dropped afterwards so the stack object ends at its
    // initial count.
    lang::Integer b(a);
    EXPECT_EQ(b.refCount(), 1);
    EXPECT_EQ(b.intValue(), 5);
    a.release();
}

// typeof takes a bare class name in any case and matches the class or any of its bases, so
// StringArray accepts "objectarray"; a qualified name such as "lang::Object" is not accepted.
TEST(Object, TypeofAcceptsBareNamesOfClassAndBases) {
    lang::Object object;
    lang::Integer integer(1);
    lang::String string("s");
    lang::Exception exception("e");
    lang::StringArray strings;
    struct Case {
        const lang::Object& object;
        const char* name;
        bool accepted;
    } cases[] = {
        {object, "object", true},        {object, "OBJECT", true},
        {object, "Integer", false},      {integer, "integer", true},
        {integer, "Object", true},       {integer, "String", false},
        {string, "String", true},        {exception, "exception", true},
        {strings, "objectarray", true},  {strings, "StringArray", true},
        {strings, "IntArray", false},    {object, "lang::Object", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.object.typeof(c.name), c.accepted);
    }
}

TEST(Object, EqualityAndHashes) {
    // A plain Object equals only itself, hashes to 0 and prints its dotted class name, whereas
    // Integer compares by value and hashes to its value, 5 for five.
    lang::Object a, b;
    EXPECT_TRUE(a.equals(a));
    EXPECT_FALSE(a.equals(b));
    EXPECT_EQ(a.hashValue(), 0);
    EXPECT_STREQ(a.toString().c_str(), "lang.Object");

    lang::Integer five(5), alsoFive(5), six(6);
    EXPECT_TRUE(five.equals(alsoFive));
    EXPECT_FALSE(five.equals(six));
    EXPECT_FALSE(five.equals(a));
    EXPECT_EQ(five.hashValue(), 5);
}

TEST(Exception, IsThrownAsAPointerAndCarriesItsMessage) {
    try {
        // Exceptions are thrown as heap pointers and caught as Object*, so whoever catches one has
        // to release it.
        throw new lang::Exception("Index out of range");
    } catch (lang::Object* caught) {
        EXPECT_TRUE(caught->typeof("Exception"));
        EXPECT_STREQ(caught->toString().c_str(), "Index out of range");
        caught->release();
    }
}

// setSize keeps the common prefix and zero-fills any growth: {7,0,9} grown to 5 gives {7,0,9,0,0},
// and shrunk to 2 gives {7,0}.
TEST(Arrays, SetSizeKeepsPrefixAndZeroFills) {
    lang::IntArray ints(3);
    EXPECT_EQ(ints.length, 3);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(ints[i], 0);
    ints[0] = 7;
    ints[2] = 9;
    ints.setSize(5);
    EXPECT_EQ(ints.length, 5);
    EXPECT_EQ(ints[0], 7);
    EXPECT_EQ(ints[2], 9);
    EXPECT_EQ(ints[4], 0);
    ints.setSize(2);
    EXPECT_EQ(ints.length, 2);
    EXPECT_EQ(ints[0], 7);
    ints.setSize(0);
    EXPECT_EQ(ints.length, 0);

    lang::ByteArray bytes(2);
    bytes[1] = 0xFF;
    bytes.setSize(3);
    const unsigned char* raw = bytes;
    EXPECT_EQ(raw[1], 0xFF);
    EXPECT_EQ(raw[2], 0);
    // An empty ByteArray converts to a null pointer, not to an empty buffer.
    EXPECT_EQ(static_cast<unsigned char*>(lang::ByteArray()), nullptr);
}

// An ObjectArray holds bare pointers and takes no references: assignment replaces five slots with
// a copy of three, and once both arrays are gone the stack Integers still report a single
// reference.
TEST(Arrays, ObjectArraysDoNotOwnTheirElements) {
    lang::Integer a(1), b(2), c(3);
    {
        lang::ObjectArray three(3);
        three[0] = &a;
        three[1] = &b;
        three[2] = &c;
        lang::ObjectArray five(5);
        five = three;
        EXPECT_EQ(five.length, 3);
        EXPECT_EQ(five[2], &c);
        five.setSize(1);
        EXPECT_EQ(five[0], &a);
    }
    EXPECT_EQ(a.refCount(), 1);
    EXPECT_EQ(c.refCount(), 1);
}
