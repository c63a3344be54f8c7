// SPDX-License-Identifier: MIT
#include "lang/String.h"

#include <gtest/gtest.h>

TEST(String, Placeholder) { EXPECT_EQ(lang::String("abc").length(), 3); }
