/*
 * Checks how scripted keys look to polls, waits and reads, and what happens once the script has
 * run out.
 */
#include "platform/testing/script_keyboard.h"

#include <stdexcept>

#include <gtest/gtest.h>

#include "platform/testing/virtual_clock.h"

namespace {

TEST(ScriptKeyboard, IdleWaitsMoveTheClockAndTheScriptEndsInEsc) {
    VirtualClock clock(DateTime{1988, 12, 19, 1, 0, 0, 0, 0});
    ScriptKeyboard keys(&clock);
    keys.add(Key::F1);
    keys.addText("a\xe9");
    EXPECT_TRUE(keys.waitForKey(100));
    EXPECT_EQ(clock.timeOfDay(), 0);  // a key was there: no time passed
    EXPECT_EQ(keys.nextKey(), Key::F1);
    EXPECT_EQ(keys.nextKey(), 'a');
    EXPECT_EQ(keys.nextKey(), 0xE9);
    EXPECT_FALSE(keys.keyWaiting());
    // Nothing is left in the script, so the wait fails and adds its full 250 hundredths to the
    // clock.
    EXPECT_FALSE(keys.waitForKey(250));
    EXPECT_EQ(clock.timeOfDay(), 250);
    EXPECT_EQ(keys.nextKey(), Key::Esc);
}

TEST(ScriptKeyboard, ThrowsWhenAProgramKeepsReadingPastTheScript) {
    ScriptKeyboard keys;
    // The first 300 reads give Esc and the 301st throws, long before the loop would end.
    EXPECT_THROW(for (int i = 0; i < 100000; ++i) keys.nextKey(), std::runtime_error);
}

TEST(ScriptKeyboard, PressedKeysWaitForAReadAndTypedAheadOnesAreSeenByThePoll) {
    VirtualClock clock(DateTime{1988, 12, 19, 1, 0, 0, 0, 0});
    MemoryScreen screen;
    ScriptKeyboard keys(&clock, &screen);
    keys.press({'a'});
    keys.pressDuringWork('b');
    // The pressed 'a' is at the front, so the poll says no although 'b' behind it is typed ahead.
    EXPECT_FALSE(keys.keyWaiting());
    EXPECT_FALSE(keys.noKeyWillCome());
    EXPECT_TRUE(keys.waitForKey(100));
    EXPECT_EQ(clock.timeOfDay(), 0);
    EXPECT_EQ(keys.nextKey(), 'a');
    EXPECT_TRUE(keys.keyWaiting());
    EXPECT_EQ(keys.nextKey(), 'b');
    EXPECT_TRUE(keys.noKeyWillCome());
    // One shot for each of the two reads; polls and waits take none.
    EXPECT_EQ(keys.shots.size(), 2u);
}

}  // namespace
