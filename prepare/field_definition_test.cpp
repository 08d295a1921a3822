/*
 * Checks the marking of records and fields by playing key sequences against a screen held in
 * memory. The fixture opens a two-line report and marks columns 1 to 20 of its first line as the
 * record, so its tests start at the field step. A test queues all the keys the dialog will read,
 * ending with the Esc that stops it, and only then calls defineFields; the layout, the stored
 * screens and the keys left over show the outcome.
 */
#include "prepare/field_definition.h"

#include <gtest/gtest.h>

#include "common/runtime.h"
#include "common/screen.h"
#include "prepare/description_file.h"
#include "prepare/report_window.h"
#include "tests/support/test_platform.h"
#include "tests/support/test_runtime.h"

namespace {

std::vector<KeyCode> repeat(KeyCode k, int n) { return std::vector<KeyCode>(static_cast<std::size_t>(n), k); }

// Marks columns first..last of line 1 (Home puts the cursor on line 1, column 1).
std::vector<KeyCode> markColumns(int first, int last) {
    // Columns 3 to 7 become Home, two Rights, Ins, four Rights and Enter. A last below first would
    // make the count negative and the size cast in repeat huge.
    std::vector<KeyCode> k = {Key::Home};
    for (KeyCode c : repeat(Key::Right, first - 1)) k.push_back(c);
    k.push_back(Key::Ins);
    for (KeyCode c : repeat(Key::Right, last - first)) k.push_back(c);
    k.push_back(Key::Enter);
    return k;
}

class FieldDefinitionTest : public ::testing::Test {
protected:
    FieldDefinitionTest() {
        tp.writeFile("R.TXT", "ABCDEFGHIJKLMNOPQRSTUVWXYZ\r\nsecond line\r\n");
        initScreen(rt);
        rt.programName = "QVCARVE";
        rt.bufferedInput.openInput("R.TXT", false);
        window.reset();
        // The record: line 1, columns 1-20.
        press(markColumns(1, 20));
        // EXPECT, since the ASSERT macros cannot be used in a constructor.
        EXPECT_TRUE(defineRecord(rt, window, layout, "R.TXT"));
    }
    void press(const std::vector<KeyCode>& ks) { keyboard.add(ks); }
    std::string attributesAt(int row, int col, int length) const {
        return screenAttributes(tp.screen, row, col, length);
    }
    std::string fieldNames() const {
        std::string names;
        for (const DescriptionRecord& f : layout.fields) names += "[" + f.name + "]";
        return names;
    }

    // The order matters: members are built from top to bottom, and keyboard, platform, rt, reader
    // and window each take something declared above them.
    TestPlatform tp;
    ScriptKeyboard keyboard{&tp.clock, &tp.screen};
    Platform platform{tp.screen, keyboard, tp.clock, tp.files, tp.console};
    Runtime rt{platform, {}};
    ReportReader reader{rt};
    ReportWindow window{rt, reader};
    RecordLayout layout;
};

TEST_F(FieldDefinitionTest, RecordStepFillsTheHeader) {
    EXPECT_EQ(layout.header.name, "Q&Vescrip.");
    EXPECT_EQ(layout.header.firstLine, 1);
    EXPECT_EQ(layout.header.lastLine, 1);
    EXPECT_EQ(layout.header.firstColumn, 1);
    EXPECT_EQ(layout.header.lastColumn, 20);
    EXPECT_TRUE(layout.fields.empty());
}

TEST_F(FieldDefinitionTest, EscAtTheFirstNameGivesNoFields) {
    press({Key::Esc});
    defineFields(rt, window, layout);
    EXPECT_EQ(layout.fieldCount, 0);
    EXPECT_EQ(layout.recordLength, 0);
}

// Enter takes the suggested F1, and typing Total replaces the suggested F2. The record starts at
// column 1, so columns 3 to 7 are kept as 2 to 6, and the lengths 5 and 10 add up to 15.
TEST_F(FieldDefinitionTest, FieldsAreRelativeToTheRecordAndCounted) {
    press({Key::Enter});
    press(markColumns(3, 7));
    press(keys({"Total", Key::Enter}));
    press(markColumns(11, 20));
    press({Key::Esc});
    defineFields(rt, window, layout);
    EXPECT_EQ(fieldNames(), "[F1        ][Total     ]");
    EXPECT_EQ(layout.fields[0].firstColumn, 2);
    EXPECT_EQ(layout.fields[0].lastColumn, 6);
    EXPECT_EQ(layout.fields[1].firstLine, 0);
    EXPECT_EQ(layout.fields[1].lastColumn, 19);
    EXPECT_EQ(layout.fieldCount, 2);
    EXPECT_EQ(layout.recordLength, 15);
}

// Naming a field again gives up its old marks for good: the cancel leaves only F2 with its length
// of 5 and does not bring F1 back.
TEST_F(FieldDefinitionTest, CancelledRedefinitionRemovesTheField) {
    press({Key::Enter});
    press(markColumns(1, 5));
    press({Key::Enter});
    press(markColumns(6, 10));
    // F1 named again, begun and dropped with Ctrl+End.
    press(keys({"F1", Key::Enter, Key::Home, Key::Ins, Key::CtrlEnd, Key::Esc}));
    defineFields(rt, window, layout);
    EXPECT_EQ(fieldNames(), "[F2        ]");
    EXPECT_EQ(layout.fieldCount, 1);
    EXPECT_EQ(layout.recordLength, 5);
}

// The one Esc drops the half-marked F2 and also ends the dialog, without another name prompt that
// would need a key of its own.
TEST_F(FieldDefinitionTest, EscWhileMarkingDropsTheFieldAndEnds) {
    press({Key::Enter});
    press(markColumns(1, 5));
    press({Key::Enter, Key::Home, Key::Ins, Key::Right, Key::Esc});
    defineFields(rt, window, layout);
    EXPECT_EQ(fieldNames(), "[F1        ]");
    EXPECT_EQ(keyboard.remaining(), 0u);
}

TEST_F(FieldDefinitionTest, AnEmptyNameIsRefused) {
    // Ctrl+End clears the suggested name, so Enter meets an empty one: a beep and the same prompt
    // again, which then takes X.
    press({Key::CtrlEnd, Key::Enter});
    press(keys({"X", Key::Enter}));
    press(markColumns(1, 2));
    press({Key::Esc});
    defineFields(rt, window, layout);
    EXPECT_EQ(tp.screen.beeps, 1);
    EXPECT_EQ(fieldNames(), "[X         ]");
}

TEST_F(FieldDefinitionTest, MarksShowTheRecordAndEachFieldInItsColour) {
    press({Key::Enter});
    press(markColumns(1, 5));
    press({Key::Enter});
    press(markColumns(6, 10));
    press({Key::Esc});
    defineFields(rt, window, layout);
    // Report column c is screen column 6 + c on row 7.
    EXPECT_EQ(attributesAt(7, 7, 5), "2F2F2F2F2F");
    EXPECT_EQ(attributesAt(7, 12, 5), "3F3F3F3F3F");
    // Columns 11 to 20 belong to the record but to no field, so they keep the record's mark;
    // column 21 lies outside and is unmarked.
    EXPECT_EQ(attributesAt(7, 17, 10), "79797979797979797979");
    EXPECT_EQ(attributesAt(7, 27, 1), "07");
}

TEST_F(FieldDefinitionTest, FieldsTableListsTheFieldsPageByPage) {
    for (int c = 1; c <= 10; ++c) {
        press({Key::Enter});
        press(markColumns(c, c));
    }
    press({Key::F1, ' ', ' ', Key::Esc});
    defineFields(rt, window, layout);
    ASSERT_EQ(layout.fieldCount, 10);

    // The table's window starts at column 18, row 6; its text at 19, 7.
    const MemoryScreen* first = nullptr;
    const MemoryScreen* second = nullptr;
    // The pages are found by their text, so the number of screens stored before them does not
    // matter. F10 stands in the first text row of the second page, because the heading is not
    // repeated there.
    for (const MemoryScreen& s : keyboard.shots) {
        if (!first && screenText(s, 7, 19, 30) == "═══ Fields already defined ═══") first = &s;
        if (first && &s != first && !second && screenText(s, 7, 19, 24) == " 10    F10             1") second = &s;
    }
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(screenText(*first, 8, 19, 26), "  #    Name         Length");
    EXPECT_EQ(screenText(*first, 9, 19, 24), "  1    F1              1");
    EXPECT_EQ(screenText(*first, 17, 19, 24), "  9    F9              1");
    EXPECT_EQ(screenText(*first, 18, 19, 23), "Any key to continue ...");
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(screenText(*second, 18, 19, 23), "Any key to continue ...");
    EXPECT_NE(screenText(*first, 6, 18, 22).find("[QVCARVE.HLP Help]"), std::string::npos);
}

TEST(FieldMarkAttributes, FollowTheFieldNumberAndTheScreen) {
    TestPlatform tp;
    Runtime rt{tp.platform, {}};
    initScreen(rt);
    // Field 6 gets the lowest background, 0x1F, and field 7 the colour of field 1, as the six
    // backgrounds repeat.
    const int expected[] = {0x2F, 0x3F, 0x4F, 0x5F, 0x6F, 0x1F, 0x2F};
    for (int n = 1; n <= 7; ++n) EXPECT_EQ(fieldMarkAttribute(rt, n), expected[n - 1]) << n;
    EXPECT_EQ(recordMarkAttribute(rt), 0x79);

    // A screen without colour needs a runtime of its own; there the field number makes no
    // difference, and only 0x79 against 0x70 tells a field from the record.
    MemoryScreen mono(false);
    Platform monoPlatform{mono, tp.keys, tp.clock, tp.files, tp.console};
    Runtime monoRun{monoPlatform, {}};
    initScreen(monoRun);
    EXPECT_EQ(fieldMarkAttribute(monoRun, 3), 0x79);
    EXPECT_EQ(recordMarkAttribute(monoRun), 0x70);
}

}  // namespace

namespace {

struct TypeCase {
    std::vector<KeyCode> answers;  // after F2
    char type;
    char detail;
};

class SetTypes : public FieldDefinitionTest, public ::testing::WithParamInterface<TypeCase> {};

// F2 at the name sets the field's type; it is kept in the description.
TEST_P(SetTypes, F2AtTheNameSetsTheType) {
    // After the questions the suggested name is still at the prompt, so Enter takes it. In the Esc
    // case that key only leaves the type question, not the name prompt.
    press({Key::F2});
    press(GetParam().answers);
    press({Key::Enter});
    press(markColumns(3, 7));
    press({Key::Esc});
    defineFields(rt, window, layout);
    ASSERT_EQ(layout.fields.size(), 1u);
    EXPECT_EQ(layout.fields[0].setType, GetParam().type);
    EXPECT_EQ(layout.fields[0].setDetail, GetParam().detail);
    DescriptionRecord back;
    ASSERT_TRUE(decodeDescriptionRecord(encodeDescriptionRecord(layout.fields[0]), back));
    EXPECT_EQ(back.setType, GetParam().type);
    EXPECT_EQ(back.setDetail, GetParam().detail);
}

// Small letters count like capitals. A and Esc give the same zeros here, since the field is new
// and has no earlier type to clear or keep.
INSTANTIATE_TEST_SUITE_P(Cases, SetTypes,
                         ::testing::Values(TypeCase{{'T'}, 'C', 0}, TypeCase{{'n', 'C'}, 'N', ','},
                                           TypeCase{{'N', 'P'}, 'N', '.'}, TypeCase{{'D', 'M'}, 'D', 'M'},
                                           TypeCase{{'d', 'd'}, 'D', 'D'}, TypeCase{{'A'}, 0, 0},
                                           TypeCase{{Key::Esc}, 0, 0}));

}  // namespace
