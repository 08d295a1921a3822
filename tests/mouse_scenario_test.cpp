// Whole runs of QVCARVE done with the mouse, as a terminal reports it:
// menu items clicked, the record and the fields dragged.
#include <algorithm>
#include <deque>

#include <gtest/gtest.h>

#include "common/runtime.h"
#include "prepare/qvcarve.h"
#include "tests/support/record_file_bytes.h"
#include "tests/support/test_platform.h"
#include "tests/support/test_runtime.h"

namespace {

using A = MouseEvent::Action;

// Scripted keys and mouse events; the screen is kept at each mouse event the
// program takes, so a test can see what lay under the mouse.
class MouseScript : public ScriptKeyboard {
public:
    MouseScript(VirtualClock* clock, const MemoryScreen& screen)
        : ScriptKeyboard(clock), clock_(clock), screen_(screen) {}
    Input nextInput() override {
        Input in = ScriptKeyboard::nextInput();
        if (in.isMouse) {
            shots.push_back({in.mouse, screen_});
            ++taken_;
        }
        return in;
    }
    KeyCode nextKey() override {
        ++taken_;
        return ScriptKeyboard::nextKey();
    }
    // After what was added so far, the person keeps still for so long: the
    // terminal reports nothing while the time passes.
    void hold(int hundredths) { holds_.push_back({taken_ + remaining(), hundredths}); }
    bool keyWaiting() override { return !holding() && ScriptKeyboard::keyWaiting(); }
    bool inputWaiting() override { return !holding() && ScriptKeyboard::inputWaiting(); }
    bool noKeyWillCome() const override { return !holding() && ScriptKeyboard::noKeyWillCome(); }
    bool waitForKey(int timeoutHundredths) override { return waitWhileHeld(timeoutHundredths, true); }
    bool waitForInput(int timeoutHundredths) override { return waitWhileHeld(timeoutHundredths, false); }
    void click(int col, int row) {
        addMouse({A::press, MouseEvent::Button::left, col, row, 0});
        addMouse({A::release, MouseEvent::Button::left, col, row, 0});
    }
    // A drag over the screen cells from one corner to the other, reported
    // on the way as a terminal does.
    void drag(int col1, int row1, int col2, int row2) {
        addMouse({A::press, MouseEvent::Button::left, col1, row1, 0});
        addMouse({A::drag, MouseEvent::Button::left, (col1 + col2) / 2, row1, 0});
        addMouse({A::drag, MouseEvent::Button::left, col2, row2, 0});
        addMouse({A::release, MouseEvent::Button::left, col2, row2, 0});
    }
    struct Shot {
        MouseEvent event;
        MemoryScreen screen;
    };
    std::vector<Shot> shots;

private:
    struct Hold {
        std::size_t after;  // inputs taken before it
        int left;
    };
    bool holding() const { return !holds_.empty() && holds_.front().after == taken_; }
    bool waitWhileHeld(int timeoutHundredths, bool keysOnly) {
        if (!holding())
            return keysOnly ? ScriptKeyboard::waitForKey(timeoutHundredths)
                            : ScriptKeyboard::waitForInput(timeoutHundredths);
        const int passed = std::clamp(timeoutHundredths, 1, holds_.front().left);
        clock_->advance(passed);
        if ((holds_.front().left -= passed) == 0) holds_.pop_front();
        return false;
    }

    VirtualClock* clock_;
    const MemoryScreen& screen_;
    std::size_t taken_ = 0;
    std::deque<Hold> holds_;
};

// What the screen showed from the cell of the n-th press the program took.
std::string underPress(const MouseScript& k, int n, int length) {
    for (const MouseScript::Shot& s : k.shots)
        if (s.event.action == A::press && n-- == 0) return screenText(s.screen, s.event.row, s.event.column, length);
    return "<no such press>";
}

// Row `row` of the screen at the n-th press the program took.
std::string rowAtPress(const MouseScript& k, int n, int row) {
    for (const MouseScript::Shot& s : k.shots)
        if (s.event.action == A::press && n-- == 0) return s.screen.rowText(row);
    return "<no such press>";
}

// Report line l, column c is shown on the screen at column 6 + c, row 6 + l.
constexpr int col(int c) { return 6 + c; }
constexpr int row(int l) { return 6 + l; }

TEST(MouseScenario, QvcarveWithTheMouseMarksARecordAndTwoFields) {
    TestPlatform tp;
    MouseScript k(&tp.clock, tp.screen);
    Platform platform{tp.screen, k, tp.clock, tp.files, tp.console};
    tp.writeFile("REPORT.TXT",
                 "ACME LTD        1,234.50\r\n"
                 "  NORTH\r\n"
                 "BOLT CO           750.00\r\n"
                 "  SOUTH\r\n");
    k.add(keys({"REPORT.TXT", Key::Enter}));
    k.click(19, 11);  // 1. Create new description file
    k.add(keys({Key::Enter, Key::Enter}));
    k.drag(col(1), row(1), col(24), row(2));
    k.add(keys({"NAME", Key::Enter}));
    k.drag(col(1), row(1), col(8), row(1));
    k.add(keys({"AMOUNT", Key::Enter}));
    k.drag(col(17), row(1), col(24), row(1));
    k.add(keys({Key::Esc}));
    k.click(20, 12);  // 2. Process the whole file automatically
    k.add(keys({Key::Enter}));

    Runtime rt(platform, {});
    EXPECT_EQ(runQvcarve(rt), 0);

    EXPECT_EQ(underPress(k, 0, 30), "1. Create new description file");
    EXPECT_EQ(underPress(k, 1, 8), "ACME LTD");
    EXPECT_EQ(underPress(k, 4, 39), "2. Process the whole file automatically");
    EXPECT_EQ(tp.readFile("REPORT.QVR"), recordFileBytes({{"NAME", 'C', 8}, {"AMOUNT", 'N', 8, 2, 5}},
                                                         {{"ACME LTD", "1,234.50"}, {"BOLT CO ", "  750.00"}}));
    EXPECT_EQ(k.remaining(), 0u);
}

// A terminal reports no motion while the mouse stays in its cell: a drag
// held beyond the window's right edge goes on scrolling the report until
// the button is released, so a field can reach column 254.
TEST(MouseScenario, ADragHeldAtTheEdgeKeepsScrolling) {
    TestPlatform tp;
    MouseScript k(&tp.clock, tp.screen);
    Platform platform{tp.screen, k, tp.clock, tp.files, tp.console};
    const std::string field = "X" + std::string(212, '-') + "Y";  // columns 41-254
    const std::string line = std::string(40, ' ') + field;
    tp.writeFile("REPORT.TXT", line + "\r\n" + line + "\r\n");
    k.add(keys({"REPORT.TXT", Key::Enter, '1', Key::Enter, Key::Enter}));
    k.add(keys({Key::Ins, Key::Down, Key::CtrlRight, Key::Enter}));  // the record: lines 1-2, columns 1-254
    k.add(keys({"WIDE", Key::Enter, Key::CtrlLeft}));
    k.addMouse({A::press, MouseEvent::Button::left, col(41), row(1), 0});
    k.addMouse({A::drag, MouseEvent::Button::left, col(60), row(1), 0});
    k.addMouse({A::drag, MouseEvent::Button::left, 80, row(1), 0});
    k.hold(1000);
    k.addMouse({A::release, MouseEvent::Button::left, 80, row(1), 0});
    k.add(keys({Key::Esc, '2', Key::Enter}));

    Runtime rt(platform, {});
    EXPECT_EQ(runQvcarve(rt), 0);

    EXPECT_EQ(tp.readFile("REPORT.QVR"), recordFileBytes({{"WIDE", 'C', 214}}, {{field}}));
    EXPECT_EQ(k.remaining(), 0u);
}

// On the screen of records found by their look: a click puts the cursor
// in a column of the record's look and a key sets it, so page headings no
// longer pass for records; a drag over a heading's value after F6 makes
// it a field of every record below.
TEST(MouseScenario, PatternScreenByTheMouse) {
    TestPlatform tp;
    MouseScript k(&tp.clock, tp.screen);
    Platform platform{tp.screen, k, tp.clock, tp.files, tp.console};
    tp.writeFile("STOCK.TXT",
                 "Depot  North        Sheet 1\r\n"
                 "A-1001 Hex bolt       1,250\r\n"
                 "A-1002 Washer            12\r\n"
                 "\fDepot  South        Sheet 2\r\n"
                 "B-2001 Hinge             40\r\n");
    k.add(keys({"STOCK.TXT", Key::Enter}));
    k.click(19, 11);  // 1. Create new description file
    k.add(keys({Key::Enter, Key::Enter}));
    k.drag(col(1), row(2), col(27), row(2));
    k.add(keys({"ITEM", Key::Enter}));
    k.drag(col(1), row(2), col(6), row(2));
    k.add(keys({"NAME", Key::Enter}));
    k.drag(col(8), row(2), col(20), row(2));
    k.add(keys({"QTY", Key::Enter}));
    k.drag(col(22), row(2), col(27), row(2));
    k.add(keys({Key::Esc}));
    k.click(20, 22);  // 7. Find records by their look
    k.click(col(2), row(2));
    k.add(keys({'-'}));
    k.click(col(1), row(3));
    k.add(keys({Key::F6}));
    k.drag(col(8), row(1), col(12), row(1));
    k.add(keys({"DEPOT", Key::Enter, Key::Enter, Key::Enter, Key::Enter}));

    Runtime rt(platform, {});
    EXPECT_EQ(runQvcarve(rt), 0);

    EXPECT_EQ(underPress(k, 5, 29), "7. Find records by their look");
    EXPECT_EQ(underPress(k, 6, 1), "-");
    EXPECT_NE(rowAtPress(k, 6, 4).find(" 5 records found,"), std::string::npos) << "the headings look like records";
    EXPECT_NE(rowAtPress(k, 7, 4).find(" 3 records found,"), std::string::npos);
    EXPECT_EQ(underPress(k, 8, 5), "North");
    EXPECT_EQ(tp.readFile("STOCK.QVR"),
              recordFileBytes({{"ITEM", 'C', 6}, {"NAME", 'C', 13}, {"QTY", 'N', 6, 0, 6}, {"DEPOT", 'C', 5}},
                              {{"A-1001", "Hex bolt     ", " 1,250", "North"},
                               {"A-1002", "Washer       ", "    12", "North"},
                               {"B-2001", "Hinge        ", "    40", "South"}}));
    const std::string layout = tp.readFile("STOCK.LAY");
    EXPECT_NE(layout.find("find starts \"@-     @                  #\"\r\n"), std::string::npos) << layout;
    EXPECT_NE(layout.find("heading DEPOT 8 12 starts \"Depot\"\r\n"), std::string::npos) << layout;
    EXPECT_EQ(k.remaining(), 0u);
}

}  // namespace
