/*
 * Tests the one-key questions against a scripted keyboard, a screen in memory and a virtual clock,
 * so that waiting takes no real time. The clock and the keyboard keep pictures of the screen,
 * which show what a question looked like before its window closed. Batch tests call startBatch
 * first and then compare the log; the interactive ones leave batch mode off.
 */
#include "common/prompts.h"

#include <gtest/gtest.h>

#include "common/batch_log.h"
#include "common/runtime.h"
#include "common/screen.h"
#include "tests/support/test_platform.h"

namespace {

// Keeps a copy of the screen and the time of day whenever the program
// sleeps, so what a batch question shows before it closes can be checked.
class WatchingClock : public VirtualClock {
public:
    explicit WatchingClock(const MemoryScreen& screen) : screen_(screen) {}
    // The picture and the time are taken before the base class moves the clock, so they show the
    // moment the sleep began.
    void sleepHundredths(int n) override {
        shots.push_back(screen_);
        sleptAt.push_back(timeOfDay());
        VirtualClock::sleepHundredths(n);
    }
    std::vector<MemoryScreen> shots;
    std::vector<std::int32_t> sleptAt;

private:
    const MemoryScreen& screen_;
};

const ShortString question = "Overwrite existing file X.QVR (Y/N) ? ";

// The members depend on their order: the clock needs the screen, the keyboard needs both, the
// platform joins them and the runtime is built on the platform. The base class runtime of other
// tests is not used, because the clock has to be this one.
class PromptsTest : public ::testing::Test {
protected:
    PromptsTest() { initScreen(rt); }

    // Sets batch mode and opens the log directly, without going through a program start.
    void startBatch() {
        rt.batchMode = true;
        rt.batchLog.open(rt.platform.files);
    }
    std::string log() const { return tp.readFile("QVRBATCH.MSG"); }

    TestPlatform tp;
    WatchingClock clock{tp.screen};
    ScriptKeyboard keys{&clock, &tp.screen};
    Platform platform{tp.screen, keys, clock, tp.files, tp.console};
    Runtime rt{platform, {}};
    CharSet yesNo = charSetOf("YN");
};

TEST_F(PromptsTest, BatchQuestionTakesItsDefaultAfterTheTimeOut) {
    startBatch();
    std::int32_t start = clock.timeOfDay();
    EXPECT_EQ(ask(rt, 22, question, yesNo, 5, 'N'), 'N');

    ASSERT_EQ(clock.sleptAt.size(), 1u);
    // Five seconds are 500 hundredths; the upper bound leaves 25 more for the steps in which the
    // wait is made.
    EXPECT_GT(clock.sleptAt[0] - start, 500);
    EXPECT_LE(clock.sleptAt[0] - start, 525);
    EXPECT_GE(clock.timeOfDay() - clock.sleptAt[0], 100);
    // The answer is shown for that last second.
    const MemoryScreen& shown = clock.shots[0];
    // The message starts in column 3, which is index 2 of the row.
    EXPECT_EQ(shown.rowBytes(22).substr(2, question.size() + 1), question + "N");
    EXPECT_EQ(shown.cell(static_cast<int>(question.size()) + 3, 22).attr, colourOf(rt, Palette::Value));
    EXPECT_EQ(log(), question + "N\r\n");
}

TEST_F(PromptsTest, BatchKeyTypedInTimeCounts) {
    startBatch();
    // 'x' is not in the set, so it costs one beep and the question goes on to 'Y'.
    keys.add({'x', 'Y'});
    EXPECT_EQ(ask(rt, 22, question, yesNo, 5, 'N'), 'Y');
    EXPECT_EQ(tp.screen.beeps, 1);
    EXPECT_EQ(log(), question + "Y\r\n");
}

// Neither the time-out nor the last second of showing the answer moves the clock, yet a key
// already waiting is still taken and every question is logged.
TEST_F(PromptsTest, WithNobodyWatchingABatchQuestionTakesNoTime) {
    platform.nobodyWatches = true;
    startBatch();
    const std::int32_t start = clock.timeOfDay();
    EXPECT_EQ(ask(rt, 22, question, yesNo, 5, 'N'), 'N');
    keys.add('Y');
    EXPECT_EQ(ask(rt, 22, question, yesNo, 5, 'N'), 'Y');
    pressAnyKey(rt, "Done", ",");
    EXPECT_EQ(clock.timeOfDay(), start);
    EXPECT_TRUE(clock.sleptAt.empty());
    EXPECT_EQ(log(), question + "N\r\n" + question + "Y\r\nDone, press any key\r\n");
}

TEST_F(PromptsTest, ControlCharactersOfAQuestionStayOnItsLine) {
    startBatch();
    ask(rt, 22, "Field A\r\nB\x1A ? ", yesNo, 1, 'N');
    // Each control character becomes one blank, so "\r\n" leaves two and the log entry stays a
    // single line.
    EXPECT_EQ(log(), "Field A  B  ? N\r\n");
}

TEST_F(PromptsTest, InteractiveAnswers) {
    struct {
        const char* what;
        CharSet answers;
        std::vector<KeyCode> keys;
        KeyCode result;
        int beeps;
    } cases[] = {
        {"a key outside the set beeps", yesNo, {'x', Key::F1, 'N'}, 'N', 2},
        {"empty set: any key gives the default", CharSet(), {'x'}, Key::Esc, 0},
        {"full set: any key gives the default", CharSet().set(), {Key::F1}, Key::Esc, 0},
    };
    // The keyboard is shared by the cases, so each must use up its keys; the check on remaining
    // keys would show any left for the next.
    for (const auto& c : cases) {
        tp.screen.beeps = 0;
        keys.add(c.keys);
        EXPECT_EQ(ask(rt, 22, question, c.answers, 1, Key::Esc), c.result) << c.what;
        EXPECT_EQ(tp.screen.beeps, c.beeps) << c.what;
        EXPECT_EQ(keys.remaining(), 0u) << c.what;
    }
}

TEST_F(PromptsTest, QuestionUsesItsRowAndGivesItBack) {
    // Fills the row with a pattern, so that anything not restored shows up.
    writeAt(rt, 1, 22, ShortString(80, '#'), Palette::MenuText, Origin::Screen);
    const std::string before = tp.screen.rowBytes(22);
    const std::string attributesBefore = tp.screen.rowAttributes(22);
    setCursorShape(rt, 0);
    keys.add('Y');
    ask(rt, 22, "Go on (Y/N) ? ", yesNo, 1, 'N');

    ASSERT_EQ(keys.shots.size(), 1u);
    const MemoryScreen& asking = keys.shots[0];
    // The 14 characters of the message take columns 3 to 16 and the cursor waits in 17. Blanks run
    // from there to 79, which makes 63, and the outer columns keep their '#'.
    EXPECT_EQ(asking.rowBytes(22), "# Go on (Y/N) ? " + std::string(63, ' ') + "#");
    EXPECT_EQ(asking.cell(2, 22).attr, colourOf(rt, Palette::WorkArea));
    EXPECT_EQ(asking.cell(3, 22).attr, colourOf(rt, Palette::Label));
    EXPECT_EQ(asking.cell(79, 22).attr, colourOf(rt, Palette::WorkArea));
    EXPECT_EQ(asking.cursorCol(), 17);
    EXPECT_EQ(asking.cursorRow(), 22);
    EXPECT_EQ(asking.cursorShape(), 1);

    EXPECT_EQ(tp.screen.rowBytes(22), before);
    EXPECT_EQ(tp.screen.rowAttributes(22), attributesBefore);
    EXPECT_EQ(tp.screen.cursorShape(), 0);
}

TEST_F(PromptsTest, PressAnyKeyAddsItsTextOnlyToShortMessages) {
    startBatch();
    // The limit is 64 with the comma counted: 62 + 1 is below it, 63 + 1 is not.
    const std::string m62(62, 'a'), m63(63, 'b'), m70(70, 'c');
    pressAnyKey(rt, m62, ",");
    pressAnyKey(rt, m63, ",");
    pressAnyKey(rt, m70, ",");
    pressAnyKey(rt, "File X.QVR not found", ",");
    EXPECT_EQ(log(),
              m62 + ", press any key\r\n" + m63 + "\r\n" + m70 + "\r\n" + "File X.QVR not found, press any key\r\n");
}

TEST_F(PromptsTest, PressAnyKeyWaitsForOneKeyInteractively) {
    keys.add({Key::F10, 'x'});
    std::int32_t start = clock.timeOfDay();
    pressAnyKey(rt, "Done", ",");
    // F10 ends the wait and 'x' stays for whoever reads next.
    EXPECT_EQ(keys.remaining(), 1u);
    // The pause after the answer belongs to batch mode only.
    EXPECT_EQ(clock.timeOfDay(), start);
    EXPECT_EQ(keys.shots[0].rowBytes(22).substr(2, 20), "Done, press any key ");
}

TEST_F(PromptsTest, BeepSoundsWithoutWriting) {
    const std::string before = tp.screen.rowBytes(1);
    beep(rt);
    EXPECT_EQ(tp.screen.beeps, 1);
    EXPECT_EQ(tp.screen.rowBytes(1), before);
}

}  // namespace
