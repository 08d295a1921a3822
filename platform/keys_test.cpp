/*
 * Checks that letters of either case give negated scan codes, other characters 0.
 */
#include <gtest/gtest.h>

#include "platform/keys.h"

namespace {

TEST(Keys, AltLetters) {
    EXPECT_EQ(Key::altLetter('A'), -30);
    EXPECT_EQ(Key::altLetter('x'), -45);
    EXPECT_EQ(Key::altLetter('Z'), -44);
    EXPECT_EQ(Key::altLetter('1'), 0);
}

}  // namespace
