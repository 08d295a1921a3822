/*
 * Tries the in-memory list first, then its file, then the record and line dialogs driven by
 * scripted keys. The dialog tests share one path: openReport writes and opens a numbered report,
 * layoutFor gives a record of two lines and six columns, and tp.press queues the keys. The keys
 * must be queued up to the closing Esc beforehand, because the dialog runs within one call.
 * Afterwards the list is compared, and attributeOf reads the colours left on the screen.
 */
#include "prepare/selection.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "common/runtime.h"
#include "common/screen.h"
#include "prepare/description_file.h"
#include "prepare/report_window.h"
#include "tests/support/test_runtime.h"
#include "tests/support/param_names.h"

namespace {

// Thrown by the window's end-of-program callback, so that a test sees the ending and still gets
// control back.
struct Ended {};

std::vector<SelectionEntry> entriesOf(std::initializer_list<std::pair<int, int>> pairs) {
    std::vector<SelectionEntry> v;
    for (auto [a, b] : pairs) v.push_back({static_cast<std::int16_t>(a), static_cast<std::int16_t>(b)});
    return v;
}

// Equal first values are ordered by second, so {5, 7} lands before {5, 9}. Duplicates are kept:
// both {2, 3} and both {5, 9} survive.
TEST(SelectionList, RemovedBlocksAreKeptSortedAndRecordsInTheirOrder) {
    SelectionList blocks, records;
    for (auto [a, b] : {std::pair{5, 9}, {2, 3}, {5, 7}, {2, 3}, {1, 10}, {5, 9}}) {
        blocks.add(true, static_cast<std::int16_t>(a), static_cast<std::int16_t>(b));
        records.add(false, static_cast<std::int16_t>(a), static_cast<std::int16_t>(b));
    }
    EXPECT_EQ(blocks.entries(), entriesOf({{1, 10}, {2, 3}, {2, 3}, {5, 7}, {5, 9}, {5, 9}}));
    EXPECT_EQ(records.entries(), entriesOf({{5, 9}, {2, 3}, {5, 7}, {2, 3}, {1, 10}, {5, 9}}));
}

TEST(SelectionList, RemoveTakesTheFirstMatchOnly) {
    SelectionList list;
    for (auto [a, b] : {std::pair{4, 1}, {4, 2}, {4, 2}, {6, 6}})
        list.add(false, static_cast<std::int16_t>(a), static_cast<std::int16_t>(b));
    EXPECT_TRUE(list.remove(true, 4, 2));
    EXPECT_EQ(list.entries(), entriesOf({{4, 1}, {4, 2}, {6, 6}}));
    EXPECT_FALSE(list.remove(true, 6, 1));
    // The 99 is ignored here, so the earliest entry with first 4, which is {4, 1}, goes.
    EXPECT_TRUE(list.remove(false, 4, 99));
    EXPECT_EQ(list.entries(), entriesOf({{4, 2}, {6, 6}}));
    list.release();
    EXPECT_TRUE(list.empty());
}

// Compares lineRemoved with a plain scan of the blocks. After the ascending pass the random one
// also jumps backwards, so a position remembered from an earlier question must not spoil the
// answer. The fixed seed makes a failure repeatable.
TEST(SelectionList, LineRemovedAgreesWithEveryBlockInAnyOrderOfQuestions) {
    std::mt19937 random(7);
    for (int round = 0; round < 50; ++round) {
        SelectionList list;
        std::vector<std::pair<int, int>> blocks;
        const int count = static_cast<int>(random() % 12);
        for (int i = 0; i < count; ++i) {
            const int first = static_cast<int>(random() % 200) - 5;
            // The offset runs from -3 to 16; a block such as 10 to 8 holds no line.
            const int last = first + static_cast<int>(random() % 20) - 3;  // some inverted
            blocks.push_back({first, last});
            // Even rounds keep the blocks sorted, odd rounds leave them in random order; the
            // answers must be right for both.
            list.add(round % 2 == 0, static_cast<std::int16_t>(first), static_cast<std::int16_t>(last));
        }
        auto removed = [&](int line) {
            for (auto [f, l] : blocks)
                if (f <= line && line <= l) return true;
            return false;
        };
        for (int line = -10; line <= 230; ++line) ASSERT_EQ(list.lineRemoved(line), removed(line)) << line;
        for (int i = 0; i < 300; ++i) {
            const int line = static_cast<int>(random() % 240) - 10;
            ASSERT_EQ(list.lineRemoved(line), removed(line)) << line;
        }
    }
}

TEST(SelectionList, SelectionFileNameEndsInX) {
    EXPECT_EQ(selectionFileName("REPORT.DES"), "REPORT.DEX");
    EXPECT_EQ(selectionFileName("C:\\WORK\\SALES.D"), "C:\\WORK\\SALES.X");
}

class SelectionTest : public RuntimeTest {
protected:
    SelectionTest() { initScreen(rt); }
    // Returns void because ASSERT_TRUE needs it; a failure leaves this helper, not the calling
    // test.
    void openReport(int lines) {
        std::string s;
        for (int i = 1; i <= lines; ++i) s += "report line " + std::to_string(i) + "\r\n";
        tp.writeFile("REPORT.TXT", s);
        ASSERT_TRUE(rt.bufferedInput.openInput("REPORT.TXT", false));
        window.reset();
    }
    RecordLayout layoutFor(PreparationMode mode) {
        RecordLayout layout;
        layout.header = newDescriptionHeader(mode);
        layout.header.firstLine = 1;
        layout.header.lastLine = 2;
        layout.header.firstColumn = 1;
        layout.header.lastColumn = 6;
        DescriptionRecord f;
        f.name = "F1";
        f.lastColumn = 2;
        layout.fields.push_back(f);
        layout.mode = mode;
        layout.recount();
        return layout;
    }
    std::uint8_t attributeOf(int line, int column) {
        return tp.screen.cell(7 + column - window.left(), 7 + line - window.top()).attr;
    }

    ReportReader reader{rt};
    ReportWindow window{rt, reader, [] { throw Ended{}; }};
};

// Each entry is four bytes, first before second, low byte first: -2 is FE FF and 300 (0x012C) is
// 2C 01.
TEST_F(SelectionTest, SelectionFileByteForByteAndBack) {
    SelectionList list;
    list.add(false, 3, -2);
    list.add(false, 300, 7);
    list.add(false, 32767, 1);
    ASSERT_TRUE(saveSelection(rt, "REPORT.DEX", list));
    // The length 12 must be given: the bytes contain zeros, and the string would otherwise end at
    // the first one.
    EXPECT_EQ(tp.readFile("REPORT.DEX"), std::string("\x03\x00\xFE\xFF\x2C\x01\x07\x00\xFF\x7F\x01\x00", 12));
    SelectionList loaded;
    ASSERT_TRUE(loadSelection(rt, "REPORT.DEX", false, loaded));
    EXPECT_EQ(loaded.entries(), list.entries());
    // The list still holds three entries from the read before; loading has to empty it, or six
    // would come out.
    ASSERT_TRUE(loadSelection(rt, "REPORT.DEX", true, loaded));
    EXPECT_EQ(loaded.entries(), entriesOf({{3, -2}, {300, 7}, {32767, 1}}));
}

TEST_F(SelectionTest, EmptyListGivesAnEmptyFile) {
    tp.writeFile("REPORT.DEX", "old contents");
    ASSERT_TRUE(saveSelection(rt, "REPORT.DEX", SelectionList()));
    EXPECT_EQ(tp.readFile("REPORT.DEX"), "");
}

TEST_F(SelectionTest, MissingFileIsAnEmptySelection) {
    SelectionList list;
    list.add(false, 1, 1);
    EXPECT_TRUE(loadSelection(rt, "NONE.DEX", false, list));
    EXPECT_TRUE(list.empty());
}

struct TruncatedCase {
    std::string bytes;
    bool readable;
    std::size_t entries;
};

class TruncatedSelectionFile : public SelectionTest, public ::testing::WithParamInterface<TruncatedCase> {};

// A lone byte where a first number should start counts as the end of the file, but after a whole
// first number the second must be whole too. So 5 bytes give one entry and the last byte is
// ignored, while 6 bytes fail.
TEST_P(TruncatedSelectionFile, FirstWithoutSecondIsADiskReadError) {
    logMessages();
    tp.writeFile("REPORT.DEX", GetParam().bytes);
    SelectionList list;
    EXPECT_EQ(loadSelection(rt, "REPORT.DEX", true, list), GetParam().readable);
    if (GetParam().readable) {
        EXPECT_EQ(list.size(), GetParam().entries);
    }
    EXPECT_EQ(batchLogText().find("Disk read error, press any key") != std::string::npos, !GetParam().readable);
}

INSTANTIATE_TEST_SUITE_P(Table, TruncatedSelectionFile,
                         ::testing::Values(TruncatedCase{std::string("\x01", 1), true, 0},
                                           TruncatedCase{std::string("\x01\x00", 2), false, 0},
                                           TruncatedCase{std::string("\x01\x00\x02", 3), false, 0},
                                           TruncatedCase{std::string("\x01\x00\x02\x00\x05", 5), true, 1},
                                           TruncatedCase{std::string("\x01\x00\x02\x00\x05\x00", 6), false, 0}),
                         [](const auto& info) {
                             return caseName(info.index, std::to_string(info.param.bytes.size()) + " bytes");
                         });

TEST_F(SelectionTest, FailedCreateOrWriteIsADiskWriteError) {
    logMessages();
    SelectionList list;
    list.add(false, 1, 2);
    tp.files.failFrom(FailingFileSystem::Op::Create, 1);
    EXPECT_FALSE(saveSelection(rt, "REPORT.DEX", list));
    tp.files.failNth(FailingFileSystem::Op::Write, 1);
    EXPECT_FALSE(saveSelection(rt, "REPORT.DEX", list));
    const std::string text = batchLogText();
    const auto first = text.find("Disk write error, press any key");
    ASSERT_NE(first, std::string::npos);
    // Searching on from first + 1 proves that there are two messages, one for each failed save.
    EXPECT_NE(text.find("Disk write error, press any key", first + 1), std::string::npos);
}

// Down, Ins, Ins enters {2, 1} twice and Del takes one away. At {2, 2} no record starts, so the
// next Del changes nothing. Two Downs and Ins give {4, 2}; PgDn moves 15 lines on, to {19, 2}.
TEST_F(SelectionTest, RecordSelectionAppendsTwiceAndDelRemovesOne) {
    openReport(30);
    RecordLayout layout = layoutFor(PreparationMode::selectAndSave);
    SelectionList list;
    tp.press({Key::Down, Key::Ins, Key::Ins, Key::Del, Key::Right, Key::Del, Key::Down, Key::Down, Key::Ins});
    tp.press({Key::PgDn, Key::Ins, Key::Esc});
    selectRecords(rt, window, layout, list);
    EXPECT_EQ(list.entries(), entriesOf({{2, 1}, {4, 2}, {19, 2}}));
    // The dialog is over: a redraw shows the text without its marks.
    EXPECT_EQ(attributeOf(19, 7), 0x79);
    window.redrawText();
    EXPECT_NE(attributeOf(19, 7), 0x79);
}

TEST_F(SelectionTest, SelectedRecordsArePaintedWithTheirFields) {
    openReport(30);
    RecordLayout layout = layoutFor(PreparationMode::selectAndSave);
    SelectionList list;
    tp.press({Key::Down, Key::Right, Key::Ins, Key::Esc});
    selectRecords(rt, window, layout, list);
    EXPECT_EQ(attributeOf(2, 2), 0x2F);  // the field
    EXPECT_EQ(attributeOf(3, 7), 0x79);  // the rest of the record
    EXPECT_NE(attributeOf(4, 2), 0x79);
    EXPECT_NE(attributeOf(2, 8), 0x79);
}

// Ins then Del leaves the list empty, so Esc ends in the callback that throws.
TEST_F(SelectionTest, NothingSelectedEndsTheProgram) {
    openReport(30);
    RecordLayout layout = layoutFor(PreparationMode::selectRecords);
    SelectionList list;
    tp.press({Key::Down, Key::Ins, Key::Del, Key::Esc});
    EXPECT_THROW(selectRecords(rt, window, layout, list), Ended);
}

TEST_F(SelectionTest, LineRemovalKeepsBlocksSortedAndDelRemovesByFirstLine) {
    openReport(30);
    RecordLayout layout = layoutFor(PreparationMode::removeAndSave);
    SelectionList list;
    tp.press({Key::Down, Key::Down, Key::Down, Key::Ins, Key::Down, Key::Enter});  // 4-5
    tp.press({Key::Up, Key::Up, Key::Up, Key::Up, Key::Ins, Key::Enter});          // 1-1
    tp.press({Key::Down, Key::Ins, Key::Down, Key::Down, Key::Down, Key::Enter});  // 2-5
    tp.press({Key::Up, Key::Up, Key::Up, Key::Del});                               // removes 2-5
    tp.press({Key::Esc});
    removeLines(rt, window, layout, list);
    EXPECT_EQ(list.entries(), entriesOf({{1, 1}, {4, 5}}));
    EXPECT_EQ(attributeOf(1, 3), 0x49);
    EXPECT_NE(attributeOf(2, 3), 0x49);
    EXPECT_EQ(attributeOf(5, 70), 0x49);
}

TEST_F(SelectionTest, SavedBlocksShowAtTheStartAndCannotBeginABlockAgain) {
    logMessages();
    openReport(30);
    RecordLayout layout = layoutFor(PreparationMode::removeAndSave);
    SelectionList list;
    list.add(true, 3, 4);
    tp.press({Key::Down, Key::Down, Key::Ins, ' ', Key::Esc});
    removeLines(rt, window, layout, list);
    EXPECT_EQ(list.entries(), entriesOf({{3, 4}}));
    EXPECT_EQ(attributeOf(3, 1), 0x49);
    EXPECT_EQ(attributeOf(4, 73), 0x49);
    EXPECT_NE(attributeOf(5, 1), 0x49);
    EXPECT_NE(batchLogText().find("Invalid cursor position, press any key"), std::string::npos);
}

}  // namespace
