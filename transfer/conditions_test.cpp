#include "transfer/conditions.h"

#include <gtest/gtest.h>

#include "common/screen.h"
#include "tests/support/test_runtime.h"
#include "transfer/command.h"
#include "transfer/sources.h"
#include "transfer/test_sources.h"
#include "transfer/worksheet.h"

namespace {

using namespace test_sources;

// A source of one record per value: a text field T and a numeric field N
// (of the same value), and the worksheet whose cells conditions refer to.
class ConditionsTest : public RuntimeTest {
protected:
    WorksheetPass sheet{rt};
    SourceList sources{rt};
    TransferCounters counters;
    Transfer t{rt, sheet, sources, counters};
    CommandState state;

    ConditionsTest() {
        initScreen(rt);
        logMessages();
        tp.writeFile("BOOK.CMD", worksheet(labelCell(1, 4, "paris") + integerCell(2, 4, 12) +
                                           labelCell(3, 4, "QVR:X/F1") + labelCell(1, 6, "Lyon")));
        sheet.input = addWorksheetInput(sources, "BOOK.CMD");
    }
    ~ConditionsTest() override { releaseAllSources(sources); }

    void source(const std::vector<std::string>& values) {
        std::vector<std::string> records;
        for (std::string v : values) {
            v.resize(8, ' ');
            records.push_back(v + v);
        }
        tp.writeFile("DATA.QVR", recordFile({{"T", 'C', 8}, {"N", 'N', 8}}, records));
        ASSERT_TRUE(openSource(sources, "DATA"));
    }
    // Whether record n meets the conditions parsed so far.
    bool meets(int n) {
        SourceEntry& e = currentSource(sources);
        e.recordPosition = e.table.dataStart + (n - 1) * e.table.recordLength;
        state.newRecord = true;
        return recordMeetsConditions(t, state);
    }
    bool parse(const std::string& text) { return parseCondition(t, state, text); }
    static std::string errors(int n) {
        std::string s;
        for (int i = 0; i < n; ++i) s += "Error in condition, press any key\r\n";
        return s;
    }
};

TEST_F(ConditionsTest, ConstantsCompareAsTextsNumbersByValue) {
    const struct {
        const char* value;
        const char* condition;
        bool holds;
    } cases[] = {
        {"7", "F2>10", false},     // 07 against 10
        {"12.5", "F2>9", true},    // 12.5 against 09.0
        {"-20", "F2>-10", false},  // by value, not by the aligned texts
        {"-20", "F2<-10", true},      {"-0.5", "F2<0", true},
        {"+5", "F2=5", true},         {"005.50", "F2=5.5", true},
        {"1,234", "F2>999", false},  // not a number as written: compared as text
        {"ABC", "F1=ABCD", false},   // ABC and a blank
        {"ABC", "F1 = ABC ", true},   {"ABC", "F1<>ABD", true},
        {"ABC", "F1><ABC", false},    {"ABC", "F1>=ABC", true},
        {"ABC", "F1<=AB", false},     {"FRED", "F1=\"FRED\"", true},  // quoted: a constant, not field RED
        {"Paris", "F1=paris", false}, {"\x82t\x82", "F1>zzz", true},  // codes compared unsigned
        {"AB", "F'T'<ABC", true},                                     // a beginning is the smaller
    };
    std::vector<std::string> values;
    for (const auto& c : cases) values.push_back(c.value);
    source(values);
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(cases[i].condition);
        state.conditions.clear();
        ASSERT_TRUE(parse(cases[i].condition));
        EXPECT_EQ(meets(static_cast<int>(i) + 1), cases[i].holds) << cases[i].value;
    }
    EXPECT_EQ(batchLogText(), "");
}

TEST_F(ConditionsTest, UpperCaseOnRequest) {
    source({"PARIS"});
    ASSERT_TRUE(parse("F1=paris"));
    EXPECT_FALSE(meets(1));
    counters.upperCaseCompare = true;
    EXPECT_TRUE(meets(1));
}

TEST_F(ConditionsTest, EveryConditionMustHoldTestedOncePerRecord) {
    source({"5", "15", "25"});
    ASSERT_TRUE(parse("F2>=10"));
    ASSERT_TRUE(parse("F1<20"));
    EXPECT_FALSE(meets(1));
    EXPECT_TRUE(meets(2));
    EXPECT_FALSE(meets(3));
    // Further fields of a record: not tested again.
    EXPECT_FALSE(state.newRecord);
    EXPECT_TRUE(recordMeetsConditions(t, state));
}

TEST_F(ConditionsTest, OneRecordsComparisonDoesNotChangeTheNext) {
    source({"10", "0A"});
    ASSERT_TRUE(parse("F1>1"));
    EXPECT_TRUE(meets(1));
    // "0A" is below the constant as written, not above a "01" padded for
    // the record before.
    EXPECT_FALSE(meets(2));
}

TEST_F(ConditionsTest, FieldAgainstField) {
    // Field N holds what T holds.
    source({"7", "ABC"});
    ASSERT_TRUE(parse("F1=F2"));
    EXPECT_TRUE(meets(1));
    state.conditions.clear();
    ASSERT_TRUE(parse("F'T' <> F'N'"));
    EXPECT_FALSE(meets(2));
    EXPECT_TRUE(state.conditions[0].fieldToField);
    EXPECT_EQ(state.conditions[0].rightField, 2);
}

TEST_F(ConditionsTest, TextsThatAreNoConditionAreRefused) {
    source({"1"});
    const char* wrong[] = {"F1", "F1=>5", "F1=<5", "F1==5", "F3=5", "F'X'=5", "F2=FRED", "F1=F9", "F1=[B-5]", "F1=[]5"};
    for (const char* text : wrong) {
        SCOPED_TRACE(text);
        state.ok = true;
        EXPECT_FALSE(parse(text));
        EXPECT_FALSE(state.ok);
    }
    EXPECT_TRUE(state.conditions.empty());
    // In the repetitions the same errors are silent.
    counters.repetition = 1;
    EXPECT_FALSE(parse("F1=>5"));
    EXPECT_EQ(batchLogText(), errors(static_cast<int>(std::size(wrong))));
}

TEST_F(ConditionsTest, CellReferencesFollowTheRepetitions) {
    source({"12", "paris"});
    struct Case {
        const char* condition;
        char direction;
        int repetition;
        const char* cellText;  // null: no such cell
    };
    const Case cases[] = {
        {"F1=[B5]", 'V', 0, "paris"},
        {"F1=[b5]", 'V', 1, "12"},
        {"F1=[B5]", 'V', 2, nullptr},  // D5 holds a command: no value
        {"F1=[$B$5]", 'V', 2, "paris"},
        {"F1=[B$5]", 'H', 2, "paris"},  // one "$" fixes the whole reference
        {"F1=[B5]", 'H', 2, "Lyon"},
        {"F1=\"[B5]\"", 'V', 0, "paris"},
        {"F1=[A99999999999]", 'V', 0, nullptr},
        {"F1=[IVIVIVIVIVIV1]", 'V', 0, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.condition + std::string(" repetition ") + std::to_string(c.repetition));
        for (bool repeat : {false, true}) {
            state = CommandState{};
            state.repeatMode = repeat;
            sheet.direction = c.direction;
            counters.repetition = static_cast<std::int16_t>(c.repetition);
            counters.cellReferenceUsed = false;
            const bool parsed = parse(c.condition);
            EXPECT_TRUE(counters.cellReferenceUsed);
            if (c.cellText) {
                ASSERT_TRUE(parsed);
                EXPECT_EQ(state.conditions.at(0).operand, c.cellText);
                EXPECT_FALSE(state.stopRepeating);
            } else {
                // Under D a missing cell ends the repetitions instead.
                EXPECT_EQ(parsed, repeat);
                EXPECT_EQ(state.stopRepeating, repeat);
            }
        }
    }
    // The cell is read when the command is parsed, compared for each record.
    state = CommandState{};
    counters.repetition = 0;
    ASSERT_TRUE(parse("F1=[C5]"));
    EXPECT_TRUE(meets(1));
    EXPECT_FALSE(meets(2));
    // Step from G: as many columns further each time.
    sheet.direction = 'V';
    counters.repetition = 1;
    for (int step : {1, 2}) {
        counters.step = static_cast<std::int16_t>(step);
        state = CommandState{};
        ASSERT_TRUE(parse("F1=[A5]"));
        EXPECT_EQ(state.conditions[0].operand, step == 1 ? "paris" : "12");
    }
}

TEST(AlignForComparison, NumbersAndTextsGetOneLength) {
    const struct {
        const char* a;
        const char* b;
        const char* alignedA;
        const char* alignedB;
    } cases[] = {
        {"7", "10", "07", "10"},     {" 12.5 ", "9", "12.5", "09.0"}, {"3", "3.25", "3.00", "3.25"},
        {"-5", "100", "-05", "100"}, {"ABC", "ABCD", "ABC ", "ABCD"}, {"1e5", "100", "1e5", "100"},
        {"", "AB", "  ", "AB"},
    };
    for (const auto& c : cases) {
        ShortString a = c.a;
        ShortString b = c.b;
        alignForComparison(a, b);
        EXPECT_EQ(a, c.alignedA) << c.a << " " << c.b;
        EXPECT_EQ(b, c.alignedB) << c.a << " " << c.b;
    }
}

}  // namespace
