/*
 * Checks key reading, the timer, the live clock and the date texts without real waiting. Time
 * comes from a virtual clock that moves when a test or a wait advances it, so wait lengths and
 * shown seconds can be compared exactly. Tests that need their own clock or keyboard build a
 * second Platform and Runtime around them and still draw on the fixture's screen.
 */
#include "common/keyboard_clock.h"

#include "platform/end_of_input_keyboard.h"
#include "tests/support/test_runtime.h"

namespace {

using KeyboardClockTest = RuntimeTest;

// No key during the first few waits (each moves the clock on by its whole
// time-out), then one key.
class LateKeyboard : public Keyboard {
public:
    // The clock is held by reference and must be the one in the same Platform, or the reader would
    // not see its waits pass.
    LateKeyboard(VirtualClock& clock, int idleWaits, KeyCode key) : clock_(clock), idle_(idleWaits), key_(key) {}
    bool keyWaiting() override { return idle_ == 0 && !taken_; }
    bool waitForKey(int timeoutHundredths) override {
        // Keeps the lengths asked for, so a test can check how the reader split its waiting.
        waits.push_back(timeoutHundredths);
        clock_.advance(timeoutHundredths);
        // Counted down before the answer is worked out, so the wait that uses up the last idle
        // count already reports the key.
        if (idle_ > 0) --idle_;
        return keyWaiting();
    }
    KeyCode nextKey() override {
        taken_ = true;
        return key_;
    }
    void flush() override {}
    std::vector<int> waits;

private:
    VirtualClock& clock_;
    int idle_;
    KeyCode key_;
    bool taken_ = false;
};

TEST_F(KeyboardClockTest, KeyPressedTellsOfAWaitingKey) {
    tp.press({'a'});
    EXPECT_TRUE(keyPressed(rt));
    EXPECT_EQ(readKey(rt), 'a');
    EXPECT_FALSE(keyPressed(rt));
    tp.press({Key::Up});
    EXPECT_TRUE(keyPressed(rt));
    EXPECT_EQ(readKey(rt), Key::Up);
}

TEST_F(KeyboardClockTest, OnlyReadInputSeesTheMouse) {
    const MouseEvent click{MouseEvent::Action::press, MouseEvent::Button::left, 5, 6, 0};
    tp.keys.addMouse(click);
    EXPECT_FALSE(keyPressed(rt)) << "a mouse event is no key waiting";
    tp.keys.addMouse(click);
    tp.press({'a'});
    tp.keys.addMouse(click);
    tp.press({'b'});
    // The clicks queued before 'a' are dropped on the way to it; the one after it stays for
    // readInput.
    EXPECT_EQ(readKey(rt), 'a');
    EXPECT_EQ(readInput(rt), Input::ofMouse(click));
    EXPECT_EQ(readInput(rt), Input::ofKey('b'));
}

TEST_F(KeyboardClockTest, WaitingForAKeyKeepsTheClockGoingAndWaitsToTheNextSecond) {
    // The clock starts at 10:30:00.40, so the first wait is 60 and the later ones a full 100.
    VirtualClock clock(DateTime{1988, 12, 19, 1, 10, 30, 0, 40});
    LateKeyboard late(clock, 3, 'x');
    Platform platform{tp.screen, late, clock, tp.files, tp.console};
    Runtime run{platform, {}};
    initScreen(run);
    startClock(run);
    EXPECT_EQ(textAt(2, 72, 8), "10:30:00");

    EXPECT_EQ(readKey(run), 'x');
    EXPECT_EQ(late.waits, (std::vector<int>{60, 100, 100}));
    // The third wait ends at 10:30:03, but it brings the key and readKey returns without another
    // tick, so 02 is still shown.
    EXPECT_EQ(textAt(2, 72, 8), "10:30:02");
    EXPECT_EQ(attributesAt(2, 72, 1), "1F");
}

TEST_F(KeyboardClockTest, AtTheEndOfInputAReadGivesEsc) {
    EXPECT_EQ(readKey(rt), Key::Esc);  // the script is used up
    EndOfInputKeyboard noTerminal;
    Platform platform{tp.screen, noTerminal, tp.clock, tp.files, tp.console};
    Runtime run{platform, {}};
    EXPECT_EQ(readKey(run), Key::Esc);
    // Although a read returns Esc here, no key counts as waiting.
    EXPECT_FALSE(keyPressed(run));
}

TEST_F(KeyboardClockTest, ClockStopsWithItsExitHook) {
    initScreen(rt);
    startClock(rt);
    ASSERT_EQ(rt.exitHooks.hooks.size(), 1u);
    tp.clock.advance(100);
    tickClock(rt);
    EXPECT_EQ(textAt(2, 72, 8), "10:30:01");

    rt.exitHooks.hooks.back().run();
    EXPECT_TRUE(rt.exitHooks.hooks.empty());
    // A second passes again, yet the text stays at 01: the tick no longer draws once the hook has
    // stopped the clock.
    tp.clock.advance(100);
    tickClock(rt);
    EXPECT_EQ(textAt(2, 72, 8), "10:30:01");
}

TEST_F(KeyboardClockTest, ElapsedTimeAndWaitsCrossMidnight) {
    // One tenth of a second before midnight, which is 8639990 hundredths into the day.
    const DateTime beforeMidnight{1988, 12, 19, 1, 23, 59, 59, 90};
    {
        VirtualClock clock(beforeMidnight);
        Platform platform{tp.screen, tp.keys, clock, tp.files, tp.console};
        Runtime run{platform, {}};
        startTimer(run);
        clock.advance(20);
        EXPECT_EQ(elapsedHundredths(run), 20);
    }
    VirtualClock clock(beforeMidnight);
    Platform platform{tp.screen, tp.keys, clock, tp.files, tp.console};
    Runtime run{platform, {}};
    initScreen(run);
    startClock(run);
    // The pause sleeps 100 and then 50. The tick between them is at 00:00:00.90, and the end at
    // 00:00:01.40 returns before another tick, so the screen keeps 00:00:00.
    waitHundredths(run, 150);
    EXPECT_EQ(clock.timeOfDay(), 140);
    EXPECT_EQ(elapsedHundredths(run), 150);
    EXPECT_EQ(textAt(2, 72, 8), "00:00:00");
}

TEST_F(KeyboardClockTest, ShowDateWritesDayAndDate) {
    initScreen(rt);
    showDate(rt);
    // The text starts in column 2, so the blank before it and the two behind it belong to the
    // expected row.
    EXPECT_EQ(textAt(2, 1, 15), " Mon 12/19/88  ");
    EXPECT_EQ(attributesAt(2, 2, 1), "1F");
}

TEST(EditKeys, IndexInTheTable) {
    // The letter 65 and Home are not in the table and give 23, one past the last index.
    const std::pair<KeyCode, int> cases[] = {
        {Key::Enter, 0},     {Key::Esc, 1},  {Key::F3, 10}, {Key::CtrlEnd, 11},
        {Key::ShiftTab, 13}, {Key::Del, 22}, {65, 23},      {Key::Home, 23},
    };
    for (auto [key, index] : cases) EXPECT_EQ(editKeyIndex(key), index) << key;
}

TEST(DateTexts, TwoDigitsEach) {
    EXPECT_EQ(dateText(89, 3, 7), "03/07/89");
    EXPECT_EQ(dateText(1988, 12, 19), "12/19/88");
    EXPECT_EQ(dateText(2000, 1, 1), "01/01/00");

    // The year is stored as 11, counted from 1980, and the seconds below as 3, half their value.
    const std::uint32_t date = (11u << 9) | (2u << 5) | 3u;  // 1991-02-03
    const std::uint32_t time = (4u << 11) | (5u << 5) | 3u;  // 04:05:06
    EXPECT_EQ(fileDateText(date << 16 | time), "02/03/91");
    EXPECT_EQ(fileTimeText(date << 16 | time), "04:05:06");

    ShortString text = "  :  :  ";
    // Place 4 changes the middle pair and leaves the rest of the text as it was.
    twoDigits(7, text, 4);
    EXPECT_EQ(text, "  :07:  ");
}

}  // namespace
