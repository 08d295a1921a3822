/*
 * Drives the line editor with scripted keys and checks the returned key or index, the caller's
 * text, the beeps and the cells on the screen. The fixture wires a test platform and a script
 * keyboard into a Runtime; a test queues its keys first, then runs the editor, which reads them
 * back. The keyboard keeps a picture of the screen for each key read, so shots[0] is the field
 * before the first key acts and the last shot is the field just before the terminator. The screen
 * itself then shows the finished field.
 */
#include "common/line_editor.h"

#include <gtest/gtest.h>

#include "common/keyboard_clock.h"
#include "common/runtime.h"
#include "common/screen.h"
#include "tests/support/test_platform.h"

namespace {

constexpr int fieldCol = 10;
constexpr int fieldRow = 5;

class LineEditorTest : public ::testing::Test {
protected:
    LineEditorTest() { initScreen(rt); }

    // Ends on Enter or Esc only, so the scripted keys must include one of them unless the editor
    // returns without reading.
    KeyCode edit(ShortString& text, int width, int maxLength, const CharSet& allowed) {
        return editField(rt, fieldCol, fieldRow, allowed, width, maxLength, charSetOf("\r\x1b"), CharSet(), text,
                         Palette::FieldEdit, Palette::Value, Origin::Screen);
    }
    // The field's cells as the screen shows them, code page 437.
    static std::string field(const TextScreen& s, int width) {
        // Screen columns count from 1 and string positions from 0, hence the minus one.
        return s.rowBytes(fieldRow).substr(fieldCol - 1, static_cast<std::size_t>(width));
    }

    // The order of these members matters: the keyboard takes pointers into tp, the platform is
    // built from both, and rt from the platform, so each must exist before the next.
    TestPlatform tp;
    ScriptKeyboard keyboard{&tp.clock, &tp.screen};
    Platform platform{tp.screen, keyboard, tp.clock, tp.files, tp.console};
    Runtime rt{platform, {}};
    CharSet everything = CharSet().set();
};

struct EditCase {
    const char* what;
    ShortString initial;
    int width;
    int maxLength;
    std::vector<KeyCode> keys;  // Enter is added
    ShortString expected;
    int beeps = 0;
};

// GoogleTest calls this to print a failing case, which then shows as its description instead of
// raw bytes.
void PrintTo(const EditCase& c, std::ostream* os) { *os << c.what; }

class EditKeysTest : public LineEditorTest, public ::testing::WithParamInterface<EditCase> {};

TEST_P(EditKeysTest, GivesTheEditedText) {
    const EditCase& c = GetParam();
    keyboard.add(c.keys);
    keyboard.add(Key::Enter);
    ShortString text = c.initial;
    // The result proves that the edit ran up to the added Enter and that no earlier key ended it.
    EXPECT_EQ(edit(text, c.width, c.maxLength, everything), Key::Enter);
    EXPECT_EQ(text, c.expected);
    EXPECT_EQ(tp.screen.beeps, c.beeps);
}

// Positions trace as follows. In the fourteen-letter text, Tab goes from A to K, so X replaces K;
// End stands after N, and Shift+Tab from there lands on E. In a full text of three, End stands on
// C, and X then Y both land there, giving ABY, while three Rights go past C, where typing beeps.
// Beeps are compared in each case, so the silent ones are checked for silence too.
INSTANTIATE_TEST_SUITE_P(
    Keys, EditKeysTest,
    ::testing::Values(
        EditCase{"overwrite replaces", "ABC", 10, 10, {'X', 'Y'}, "XYC"},
        EditCase{"insert inserts", "ABC", 10, 10, {Key::Ins, 'X', 'Y'}, "XYABC"},
        EditCase{"Ins twice is overwrite again", "ABC", 10, 10, {Key::Ins, Key::Ins, 'X'}, "XBC"},
        EditCase{"overwrite appends after the end", "AB", 10, 10, {Key::End, 'C', 'D'}, "ABCD"},
        EditCase{"full text: End stands on the last character", "ABC", 3, 3, {Key::End, 'X', 'Y'}, "ABY"},
        EditCase{
            "full text: typing after the end beeps", "ABC", 3, 3, {Key::Right, Key::Right, Key::Right, 'X'}, "ABC", 1},
        EditCase{"full text, insert before the last position: nothing, no beep",
                 "ABC",
                 3,
                 3,
                 {Key::Ins, 'X', Key::Right, 'Y'},
                 "ABC",
                 0},
        EditCase{"full text, insert at the last position replaces it", "ABC", 3, 3, {Key::Ins, Key::End, 'X'}, "ABX"},
        EditCase{"insert into a text longer than the maximum beeps", "ABCDE", 3, 3, {Key::Ins, 'X'}, "ABCDE", 1},
        EditCase{"Home goes back to the start", "ABC", 10, 10, {Key::End, Key::Home, 'X'}, "XBC"},
        EditCase{"Left and Right",
                 "ABC",
                 10,
                 10,
                 {Key::Right, Key::Right, Key::Left, 'X', Key::Left, Key::Left, Key::Left, 'Y'},
                 "YXC"},
        EditCase{"Tab moves ten right", "ABCDEFGHIJKLMN", 20, 20, {Key::Tab, 'X'}, "ABCDEFGHIJXLMN"},
        EditCase{"Tab stops after the end", "ABC", 20, 20, {Key::Tab, 'X'}, "ABCX"},
        EditCase{
            "Shift+Tab moves ten left", "ABCDEFGHIJKLMN", 20, 20, {Key::End, Key::ShiftTab, 'X'}, "ABCDXFGHIJKLMN"},
        EditCase{"Ctrl+End deletes to the end", "ABCDEF", 10, 10, {Key::Right, Key::Right, Key::CtrlEnd}, "AB"},
        EditCase{"Ctrl+F10 brings back the text and overwrite mode",
                 "ABC",
                 10,
                 10,
                 {Key::Ins, 'X', 'Y', Key::Del, Key::CtrlEnd, Key::CtrlF10, 'Z'},
                 "ZBC"},
        EditCase{"Backspace deletes before the cursor", "ABC", 10, 10, {Key::End, Key::Backspace}, "AB"},
        EditCase{"Backspace at the start does nothing", "ABC", 10, 10, {Key::Backspace}, "ABC"},
        EditCase{"Del deletes under the cursor", "ABC", 10, 10, {Key::Right, Key::Del}, "AC"},
        EditCase{"Del after the end does nothing", "ABC", 10, 10, {Key::End, Key::Del}, "ABC"},
        EditCase{"other keys are ignored", "ABC", 10, 10, {Key::F5, Key::Up, Key::AltAlone, 'X'}, "XBC"},
        EditCase{"Ctrl+Enter is no character in a longer field", "AB", 10, 10, {Key::CtrlEnter}, "AB"}),
    [](const auto& info) {
        // GoogleTest accepts only letters, digits and underscores in a case name, and the names
        // must differ, so two descriptions may not become equal once their other characters are
        // replaced.
        std::string n;
        // The cast is needed because isalnum is undefined for negative values, which a plain char
        // can hold.
        for (char ch : std::string(info.param.what)) n += std::isalnum(static_cast<unsigned char>(ch)) ? ch : '_';
        return n;
    });

TEST_F(LineEditorTest, CharactersOutsideTheAllowedSetAreIgnored) {
    keyboard.addText("1a2");
    keyboard.add(Key::Enter);
    ShortString text;
    edit(text, 10, 10, charSetOf("0123456789"));
    EXPECT_EQ(text, "12");
    // A refused character is silent, unlike one typed where the text is full.
    EXPECT_EQ(tp.screen.beeps, 0);
}

TEST_F(LineEditorTest, EscKeepsTheCallersTextEnterStoresIt) {
    keyboard.add({'X', Key::Esc});
    ShortString text = "ABC";
    EXPECT_EQ(edit(text, 10, 10, everything), Key::Esc);
    EXPECT_EQ(text, "ABC");

    // The second run starts from the same string, so XBC also shows that the X typed before Esc
    // left nothing behind.
    keyboard.add({'X', Key::Enter});
    EXPECT_EQ(edit(text, 10, 10, everything), Key::Enter);
    EXPECT_EQ(text, "XBC");
}

TEST_F(LineEditorTest, ALongTextScrollsSoTheCursorStaysOnTheLastCell) {
    keyboard.add({Key::End, Key::Enter});
    ShortString text = "ABCDEFGHIJKLMNOP";
    edit(text, 5, 20, everything);
    ASSERT_EQ(keyboard.shots.size(), 2u);
    // Six cells are read from a field of five: the blank sixth shows that the long text does not
    // spill past the width.
    EXPECT_EQ(field(keyboard.shots[0], 6), "ABCDE ");
    EXPECT_EQ(keyboard.shots[0].cursorCol(), fieldCol);
    // After End the cursor stands behind P, the sixteenth letter, so the five cells show letters
    // 13 to 16 and one underscore for the free position.
    EXPECT_EQ(field(keyboard.shots[1], 5), "MNOP_");
    EXPECT_EQ(keyboard.shots[1].cursorCol(), fieldCol + 4);
    EXPECT_EQ(keyboard.shots[1].cursorRow(), fieldRow);
    // Finished: the start of the text in the final colour.
    EXPECT_EQ(field(tp.screen, 5), "ABCDE");
    EXPECT_EQ(tp.screen.cell(fieldCol, fieldRow).attr, colourOf(rt, Palette::Value));
}

TEST_F(LineEditorTest, DeletingInAScrolledFieldLeavesNoStaleCharacter) {
    // End scrolls the field to GHIJ and a free cell; two Lefts put the cursor on I, and Del
    // removes it. J moves up, and the cell it leaves must turn into an underscore.
    keyboard.add({Key::End, Key::Left, Key::Left, Key::Del, Key::Enter});
    ShortString text = "ABCDEFGHIJ";
    edit(text, 5, 20, everything);
    EXPECT_EQ(field(keyboard.shots.back(), 5), "GHJ__");
    EXPECT_EQ(text, "ABCDEFGHJ");
}

TEST_F(LineEditorTest, AWidthBeyondTheMaximumIsCutToIt) {
    // A marker in the fifth cell, just past the four that the field may use; it must survive both
    // the drawing and the editing.
    tp.screen.setCell(fieldCol + 4, fieldRow, Cell{'*', 0x07});
    keyboard.add(Key::Enter);
    ShortString text = "AB";
    // Width 10 with a maximum of 4 gives a field of four cells.
    edit(text, 10, 4, everything);
    std::string shown = field(keyboard.shots[0], 5);
    EXPECT_EQ(shown, "AB__*");
    EXPECT_EQ(keyboard.shots[0].cell(fieldCol, fieldRow).attr, colourOf(rt, Palette::FieldEdit));
    // The finished field: underscores in colour 4 where the text ends.
    EXPECT_EQ(tp.screen.cell(fieldCol + 2, fieldRow), (Cell{'_', colourOf(rt, Palette::WorkArea)}));
}

TEST_F(LineEditorTest, CtrlEnterInASingleCharacterFieldGivesLineFeed) {
    keyboard.add({Key::CtrlEnter, Key::Enter});
    ShortString text = ";";
    // The line feed has to be in the allowed set for Ctrl+Enter to enter it.
    CharSet allowed = charSetOf(";,\n");
    editField(rt, fieldCol, fieldRow, allowed, 1, 1, charSetOf("\r\x1b"), CharSet(), text, Palette::FieldEdit,
              Palette::Value, Origin::Screen);
    EXPECT_EQ(text, "\n");
    // The text holds a line feed while the cell shows byte 0x19, the down arrow of code page 437,
    // both during the edit and after it.
    EXPECT_EQ(keyboard.shots.back().cell(fieldCol, fieldRow).ch, 0x19);
    EXPECT_EQ(tp.screen.cell(fieldCol, fieldRow).ch, 0x19);
}

TEST_F(LineEditorTest, TypingOverTheDownArrowGivesTheTypedCharacter) {
    // The cell then shows the arrow but the text holds a line feed; the comma must replace that
    // one character, leaving neither behind.
    keyboard.add({Key::CtrlEnter, ',', Key::Enter});
    ShortString text = ";";
    editField(rt, fieldCol, fieldRow, charSetOf(";,\n"), 1, 1, charSetOf("\r"), CharSet(), text, Palette::FieldEdit,
              Palette::Value, Origin::Screen);
    EXPECT_EQ(text, ",");
}

// F2 is in neither set, so it must not end the edit; the key after it does. Enter's index 0 is in
// the accept set and stores XBC, while Esc with 1 and F3 with 10 are in the cancel set and leave
// ABC.
TEST_F(LineEditorTest, ByIndexStoresOnlyForAcceptIndexes) {
    const IndexSet accept = indexSetOf({0});
    const IndexSet cancel = indexSetOf({1, 10});
    struct {
        KeyCode key;
        int index;
        ShortString text;
    } cases[] = {{Key::Enter, 0, "XBC"}, {Key::Esc, 1, "ABC"}, {Key::F3, 10, "ABC"}};
    for (const auto& c : cases) {
        keyboard.add({'X', Key::F2, c.key});
        ShortString text = "ABC";
        EXPECT_EQ(editFieldByIndex(rt, 1, 1, everything, 10, 10, accept, cancel, text, Palette::FieldEdit,
                                   Palette::Value, Origin::Screen),
                  c.index);
        EXPECT_EQ(text, c.text);
    }
}

TEST_F(LineEditorTest, KeysInSets) {
    CharSet chars = charSetOf("\r");
    CharSet scans;
    // 59 is the scan code of F1, whose key code is therefore found in the scan set and not in the
    // character set.
    scans.set(59);
    EXPECT_TRUE(keyInSets(Key::Enter, chars, scans));
    EXPECT_TRUE(keyInSets(Key::F1, chars, scans));
    EXPECT_FALSE(keyInSets(Key::Esc, chars, scans));
    EXPECT_FALSE(keyInSets(-13, chars, scans));  // scan 13 is not character 13
    // A scan code too large for the set counts as absent, even when every bit of the set is on.
    EXPECT_FALSE(keyInSets(-300, chars, CharSet().set()));
}

// In batch mode the editor shows the field, waits and answers as if Enter had been pressed,
// without reading the keyboard: both queued keys are still there afterwards.
TEST_F(LineEditorTest, BatchModeWaitsOneSecondAndChangesNothing) {
    rt.batchMode = true;
    keyboard.add({'X', Key::Esc});
    ShortString text = "ABC";
    std::int32_t before = tp.clock.timeOfDay();
    EXPECT_EQ(edit(text, 10, 10, everything), Key::Enter);
    // The clock counts hundredths of a second, so one second is 100; the upper bound leaves ten
    // for the steps of the wait.
    EXPECT_GE(tp.clock.timeOfDay() - before, 100);
    EXPECT_LE(tp.clock.timeOfDay() - before, 110);
    EXPECT_EQ(text, "ABC");
    EXPECT_EQ(keyboard.remaining(), 2u);

    // The answer is Enter's index 0 even though only index 1 is in the accept set here. This call
    // draws at column 1, row 1, so the cells checked below still come from the first one.
    EXPECT_EQ(editFieldByIndex(rt, 1, 1, everything, 10, 10, indexSetOf({1}), IndexSet(), text, Palette::FieldEdit,
                               Palette::Value, Origin::Screen),
              0);
    EXPECT_EQ(text, "ABC");
    // The field stays shown as it was being edited.
    EXPECT_EQ(field(tp.screen, 4), "ABC_");
    EXPECT_EQ(tp.screen.cell(fieldCol, fieldRow).attr, colourOf(rt, Palette::FieldEdit));
}

// With both sets empty no key could end the edit, so the editor returns Enter at once and leaves
// the queued X unread.
TEST_F(LineEditorTest, NoTerminatorsOnlyShowsTheField) {
    keyboard.add('X');
    ShortString text = "ABC";
    EXPECT_EQ(editField(rt, fieldCol, fieldRow, everything, 10, 10, CharSet(), CharSet(), text, Palette::FieldEdit,
                        Palette::Value, Origin::Screen),
              Key::Enter);
    EXPECT_EQ(text, "ABC");
    EXPECT_EQ(keyboard.remaining(), 1u);
}

TEST_F(LineEditorTest, CursorShapeComesBack) {
    // A shape other than the two used while editing, so that restoring it can be told apart from
    // leaving either of them.
    setCursorShape(rt, 0);
    keyboard.add({Key::Ins, Key::Enter});
    ShortString text;
    edit(text, 5, 5, everything);
    EXPECT_EQ(keyboard.shots[0].cursorShape(), 1);
    // Shape 1 stands for overwriting and 2 for inserting; the second shot is taken after Ins has
    // acted.
    EXPECT_EQ(keyboard.shots[1].cursorShape(), 2);
    EXPECT_EQ(tp.screen.cursorShape(), 0);
}

}  // namespace
