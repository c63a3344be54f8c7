// SPDX-License-Identifier: MIT
#include "lang/Class.h"
#include "lang/Integer.h"
#include "lang/TRelease.h"
#include "util/Hashtable.h"

#include <gtest/gtest.h>

#include <memory>

using lang::Class;

namespace {

class IntegerClass : public Class {
public:
    explicit IntegerClass(const char* name) : Class(name) {}
    lang::Object* newInstance() override { return new lang::Integer(0); }
};

} // namespace

// Class objects live as statics in the program; here they live in blocks.
TEST(Class, RegistryExistsExactlyWhileClassObjectsDo) {
    if (Class::s_hshClasses)
        GTEST_SKIP() << "static class objects are linked into this program";
    {
        IntegerClass first("First");
        ASSERT_NE(Class::s_hshClasses, nullptr);
        util::Hashtable* table = Class::s_hshClasses;
        EXPECT_EQ(table->get("First"), &first);
        EXPECT_EQ(first.refCount(), 2); // the registry holds one
        {
            IntegerClass second("Second");
            EXPECT_EQ(Class::s_hshClasses, table);
            EXPECT_EQ(table->size(), 2);
        }
        EXPECT_EQ(Class::s_hshClasses, table);
        EXPECT_EQ(table->size(), 1);
        EXPECT_EQ(table->get("Second"), nullptr);
    }
    EXPECT_EQ(Class::s_hshClasses, nullptr);
    {
        IntegerClass again("Again");
        ASSERT_NE(Class::s_hshClasses, nullptr);
        EXPECT_EQ(Class::s_hshClasses->size(), 1);
    }
    EXPECT_EQ(Class::s_hshClasses, nullptr);
}

TEST(Class, MakesInstancesAndAnswersToItsName) {
    IntegerClass cls("Integer");
    lang::TRelease<lang::Object> made(cls.newInstance());
    EXPECT_TRUE(made->typeof("Integer"));
    EXPECT_EQ(made->refCount(), 1);
    EXPECT_TRUE(cls.typeof("class"));
    EXPECT_TRUE(cls.typeof("Object"));
}

// A class object whose own reference has already run out (destroyed
// through release) must still leave the registry exactly once.
TEST(Class, DestroyedThroughReleaseLeavesTheRegistryOnce) {
    if (Class::s_hshClasses)
        GTEST_SKIP() << "static class objects are linked into this program";
    auto* cls = new IntegerClass("Heap");
    cls->release(); // the creator's reference; the registry's remains
    EXPECT_EQ(cls->refCount(), 1);
    cls->release(); // a holder that wrongly thought it owned the registry's
    EXPECT_EQ(Class::s_hshClasses, nullptr);
}
