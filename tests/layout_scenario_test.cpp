// Layouts that find records by their look: marked once on screen, then the
// next month's report carved in batch with them.
#include <algorithm>
#include <cstdio>

#include <gtest/gtest.h>

#include "common/runtime.h"
#include "prepare/qvcarve.h"
#include "tests/support/record_file_bytes.h"
#include "tests/support/test_platform.h"
#include "tests/support/test_runtime.h"

namespace {

// Runs the whole carving program against a simulated platform, first by scripted keys on a sample
// report and then in batch on a later one, and compares the files it leaves. Small builders turn
// report positions into key presses; each interactive test queues its keys before the run that
// takes them. A run starts with a new runtime, so a layout reaches the next run through the
// simulated files alone. Two tests skip the screen and write the description or layout files
// themselves. Generated stock lists and fixed texts supply both the reports and the expected
// records.
std::vector<KeyCode> repeat(KeyCode k, int n) { return std::vector<KeyCode>(static_cast<std::size_t>(n), k); }
void add(std::vector<KeyCode>& to, const std::vector<KeyCode>& more) { to.insert(to.end(), more.begin(), more.end()); }

// From the window's top left corner (report line 1, column 1) to a cell.
std::vector<KeyCode> to(int line, int column) {
    // Home comes first so that the position does not depend on where earlier keys left the cursor.
    // Lines and columns count from 1: to(4, 20) is Home, three Downs and nineteen Rights.
    std::vector<KeyCode> k = {Key::Home};
    add(k, repeat(Key::Down, line - 1));
    add(k, repeat(Key::Right, column - 1));
    return k;
}
// A rectangle from its top left to its bottom right corner.
std::vector<KeyCode> mark(int line, int column, int lastLine, int lastColumn) {
    // The last line and column must not lie before the first: repeat casts its count to an
    // unsigned size, so a negative difference would ask for a huge vector.
    std::vector<KeyCode> k = to(line, column);
    k.push_back(Key::Ins);
    add(k, repeat(Key::Down, lastLine - line));
    add(k, repeat(Key::Right, lastColumn - column));
    k.push_back(Key::Enter);
    return k;
}
// Keys for one field on the field screen: its name first, then a rectangle one line high. Headings
// marked after F6 take these in the other order, so they cannot use this helper.
std::vector<KeyCode> field(const char* name, int line, int column, int lastColumn) {
    std::vector<KeyCode> k = keys({name, Key::Enter});
    add(k, mark(line, column, line, lastColumn));
    return k;
}

// Cells of the record file that differ from the expected one's; the
// header must be the same.
int wrongCells(const std::string& got, const std::string& expected, const std::vector<FieldSpec>& fields) {
    const std::size_t header = 32 + 32 * fields.size();
    EXPECT_EQ(got.substr(0, header), expected.substr(0, header)) << "the record file's header";
    std::size_t recordLength = 0;
    for (const FieldSpec& f : fields) recordLength += static_cast<std::size_t>(f.length);
    // Rounded up over the longer of the two files, so that missing records, extra ones and a cut
    // last one are all counted. There must be at least one field, or the record length is zero.
    const std::size_t records = (std::max(got.size(), expected.size()) - header + recordLength - 1) / recordLength;
    int wrong = 0;
    for (std::size_t r = 0; r < records; ++r) {
        std::size_t at = header + r * recordLength;
        for (const FieldSpec& f : fields) {
            const std::size_t n = static_cast<std::size_t>(f.length);
            // The size checks must come before compare, which throws when its start lies beyond
            // the end of a string. A cell that only one file has counts as wrong.
            if (at >= got.size() || at >= expected.size() || got.compare(at, n, expected, at, n) != 0) ++wrong;
            at += n;
        }
    }
    return wrong;
}

// A stock list as `pr -f -l PAGE` prints it: each page two blank lines,
// the heading with its page number, two blank lines and PAGE - 10 lines of
// the list; a form feed before every page after the first and at the end.
struct StockItem {
    std::string item, description, quantity, price;
};
// The widths fix the columns that the stock test marks: item 1-6, description 9-26, quantity
// 28-33, price 35-41.
std::string stockLine(const StockItem& s) { return s.item + "  " + s.description + " " + s.quantity + " " + s.price; }
std::string printedStock(const std::vector<StockItem>& items, int pageLength, const std::string& date) {
    std::vector<std::string> lines = {"ITEM    DESCRIPTION           QTY   PRICE",
                                      "------  ------------------ ------ -------"};
    for (const StockItem& s : items) lines.push_back(stockLine(s));
    // The page length must be over 10: at 10 the body is empty and the loop below would never
    // advance.
    const std::size_t body = static_cast<std::size_t>(pageLength - 10);
    std::string out;
    // The two column heading lines count as list lines and appear on the first page only. 80 items
    // make 82 lines, which at page length 40 fill pages of 30, 30 and 22.
    for (std::size_t first = 0, page = 1; first < lines.size(); first += body, ++page) {
        if (page > 1) out += "\f";
        out += "\n\n" + date + "                      STOCK                       Page " + std::to_string(page) +
               "\n\n\n";
        for (std::size_t i = first; i < std::min(lines.size(), first + body); ++i) out += lines[i] + "\n";
    }
    return out + "\f";
}
// The same count and seed give the same items, so a test can build the report and the expected
// records from one list. Another seed changes all four values.
std::vector<StockItem> stockItems(int count, int seed) {
    const char* names[] = {"Hex bolt M8", "Washer 8mm", "Wing nut M6", "Hinge, brass", "Rivet 4x10", "Spring pin"};
    std::vector<StockItem> items;
    for (int i = 0; i < count; ++i) {
        // The remainder keeps quantities at 99,990 or less, which is six characters with the comma
        // and so fills the column at most.
        const int quantity = (i * 7919 + seed * 104729) % 99991;
        char item[8], quantityText[8], price[8];
        std::snprintf(item, sizeof item, "%c-%04d", 'A' + (i + seed) % 3, 1000 + i * 3 + seed);
        std::snprintf(quantityText, sizeof quantityText, "%6d", quantity);
        std::string q = quantityText;
        if (quantity >= 1000) {
            // The number is right-aligned in six places, so its last three digits start at index
            // 3. For 7919 the text "  7919" becomes "7,919", and the next step pads it to "
            // 7,919".
            q = std::to_string(quantity / 1000) + "," + q.substr(3);
            q.insert(0, 6 - q.size(), ' ');
        }
        std::snprintf(price, sizeof price, "%7.2f", ((i * 31 + seed * 17) % 99999) / 100.0);
        std::string d = names[(i + seed) % 6];
        // Padded to the full column, both to keep the later columns in place and because the
        // expected record cells hold the trailing blanks.
        d.resize(18, ' ');
        items.push_back({item, d, q, price});
    }
    return items;
}

// Accounts in records of three lines, grouped by region; a rule and a
// total after each group.
const std::string june =
    "Region: NORTH\r\n"
    "1001 ACME LTD\r\n"
    "     Main St 1\r\n"
    "     Balance       1,234.50\r\n"
    "---------------------------\r\n"
    "TOTAL               1,234.50\r\n"
    "\r\n"
    "Region: SOUTH\r\n"
    "1002 BOLT CO\r\n"
    "     Dock Rd 7\r\n"
    "     Balance         750.00\r\n"
    "1003 CRANE AG\r\n"
    "     Hill 3\r\n"
    "     Balance          10.00\r\n"
    "---------------------------\r\n"
    "TOTAL                 760.00\r\n";

// Next month: other groups of other lengths, a page break inside a group.
const std::string july =
    "\fRegion: EAST\r\n"
    "2001 DELTA SA\r\n"
    "     Quay 12\r\n"
    "     Balance           5.00\r\n"
    "2002 ECHO BV\r\n"
    "     Ring 9\r\n"
    "     Balance       2,000.00\r\n"
    "2003 FOX PLC\r\n"
    "     Moor 4\r\n"
    "     Balance         300.10\r\n"
    "---------------------------\r\n"
    "TOTAL              12,305.10\r\n"
    "Region: WEST\r\n"
    "2004 GOLF KG\r\n"
    "     Lane 1\r\n"
    "     Balance          42.00\r\n"
    "---------------------------\r\n"
    "TOTAL                 42.00\r\n";

// For the numeric fields the last number is the length less the decimals and the point: AMOUNT has
// 8 - 2 - 1 = 5. REGION comes last because heading fields follow the record's own.
const std::vector<FieldSpec> accountFields = {
    {"ACCOUNT", 'N', 4, 0, 4}, {"NAME", 'C', 10}, {"AMOUNT", 'N', 8, 2, 5}, {"REGION", 'C', 5}};

class LayoutScenario : public ::testing::Test {
protected:
    int run(std::vector<std::string> args = {}) {
        // The runtime is new for each call, while the platform with its files, console and
        // keyboard stays. This lets a batch run find the layout that an interactive run saved.
        Runtime rt(platform, std::move(args));
        return runQvcarve(rt);
    }
    // Marks the accounts report's record and fields, finds records by their
    // look and takes the region from the group headings.
    void markAccounts() {
        std::vector<KeyCode> k = keys({"GROUPS.TXT", Key::Enter, '1', Key::Enter, Key::Enter});
        add(k, mark(2, 1, 4, 27));
        add(k, field("ACCOUNT", 2, 1, 4));
        add(k, field("NAME", 2, 6, 15));
        add(k, field("AMOUNT", 4, 20, 27));
        k.push_back(Key::Esc);
        k.push_back('7');
        k.push_back(Key::F6);
        // The value alone is marked, NORTH in columns 9 to 13 of the heading; the name is typed
        // after the rectangle.
        add(k, mark(1, 9, 1, 13));
        add(k, keys({"REGION", Key::Enter, Key::Enter}));
        k.push_back(Key::Enter);
        keyboard.add(k);
    }
    bool shown(int row, const std::string& text) const {
        // Any kept screen will do, so this proves that the text appeared at some time, not when or
        // in what order.
        for (const MemoryScreen& s : keyboard.shots)
            if (s.rowText(row).find(text) != std::string::npos) return true;
        return false;
    }

    // Members are built in the order they are declared: the keyboard takes pointers into tp, and
    // the platform is built from both, so tp must stay first.
    TestPlatform tp;
    ScriptKeyboard keyboard{&tp.clock, &tp.screen};
    Platform platform{tp.screen, keyboard, tp.clock, tp.files, tp.console};
};

TEST_F(LayoutScenario, GroupedReportMarkedOnceCarvesNextMonthInBatch) {
    tp.writeFile("GROUPS.TXT", june);
    markAccounts();
    // One more Enter after those of markAccounts; it must be queued before the run, which takes
    // all its keys in one go.
    keyboard.add(keys({Key::Enter}));
    ASSERT_EQ(run(), 0);
    EXPECT_TRUE(shown(4, "3 records found, they end at their height; look:"));
    EXPECT_EQ(tp.readFile("GROUPS.QVR"), recordFileBytes(accountFields, {{"1001", "ACME LTD  ", "1,234.50", "NORTH"},
                                                                         {"1002", "BOLT CO   ", "  750.00", "SOUTH"},
                                                                         {"1003", "CRANE AG  ", "   10.00", "SOUTH"}}));
    EXPECT_EQ(tp.readFile("GROUPS.LAY"),
              "QVCARVE layout 1\r\n"
              "# The record as marked: first and last line, first and last column.\r\n"
              "record 2 4 1 27\r\n"
              "# Fields: name, lines and columns from the record's top left corner (0).\r\n"
              "field ACCOUNT 0 0 0 3\r\n"
              "field NAME 0 0 5 14\r\n"
              "field AMOUNT 2 2 19 26\r\n"
              "# Records start at lines that look so; signs: ' ' any, _ blank, # digit,\r\n"
              "# @ letter, ! not blank, \\ the next sign itself.\r\n"
              "find starts \"   # @\"\r\n"
              "end height\r\n"
              "heading REGION 9 13 starts \"Region:\"\r\n");
    // Four entries of 32 bytes: one for the record itself and one for each of its three fields.
    // REGION is kept in the layout text only.
    const std::string description = tp.readFile("GROUPS.DES");
    EXPECT_EQ(description.size(), 4u * 32) << "the description holds the record's fields only";

    // This report begins with a form feed directly before its first heading. The feed must not
    // count as a column, or "Region:" would not start the line and EAST would be read one place
    // off.
    tp.writeFile("JULY.TXT", july);
    // The first argument is the report and the second the layout's name, which also names the
    // output: GROUPS.QVR is written anew and no JULY.QVR is looked for.
    EXPECT_EQ(run({"JULY.TXT", "GROUPS"}), 0);
    // EAST and WEST are shorter than the marked NORTH, so their cells are filled with a blank to
    // the five columns of the heading.
    EXPECT_EQ(
        tp.readFile("GROUPS.QVR"),
        recordFileBytes({{"ACCOUNT", 'N', 4, 0, 4}, {"NAME", 'C', 10}, {"AMOUNT", 'N', 8, 2, 5}, {"REGION", 'C', 5}},
                        {{"2001", "DELTA SA  ", "    5.00", "EAST "},
                         {"2002", "ECHO BV   ", "2,000.00", "EAST "},
                         {"2003", "FOX PLC   ", "  300.10", "EAST "},
                         {"2004", "GOLF KG   ", "   42.00", "WEST "}}));
    EXPECT_EQ(tp.readFile("GROUPS.DES"), description) << "a batch run leaves the layout alone";
    EXPECT_EQ(tp.console.errorText, "");
}

TEST_F(LayoutScenario, PrintedStockListMarkedOnceCarvesNextMonthsPagesInBatch) {
    const std::vector<StockItem> january = stockItems(80, 0);
    tp.writeFile("STOCK.TXT", printedStock(january, 40, "2027-01-03 15:22"));
    std::vector<KeyCode> k = keys({"STOCK.TXT", Key::Enter, '1', Key::Enter, Key::Enter});
    add(k, mark(8, 1, 8, 41));
    add(k, field("ITEM", 8, 1, 6));
    add(k, field("DESC", 8, 9, 26));
    add(k, field("QTY", 8, 28, 33));
    add(k, field("PRICE", 8, 35, 41));
    add(k, keys({Key::Esc, '7', Key::Enter, Key::Enter}));
    keyboard.add(k);
    ASSERT_EQ(run(), 0);
    // Exactly the number of items, so neither page headings nor column headings passed for
    // records.
    EXPECT_TRUE(shown(4, "80 records found, they end at their height; look:"));

    const std::vector<FieldSpec> fields = {
        {"ITEM", 'C', 6}, {"DESC", 'C', 18}, {"QTY", 'N', 6, 0, 6}, {"PRICE", 'N', 7, 2, 4}};
    auto expected = [&fields](const std::vector<StockItem>& items) {
        std::vector<std::vector<std::string>> records;
        for (const StockItem& s : items) records.push_back({s.item, s.description, s.quantity, s.price});
        return recordFileBytes(fields, records);
    };
    EXPECT_EQ(wrongCells(tp.readFile("STOCK.QVR"), expected(january), fields), 0);
    // The record starts in column 1, so the signs stand at report columns: letters in 1 and 9,
    // digits in 33 and 41, the price's point in 39.
    EXPECT_NE(tp.readFile("STOCK.LAY").find("find starts \"@       @                       #     . #\"\r\n"),
              std::string::npos);

    // Next month: shorter pages, more items, other values.
    const std::vector<StockItem> february = stockItems(97, 5);
    // At page length 30 the 99 list lines fall on five pages, four of 20 lines and one of 19, so
    // the breaks come between other items than in January.
    tp.writeFile("FEB.TXT", printedStock(february, 30, "2027-02-01 08:05"));
    EXPECT_EQ(run({"FEB.TXT", "STOCK"}), 0);
    EXPECT_EQ(wrongCells(tp.readFile("STOCK.QVR"), expected(february), fields), 0);
    EXPECT_EQ(tp.console.errorText, "");
}

// Two-line records broken by page ends: the rule, the next page's heading
// and a "continued" line are removed by their look on the F5 screen, the
// last with a pattern written over the proposed one.
TEST_F(LayoutScenario, LinesRemovedByTheirLookLeaveRecordsWhole) {
    // The page ends inside the record of 1002: three foreign lines separate its name from its
    // balance. The record is two lines high, so it comes out whole only if all three are removed.
    const std::string ledger =
        "Ledger                    Page 1\r\n"
        "==========================\r\n"
        "1001 ACME LTD\r\n"
        "     Balance       1,234.50\r\n"
        "1002 BOLT CO\r\n"
        "==========================\r\n"
        "Ledger                    Page 2\r\n"
        "   (continued)\r\n"
        "     Balance         750.00\r\n"
        "1003 CRANE AG\r\n"
        "     Balance          10.00\r\n";
    tp.writeFile("LEDGER.TXT", ledger);
    std::vector<KeyCode> k = keys({"LEDGER.TXT", Key::Enter, '1', Key::Enter, Key::Enter});
    add(k, mark(3, 1, 4, 27));
    add(k, field("ACCOUNT", 3, 1, 4));
    add(k, field("NAME", 3, 6, 15));
    add(k, field("AMOUNT", 4, 20, 27));
    add(k, keys({Key::Esc, '7'}));
    add(k, to(6, 1));
    add(k, keys({Key::F5, Key::Enter}));
    add(k, to(7, 1));
    add(k, keys({Key::F5, Key::Enter}));
    add(k, to(8, 1));
    // The typed pattern has 20 characters and the proposed one 23, so Ctrl-End must drop the rest
    // of the old text before the first Enter takes the pattern.
    add(k, keys({Key::F5, "contains \"continued\"", Key::CtrlEnd, Key::Enter, Key::Enter, Key::Enter}));
    keyboard.add(k);
    ASSERT_EQ(run(), 0);

    EXPECT_TRUE(shown(4, "Remove lines that: all \"=\""));
    EXPECT_TRUE(shown(4, "Remove lines that: starts \"Ledger\""));
    EXPECT_TRUE(shown(4, "Remove lines that: starts \"   (continued)\""));
    const std::vector<FieldSpec> fields = {{"ACCOUNT", 'N', 4, 0, 4}, {"NAME", 'C', 10}, {"AMOUNT", 'N', 8, 2, 5}};
    EXPECT_EQ(tp.readFile("LEDGER.QVR"), recordFileBytes(fields, {{"1001", "ACME LTD  ", "1,234.50"},
                                                                  {"1002", "BOLT CO   ", "  750.00"},
                                                                  {"1003", "CRANE AG  ", "   10.00"}}));
    // The removals stand in the order they were made, and the last one as typed, not as proposed.
    const std::string layout = tp.readFile("LEDGER.LAY");
    EXPECT_NE(layout.find("remove all \"=\"\r\n"
                          "remove starts \"Ledger\"\r\n"
                          "remove contains \"continued\"\r\n"),
              std::string::npos)
        << layout;

    // Next month the page ends between other lines.
    tp.writeFile("NEXT.TXT",
                 "Ledger                    Page 1\r\n"
                 "==========================\r\n"
                 "2001 DELTA SA\r\n"
                 "==========================\r\n"
                 "Ledger                    Page 2\r\n"
                 "   (continued)\r\n"
                 "     Balance           5.00\r\n"
                 "2002 ECHO BV\r\n"
                 "     Balance       2,000.00\r\n");
    EXPECT_EQ(run({"NEXT.TXT", "LEDGER"}), 0);
    EXPECT_EQ(tp.readFile("LEDGER.QVR"),
              recordFileBytes(fields, {{"2001", "DELTA SA  ", "    5.00"}, {"2002", "ECHO BV   ", "2,000.00"}}));
    EXPECT_EQ(tp.console.errorText, "");
}

// A listing with a heading on every page, its layout kept as text; next
// month one file widens the size column and one value overflows.
TEST_F(LayoutScenario, AWidenedColumnIsToldAsDriftAndTheOldRecordFileKept) {
    const std::string listing =
        "Listing of /srv    Page 1\r\n"
        "-rw-r--r-- 1 ann  812 Jan  5 a.txt\r\n"
        "-rw-r--r-- 1 bob 4096 Feb 11 b.txt\r\n"
        "\f\r\n"
        "Listing of /srv    Page 2\r\n"
        "-rw-r--r-- 1 cy    17 Mar  9 c.txt\r\n";
    // The first entry gives the record's lines and columns, the others its fields counted from 0.
    // The types stand here alone; the layout text below repeats the positions without them.
    tp.writeFile("LS.DES", descriptionRecordBytes("Q&Vescrip.", 'A', 2, 2, 1, 34) +
                               descriptionRecordBytes("SIZE", 'N', 0, 0, 17, 20) +
                               descriptionRecordBytes("DATE", 'C', 0, 0, 22, 27));
    // Written with bare line feeds, as a text editor may leave it, though the program itself saves
    // carriage returns too; both must be read.
    tp.writeFile("LS.LAY",
                 "QVCARVE layout 1\n"
                 "record 2 2 1 34\n"
                 "field SIZE 0 0 17 20\n"
                 "field DATE 0 0 22 27\n"
                 "find starts \"-\"\n"
                 "heading PAGE 25 25 starts \"Listing\"\n");
    tp.writeFile("MAY.TXT", listing);
    ASSERT_EQ(run({"MAY.TXT", "LS"}), 0);
    // PAGE comes from the latest heading above each record, so the third record gets 2. Numbers
    // keep their leading blanks, as in " 812".
    EXPECT_EQ(tp.readFile("LS.QVR"),
              recordFileBytes({{"SIZE", 'N', 4, 0, 4}, {"DATE", 'C', 6}, {"PAGE", 'N', 1, 0, 1}},
                              {{" 812", "Jan  5", "1"}, {"4096", "Feb 11", "1"}, {"  17", "Mar  9", "2"}}));
    EXPECT_EQ(tp.console.errorText, "");
    // Read after a good run, so that the comparison below shows the failed run left these bytes
    // alone.
    const std::string kept = tp.readFile("LS.QVR");

    // All sizes now end one column further right, past the edge of SIZE: 812 would be cut to 81.
    // The dates move too, but "Jan  5" and "Mar  9" have a blank at the field's last column, so
    // only "Feb 11" is cut there.
    tp.writeFile("JUNE.TXT",
                 "Listing of /srv    Page 1\r\n"
                 "-rw-r--r-- 1 ann   812 Jan  5 a.txt\r\n"
                 "-rw-r--r-- 1 bob 14096 Feb 11 b.txt\r\n"
                 "-rw-r--r-- 1 cy     17 Mar  9 c.txt\r\n");
    // With all three records running past an edge the run fails with 2; in the next report one of
    // three is told as well, but the run still returns 0.
    EXPECT_EQ(run({"JUNE.TXT", "LS"}), 2);
    EXPECT_EQ(tp.readFile("LS.QVR"), kept) << "a layout that no longer fits keeps the old record file";
    EXPECT_EQ(tp.console.errorText,
              "qvcarve: text runs past the edge of SIZE in 3 records, first at line 2; DATE in 1 record, first at "
              "line 3\n"
              "qvcarve: The layout no longer fits JUNE.TXT: 3 of 3 records run past a field's edge\n");
    // The message file has the same count for each field as the console.
    EXPECT_NE(tp.readFile("QVRBATCH.MSG").find("  SIZE in 3 records, first at line 2\r\n"), std::string::npos);

    // One value wider than its column: told, and the rest still fits.
    tp.console.errorText.clear();
    // Only the line with 14096 is pushed right, by one column, so both SIZE and DATE are reported
    // for that line and the other two records fit.
    tp.writeFile("JULY.TXT",
                 "Listing of /srv    Page 1\r\n"
                 "-rw-r--r-- 1 ann  812 Jan  5 a.txt\r\n"
                 "-rw-r--r-- 1 bob 14096 Feb 11 b.txt\r\n"
                 "-rw-r--r-- 1 cy    17 Mar  9 c.txt\r\n");
    EXPECT_EQ(run({"JULY.TXT", "LS"}), 0);
    EXPECT_EQ(tp.console.errorText,
              "qvcarve: text runs past the edge of SIZE in 1 record, first at line 3; DATE in 1 record, first at "
              "line 3\n");
}

TEST_F(LayoutScenario, LayoutTextOfADescriptionAndOfAMissingOne) {
    // No INV.LAY is written, so the text has to come from the description alone and has no find,
    // end or heading lines.
    tp.writeFile("INV.DES", descriptionRecordBytes("Q&Vescrip.", 'A', 1, 2, 1, 24) +
                                descriptionRecordBytes("NAME", 'C', 0, 0, 0, 7));
    EXPECT_EQ(run({"--layout-text", "INV"}), 0);
    EXPECT_EQ(tp.console.text,
              "QVCARVE layout 1\n"
              "# The record as marked: first and last line, first and last column.\n"
              "record 1 2 1 24\n"
              "# Fields: name, lines and columns from the record's top left corner (0).\n"
              "field NAME 0 0 0 7\n");
    EXPECT_EQ(run({"--layout-text", "NONE"}), 2);
    // The exact match also shows that the first call wrote nothing to the error output, since the
    // console gathers text over both runs.
    EXPECT_EQ(tp.console.errorText, "qvcarve: File NONE.DES not found\n");
    // Neither call may leave the message file that the failed batch run above writes.
    EXPECT_FALSE(tp.exists("QVRBATCH.MSG"));
}

}  // namespace
