/*
 * Checks that a report gives the same lines and columns whether it is read forward or backward. A
 * test that reads a report writes REPORT.TXT, opens it, calls reset and compares lineAt and
 * cellsAt with results worked out beforehand. Opening straight through rt.bufferedInput leaves the
 * way of reading alone, bytes as they are by default, while openReport picks it from the text;
 * that choice stays when another file is opened behind the reader. Several cases put a character
 * or a line end across the edge of a block. The cells are read with the steps of many bytes at
 * once both allowed and forbidden, and must agree.
 */
#include "prepare/report_reader.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <random>
#include <string>
#include <vector>

#include "common/buffered_file.h"
#include "common/runtime.h"
#include "tests/support/test_runtime.h"
#include "tests/support/param_names.h"

namespace {

class ReportReaderTest : public RuntimeTest {
protected:
    // Goes past openReport, so a reader that has opened nothing else takes each byte as a
    // character. ASSERT_TRUE returns only from this helper: after a failed open the calling test
    // still runs on.
    void open(const std::string& bytes) {
        tp.writeFile("REPORT.TXT", bytes);
        ASSERT_TRUE(rt.bufferedInput.openInput("REPORT.TXT", false));
    }

    // googletest builds a new fixture for each test, so neither the lines held nor the way of
    // reading passes from one test to the next. Within a test that opens several files both stay
    // until reset or openReport is called.
    ReportReader reader{rt};

    // Reads the report from line 1 on, then scrolls back from past its end a
    // line at a time, each scroll reading the lines held backward, and checks
    // every line both ways. Line 1 is read forward again whenever the lines
    // held come back to it, so the backward reading reaches line 2.
    void expectLinesBothWays(const std::vector<std::string>& lines) {
        const int n = static_cast<int>(lines.size());
        auto lineOf = [&](int k) { return k <= n ? lines[k - 1] : std::string(); };
        // lineAt answers from the lines held without reading, so without this reset a file just
        // opened would still show lines of the one before it.
        reader.reset();
        for (int k = 1; k <= n + 2; ++k) EXPECT_EQ(reader.lineAt(k), lineOf(k)) << "forward, line " << k;
        EXPECT_EQ(reader.pastEndLines(), std::max(reader.bottom() - n, 0));
        reader.lineAt(n + ReportReader::height + 1);
        while (reader.top() > 2) {
            ASSERT_TRUE(reader.scrollBack(1));
            for (int k = reader.top(); k <= reader.bottom(); ++k)
                EXPECT_EQ(reader.lineAt(k), lineOf(k)) << "backward, line " << k;
            EXPECT_EQ(reader.pastEndLines(), std::max(reader.bottom() - n, 0));
        }
    }
};

// The last line has its line end too, which must not count as the start of a further line. With
// lines = 0 the report is an empty file.
std::string numberedReport(int lines, const char* lineEnd) {
    std::string s;
    for (int i = 1; i <= lines; ++i) s += "line " + std::to_string(i) + lineEnd;
    return s;
}

struct LineEndCase {
    std::string bytes;
    std::vector<std::string> lines;
};

// ReportReaderTest already derives from testing::Test, so only the parameter interface is added;
// TestWithParam would bring in a second testing::Test.
class LineEnds : public ReportReaderTest, public ::testing::WithParamInterface<LineEndCase> {};

TEST_P(LineEnds, ForwardAndBackwardReadTheSameLines) {
    const LineEndCase& c = GetParam();
    open(c.bytes);
    expectLinesBothWays(c.lines);
}

// CR LF, LF and CR each end a line, but LF CR is two line ends: "a\n\rb" has an empty line in the
// middle. In "a\r\r\nb\n" the first CR ends "a" and the CR LF after it ends an empty line, which a
// backward reading must pair in the same way. Bytes 0x1A at the end of the file are not a line,
// while one inside a line is kept. The literal around that one is split because \x1ab would be
// read as a single escape.
INSTANTIATE_TEST_SUITE_P(
    Table, LineEnds,
    ::testing::Values(LineEndCase{"ab\r\ncd\r\n", {"ab", "cd"}}, LineEndCase{"ab\ncd\n", {"ab", "cd"}},
                      LineEndCase{"ab\rcd\r", {"ab", "cd"}}, LineEndCase{"ab\ncd", {"ab", "cd"}},
                      LineEndCase{"\r\n\r\nx", {"", "", "x"}}, LineEndCase{"a\n\rb", {"a", "", "b"}},
                      LineEndCase{"a\r\r\nb\n", {"a", "", "b"}}, LineEndCase{"", {}}, LineEndCase{"\n", {""}},
                      LineEndCase{"x\r", {"x"}}, LineEndCase{"x\n\x1a\x1a", {"x"}},
                      LineEndCase{"a\x1a"
                                  "b\r\n",
                                  {"a\x1a"
                                   "b"}}),
    [](const auto& info) { return caseName(info.index, std::to_string(info.param.lines.size()) + " lines"); });

TEST_F(ReportReaderTest, LfAndCrLfReportsShowTheSameLinesInAnyOrder) {
    // Lines crossing block boundaries, empty lines, the longest line.
    std::vector<std::string> lines;
    // Every seventh row is empty, and the dots give the others up to 89 more characters, so line
    // ends fall at ever different places. Row 200 is not a multiple of 7 and so really gets its
    // 254 characters.
    for (int i = 1; i <= 400; ++i)
        lines.push_back(i % 7 == 0 ? std::string()
                        : i == 200 ? std::string(254, 'w')
                                   : "row " + std::to_string(i) + std::string(i % 90, '.'));
    const char* ends[] = {"\n", "\r\n", "\r"};
    for (const char* end : ends) {
        std::string bytes;
        for (const auto& l : lines) bytes += l + end;
        open(bytes);
        reader.reset();
        // Mixes steps of one line (15 to 16, 80 to 79), long jumps both ways, and 401, the first
        // line past the end. Each change of direction makes the reader find its place again from
        // the lines it holds.
        const int order[] = {1,   15,  16,  80,  79,  40,  1,   200, 401, 420, 400, 380, 360,
                             340, 320, 300, 280, 260, 150, 399, 2,   387, 386, 385, 30};
        for (int line : order) {
            const std::string expected = line <= 400 ? lines[line - 1] : "";
            // For the line ends of one character end[1] is the terminating null of the literal, so
            // the index stays within it.
            EXPECT_EQ(reader.lineAt(line), expected) << "line " << line << " with line end " << int(end[0]) << end[1];
            // These lines are already held, so asking for them moves nothing; the loop checks the
            // whole ring after the jump, not just the line asked for.
            for (int k = reader.top(); k <= reader.bottom(); ++k)
                ASSERT_EQ(reader.lineAt(k), k <= 400 ? lines[k - 1] : "") << "line " << k;
        }
    }
}

TEST_F(ReportReaderTest, ReportOfMoreThan32767LinesIsReadWithoutWrapping) {
    open(numberedReport(40000, "\n"));
    reader.reset();
    EXPECT_EQ(reader.lineAt(32768), "line 32768");
    EXPECT_EQ(reader.lineAt(40000), "line 40000");
    EXPECT_EQ(reader.lineAt(40001), "");
    EXPECT_EQ(reader.lineAt(39970), "line 39970");
    EXPECT_EQ(reader.lineAt(32767), "line 32767");
}

TEST_F(ReportReaderTest, ShortReportIsFollowedByEmptyLines) {
    open("one\r\ntwo\r\nthree");
    reader.reset();
    // Three of the 15 lines held come from the report, the last of them without a line end, which
    // leaves 15 - 3 = 12.
    EXPECT_EQ(reader.initialPastEnd(), 12);
    EXPECT_EQ(reader.lineAt(3), "three");
    EXPECT_EQ(reader.lineAt(4), "");
    EXPECT_EQ(reader.lineAt(0), "");
}

TEST_F(ReportReaderTest, FifteenLineReportHasNoEmptyLineAfterReset) {
    open(numberedReport(15, "\r\n"));
    reader.reset();
    EXPECT_EQ(reader.initialPastEnd(), 0);
    EXPECT_EQ(reader.pastEndLines(), 0);
    reader.lineAt(16);
    EXPECT_EQ(reader.pastEndLines(), 1);
}

struct ReportTextCase {
    const char* what;
    std::string bytes;
    std::vector<std::string> lines;  // code page 437
    bool utf8;
    int replaced;
    int cutLines;
};

class ReportText : public ReportReaderTest, public ::testing::WithParamInterface<ReportTextCase> {};

// The characters of each line whichever way it is read, and what the pass
// at opening told about the report.
TEST_P(ReportText, LinesAsShownAndTheNotice) {
    // The scan is complete as soon as openReport returns, so it is checked before any line is
    // asked for. A character two columns wide counts once in replaced though it gives two
    // look-alikes: the case with four replaced has three narrow ones and one wide.
    const ReportTextCase& c = GetParam();
    tp.writeFile("REPORT.TXT", c.bytes);
    ASSERT_TRUE(reader.openReport("REPORT.TXT"));
    EXPECT_EQ(reader.scan().utf8, c.utf8);
    EXPECT_EQ(reader.scan().replaced, c.replaced);
    EXPECT_EQ(reader.scan().cutLines, c.cutLines);
    EXPECT_FALSE(reader.scan().binary);
    expectLinesBothWays(c.lines);
}

constexpr int longest = ReportReader::longestLine;
const std::string aLongest(longest, 'a');
// The fill constructor of std::string repeats a single char, so a character of several bytes needs
// this loop.
std::string repeatedText(const std::string& s, int n) {
    std::string r;
    for (int i = 0; i < n; ++i) r += s;
    return r;
}

// Limits count columns, not bytes: 32767 characters of two bytes each are still a whole line. In
// the case of many TABs, 32767 / 8 + 10 gives 4105 of them; 4095 reach column 32760, and the next
// would end at 32768, so it is cut at 32767 and the x is lost. One malformed byte anywhere makes
// the whole report byte for byte, which is why the well-formed pair C3 A9 after "caf\xE9 " stays
// two characters.
INSTANTIATE_TEST_SUITE_P(
    Reports, ReportText,
    ::testing::Values(
        ReportTextCase{"32767 characters are a line, more are cut",
                       "ok\r\n" + aLongest + "\r\n" + std::string(longest + 246, 'b') + "\r\nnext\r\n" + aLongest + "c",
                       {"ok", aLongest, std::string(longest, 'b'), "next", aLongest},
                       false,
                       0,
                       2},
        ReportTextCase{"TAB to the next multiple of 8",
                       "a\tb\r\n\tx\r\n1234567\t8\t\r\n12345678\tx",
                       {"a       b", "        x", "1234567 8       ", "12345678        x"},
                       false,
                       0,
                       0},
        ReportTextCase{"TABs beyond the last column",
                       std::string(longest / 8 + 10, '\t') + "x\n",
                       {std::string(longest, ' ')},
                       false,
                       0,
                       1},
        ReportTextCase{"UTF-8",
                       "jos\xC3\xA9  \xE2\x95\x94\xE2\x95\x90 1\r\n\xC2\xA2\t\xC3\xBC",
                       {"jos\x82  \xC9\xCD 1", "\x9B       \x81"},
                       true,
                       0,
                       0},
        ReportTextCase{"UTF-8 beyond code page 437",
                       "\xC5\x81\xC3\xB3"
                       "d\xC5\xBA \xE2\x82\xAC"
                       "5 \xE6\x97\xA5|\r\n",
                       // The wide character's look-alike in both its columns.
                       {"L\xA2"
                        "dz E5 ??|"},
                       true,
                       4,
                       0},
        ReportTextCase{"UTF-8 zero-width marks take no column",
                       "\xEF\xBB\xBFname\r\nCafe\xCC\x81|",
                       // The BOM before the first column is left out, the accent
                       // composes with its letter.
                       {"name", "Caf\x82|"},
                       true,
                       1,
                       0},
        ReportTextCase{"UTF-8 line cut by characters, not bytes",
                       repeatedText("\xC3\xA9", longest) + "\n" + repeatedText("\xC3\xA9", longest + 46) + "\nend",
                       {std::string(longest, '\x82'), std::string(longest, '\x82'), "end"},
                       true,
                       0,
                       1},
        ReportTextCase{"not UTF-8: byte for byte", "caf\xE9 \xC3\xA9\r\n", {"caf\xE9 \xC3\xA9"}, false, 0, 0},
        ReportTextCase{
            "a character cut by the line end is not UTF-8", "ab\xC3\r\n\xA9", {"ab\xC3", "\xA9"}, false, 0, 0}),
    [](const auto& info) {
        // googletest takes only letters, digits and underscores in these names and needs each to
        // be unique, so two descriptions may not differ in punctuation alone. The cast is needed
        // because isalnum is undefined for negative values, which a plain char above 0x7F may
        // have.
        std::string name;
        for (char c : std::string(info.param.what)) name += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
        return name;
    });

// A character of two, three and four bytes cut by the end of the first
// block, at each of its bytes, reads whole both ways.
TEST_F(ReportReaderTest, AUtf8CharacterCutByTheEndOfABlock) {
    constexpr int block = BufferedFile::blockSize;
    const struct {
        std::string bytes;
        std::string cp437;
    } characters[] = {{"\xC3\xA9", "\x82"}, {"\xE2\x95\x94", "\xC9"}, {"\xF0\x9F\x98\x80", "??"}};  // a wide emoji
    for (const auto& c : characters) {
        // inside is how many bytes of the character lie in the first block; it runs from 1 to one
        // less than its length, so both blocks hold a part each time.
        for (int inside = 1; inside < static_cast<int>(c.bytes.size()); ++inside) {
            std::string bytes;
            std::vector<std::string> lines;
            // Each filler line takes 100 bytes, so once the loop has run it leaves 101 to 200
            // bytes before the character. The unsigned subtraction below therefore cannot wrap,
            // and before is 100 to 199 long.
            while (block - inside - static_cast<int>(bytes.size()) > 200) {
                bytes += std::string(99, 'f') + "\n";
                lines.push_back(std::string(99, 'f'));
            }
            // One byte less than the room left, since the "1" takes the last one. With inside = 2
            // the bytes E2 95 then end the first block and 94 begins the second.
            const std::string before(block - inside - bytes.size() - 1, 'x');
            bytes += before + "1" + c.bytes + "2\r\nnext";
            lines.push_back(before + "1" + c.cp437 + "2");
            lines.push_back("next");
            tp.writeFile("REPORT.TXT", bytes);
            ASSERT_TRUE(reader.openReport("REPORT.TXT"));
            EXPECT_TRUE(reader.scan().utf8);
            SCOPED_TRACE(inside);
            expectLinesBothWays(lines);
        }
    }
}

// The scan is filled in by hand, no report is opened. The part about cut lines has two wordings:
// it names the limit when it stands alone and is shorter when it follows the replaced characters.
TEST_F(ReportReaderTest, NoticeTellsReplacedCharactersAndCutLines) {
    ReportScan scan;
    EXPECT_EQ(reportNotice(scan), "");
    scan.replaced = 1;
    EXPECT_EQ(reportNotice(scan), "1 character beyond code page 437 kept as UTF-8");
    scan.cutLines = 3;
    EXPECT_EQ(reportNotice(scan), "1 character beyond code page 437 kept as UTF-8, 3 long lines cut");
    scan.replaced = 0;
    EXPECT_EQ(reportNotice(scan), "3 lines cut to 32767 characters");
}

// The line end of the last long line starts just before, at and just after
// the first block boundary.
TEST_F(ReportReaderTest, LineEndsAtABlockBoundary) {
    constexpr int block = BufferedFile::blockSize;
    for (const std::string end : {"\r\n", "\r", "\n"}) {
        for (int offset : {block - 2, block - 1, block}) {
            std::vector<std::string> lines;
            std::string bytes;
            // Fills up with short lines until the rest fits in one line that is not cut. A pass
            // adds at most 101 bytes and runs only with more than 32767 to go, so bytes never
            // grows past offset.
            while (offset - static_cast<int>(bytes.size()) > ReportReader::longestLine) {
                lines.push_back(std::string(99, 'f'));
                bytes += lines.back() + end;
            }
            lines.push_back(std::string(offset - bytes.size(), 'x'));
            lines.push_back("next");
            lines.push_back("");
            // lines[lines.size() - 3] is the line of x, so its end starts exactly at byte offset.
            // With CR LF and offset = block - 1, the CR is the last byte of the first block and
            // the LF the first of the second. The doubled end at the close gives the empty third
            // line.
            bytes += lines[lines.size() - 3] + end + "next" + end + end;
            open(bytes);
            SCOPED_TRACE(std::to_string(offset) + " " + std::to_string(int(end[0])));
            expectLinesBothWays(lines);
        }
    }
}

// Where a run of records ends: past the last line of a short report, or
// once bringing the line in read beyond the end of a longer one.
TEST_F(ReportReaderTest, ReportEndsBeforeTheLineAfterItsLast) {
    const struct {
        int lines;
        std::int32_t last;
    } cases[] = {{0, 0}, {3, 3}, {14, 14}, {15, 15}, {16, 16}, {40, 40}};
    for (const auto& c : cases) {
        open(numberedReport(c.lines, "\r\n"));
        reader.reset();
        // The lines must be asked for in rising order. From 15 lines up the answer rests on
        // pastEndLines, which speaks of all lines held: in the report of 16 lines, asking for 17
        // and then again for 16 would give true for both.
        for (std::int32_t line = 1; line <= c.last + 1; ++line)
            EXPECT_EQ(reader.endedBefore(line), line > c.last) << c.lines << " lines, line " << line;
    }
}

}  // namespace

namespace {

// The text of each column, "" for the second half of a wide character.
std::vector<std::string> columnTexts(const LineCells& cells) {
    // Makes copies, because columnsText returns views into cells.text, which changes when the
    // reader fills that slot again. emplace_back is needed since a string_view does not turn into
    // a string implicitly.
    std::vector<std::string> texts;
    for (std::int32_t c = 1; c <= cells.columns(); ++c) texts.emplace_back(cells.columnsText(c, c));
    return texts;
}

struct CellsCase {
    const char* what;
    std::string line;
    std::vector<std::string> columns;
    std::string cp437;
};

const std::string middle = "\xE4\xB8\xAD";  // 中, two columns
const std::string acute = "\xCC\x81";       // combining, no column
const std::string lacking = "\xC5\x82";     // ł: code page 437 lacks it, so the report is read as Unicode

// Blanks for a TAB are counted from columns, not from bytes or characters: after the wide
// character two columns are taken and six blanks follow, after the letter with its accent one is
// taken and seven follow. A mark after a wide character joins its first column, so the second
// stays empty. When no composed form exists in code page 437, the plain letter is left.
const CellsCase cellsCases[] = {
    {"wide", middle + "\xE6\x96\x87|", {middle, "", "\xE6\x96\x87", "", "|"}, "????|"},
    {"fullwidth", "\xEF\xBC\xA6\xEF\xBC\xAF", {"\xEF\xBC\xA6", "", "\xEF\xBC\xAF", ""}, "????"},
    {"emoji of four bytes",
     "a\xF0\x9F\x98\x80"
     "b",
     {"a", "\xF0\x9F\x98\x80", "", "b"},
     "a??b"},
    {"combining accent composes", "e" + acute + "x", {"e" + acute, "x"}, "\x82x"},
    {"two marks, no composed form in code page 437",
     "e" + acute +
         "\xCC\xA3"
         "x",
     {"e" + acute + "\xCC\xA3", "x"},
     "ex"},
    {"mark after a wide character", middle + acute + "x", {middle + acute, "", "x"}, "??x"},
    {"zero-width space",
     "a\xE2\x80\x8B"
     "b",
     {"a\xE2\x80\x8B", "b"},
     "ab"},
    {"BOM at the line start is left out",
     "\xEF\xBB\xBF"
     "ab",
     {"a", "b"},
     "ab"},
    {"mark at the line start is left out", acute + "a", {"a"}, "a"},
    {"nothing but marks", "\xE2\x80\x8B" + acute, {}, ""},
    {"TAB after a wide character", middle + "\tx", {middle, "", " ", " ", " ", " ", " ", " ", "x"}, "??      x"},
    {"TAB after a combined letter",
     "e" + acute + "\tx",
     {"e" + acute, " ", " ", " ", " ", " ", " ", " ", "x"},
     "\x82       x"},
    {"look-alikes",
     lacking + "\xCE\xA9\xE2\x82\xAC",
     {lacking, "\xCE\xA9", "\xE2\x82\xAC"},
     "l\xEA"
     "E"},
};

// TearDown also runs after a failed assertion, so the narrow setting does not reach the tests that
// follow.
class UnicodeCells : public ReportReaderTest, public ::testing::WithParamInterface<bool> {
protected:
    void SetUp() override { allowWideReportSteps(GetParam()); }
    void TearDown() override { allowWideReportSteps(true); }
};
INSTANTIATE_TEST_SUITE_P(Steps, UnicodeCells, ::testing::Bool(),
                         [](const auto& info) { return std::string(info.param ? "Wide" : "Narrow"); });

// The reference stays good through the checks because lineAt is asked for the same line, which is
// held already. In the case "wide" starts is 0, 3, 3, 6, 6, 7: five columns, five characters of
// code page 437, and a last offset equal to the 7 bytes of text.
void expectCells(ReportReader& reader, std::int32_t line, const CellsCase& c) {
    const LineCells& cells = reader.cellsAt(line);
    EXPECT_EQ(columnTexts(cells), c.columns) << c.what;
    EXPECT_EQ(reader.lineAt(line), c.cp437) << c.what;
    EXPECT_EQ(cells.columns(), static_cast<std::int32_t>(reader.lineAt(line).size())) << c.what;
    EXPECT_EQ(cells.starts.back(), cells.text.size()) << c.what;
}

// Each case on a line of its own, forward and backward.
TEST_P(UnicodeCells, ColumnsAsATerminalShowsThem) {
    std::string report;
    for (const CellsCase& c : cellsCases) report += c.line + "\r\n";
    tp.writeFile("REPORT.TXT", report);
    ASSERT_TRUE(reader.openReport("REPORT.TXT"));
    ASSERT_TRUE(reader.unicode());
    reader.reset();
    const auto n = static_cast<std::int32_t>(std::size(cellsCases));
    for (std::int32_t line = 1; line <= n; ++line) expectCells(reader, line, cellsCases[line - 1]);
    EXPECT_EQ(reader.cellsAt(n + 1).columns(), 0);
    // With line n + 20 held, top is at least n + 6, so none of the cases is held any more and the
    // loop below has to read them backward.
    reader.lineAt(n + 20);
    for (std::int32_t line = n; line >= 1; --line) expectCells(reader, line, cellsCases[line - 1]);
}

// The report may change once opened: bytes that are no UTF-8 are then
// each a column of U+FFFD.
TEST_P(UnicodeCells, BytesThatAreNoUtf8AreEachAColumn) {
    tp.writeFile("REPORT.TXT", lacking + "\r\n" + lacking + "\r\n");
    ASSERT_TRUE(reader.openReport("REPORT.TXT"));
    ASSERT_TRUE(reader.unicode());
    // Only the file changes, the reader stays in Unicode mode; openReport would find these bytes
    // not to be UTF-8 and give no cells. C3 is followed by b, which cannot continue it, so C3 is a
    // column alone and b is kept. The last line breaks off within a character at the end of the
    // file.
    tp.writeFile("REPORT.TXT",
                 "a\xFF\xC3"
                 "b\r\n\xE2\x94|\r\nx\xF0\x9F");
    ASSERT_TRUE(rt.bufferedInput.openInput("REPORT.TXT", false));
    reader.reset();
    const std::string r = "\xEF\xBF\xBD";
    EXPECT_EQ(columnTexts(reader.cellsAt(1)), (std::vector<std::string>{"a", r, r, "b"}));
    EXPECT_EQ(reader.lineAt(1), "a??b");
    EXPECT_EQ(columnTexts(reader.cellsAt(2)), (std::vector<std::string>{r, r, "|"}));
    EXPECT_EQ(columnTexts(reader.cellsAt(3)), (std::vector<std::string>{"x", r, r}));
    EXPECT_EQ(reader.lineAt(3), "x??");
}

// Long lines, some of them across the end of a block, are read whole
// both ways; a longer one is cut to its first 32767 columns, a wide
// character that would end beyond them left out.
TEST_P(UnicodeCells, LongLinesAreReadWhole) {
    std::string unit = "ab" + middle + lacking;  // five columns
    std::string wide;
    for (int i = 0; i < 1000; ++i) wide += unit;
    std::string wideCp437;
    for (int i = 0; i < 1000; ++i) wideCp437 += "ab??l";
    std::vector<std::string> lines;
    std::string report;
    for (int k = 0; k < 30; ++k) {
        // The growing tail of z shifts each line against the block edges, so a different byte of
        // the unit may fall there.
        report += wide + std::string(static_cast<std::size_t>(k), 'z') + "\n";
        lines.push_back(wideCp437 + std::string(static_cast<std::size_t>(k), 'z'));
    }
    // The wide character would need columns 32767 and 32768, so it is dropped whole and the line
    // ends at 32766. In the next line the accent adds no column: it stays with the y in column
    // 32767, and only the Y is cut.
    report += std::string(longest - 1, 'x') + middle + "\n";
    lines.push_back(std::string(longest - 1, 'x'));
    report += std::string(longest, 'y') + acute + "Y\n";
    lines.push_back(std::string(longest, 'y'));
    tp.writeFile("REPORT.TXT", report);
    ASSERT_TRUE(reader.openReport("REPORT.TXT"));
    ASSERT_TRUE(reader.unicode());
    EXPECT_EQ(reader.scan().cutLines, 1);
    expectLinesBothWays(lines);
    reader.reset();
    const LineCells& first = reader.cellsAt(1);
    EXPECT_EQ(first.columns(), 5000);
    EXPECT_EQ(first.text, wide);
    EXPECT_TRUE(first.secondHalf(4));
    EXPECT_EQ(reader.cellsAt(32).columnsText(longest, longest), "y" + acute);
}

// Random lines of every kind of character the steps of many bytes at once
// take or leave, many of them ending or holding a character cut around the
// 64th byte, read with those steps and without: lines and cells the same.
class WideAndNarrowCells : public ReportReaderTest {
protected:
    // Holds copies, so that the results of one way of reading outlive the next; line k is at index
    // k - 1 in all three vectors.
    struct Read {
        std::vector<std::string> lines, texts;
        std::vector<std::vector<std::uint32_t>> starts;
    };
    Read readAll(bool wide, std::int32_t count) {
        // Must come before reset, which reads the first 15 lines at once.
        allowWideReportSteps(wide);
        Read r;
        // EXPECT_TRUE, as the ASSERT macros return without a value and cannot be used in a
        // function that returns a Read.
        EXPECT_TRUE(rt.bufferedInput.openInput("REPORT.TXT", false));
        reader.reset();
        for (std::int32_t line = 1; line <= count; ++line) {
            r.lines.push_back(reader.lineAt(line));
            const LineCells& cells = reader.cellsAt(line);
            r.texts.push_back(cells.text);
            r.starts.push_back(cells.starts);
        }
        // Back from the end, each line read backward again.
        for (std::int32_t line = count; line >= 1; --line) {
            const std::size_t k = static_cast<std::size_t>(line - 1);
            EXPECT_EQ(reader.lineAt(line), r.lines[k]) << "backward, line " << line;
            EXPECT_EQ(reader.cellsAt(line).starts, r.starts[k]) << "backward, line " << line;
        }
        allowWideReportSteps(true);
        return r;
    }
};

TEST_F(WideAndNarrowCells, GiveTheSameLinesAndCells) {
    const std::vector<std::string> pieces = {
        "a",  "Zebra ", "1,234.56",  "\xC5\x81\xC3\xB3\x64\xC5\xBA",  // Łódź
        "\xC5\xBB\xC3\xB3\xC5\x82\xC4\x87", "\xC4\x8C\x65\xC5\xA1\x74\x69\x6E\x61", "\xCE\x91\xCE\xB8\xCE\xAE\xCE\xBD\xCE\xB1",
        "\xD0\x9C\xD0\xBE\xD1\x81\xD0\xBA\xD0\xB2\xD0\xB0", "\xE7\x8E\x8B\xE5\xB0\x8F\xE6\x98\x8E",  // 王小明
        "\xEA\xB9\x80\xEB\xAF\xBC\xEC\xA4\x80",                                                  // 김민준
        "\xE3\x81\x8B\xE3\x82\x99",  // か and a combining voiced mark
        "\xE2\x94\x80\xE2\x95\x90", "\xE2\x82\xAC", "\xE4\xB7\x80",  // box lines, euro, a hexagram of one column
        "e\xCC\x81", "\xCC\x81", "\xE2\x80\x8B", "\t", "\xF0\x9F\x98\x80", "\x01", "\x7F", "\xC2\x85",
        "\x80", "\xC3", "\xE4\xB8", "\xC0\xAF", "\xE0\x80\xAF", "\xED\xA0\x80", "\xF8", "\xFF", "\xF0\x9F",
        "\xED\x9F\xBF", "\xE0\xA4\x95", "\xDF\xBF", "\xC2\xA0", "\xEF\xBF\xBD", "\xEF\xBB\xBF",
    };
    // The seed is fixed and the generator's output is laid down by the standard, so every run has
    // the same report. Taking the remainder keeps it so, since the results of the standard
    // distributions may differ between libraries.
    std::mt19937 random(1989);
    const auto pick = [&](std::size_t n) { return static_cast<std::size_t>(random() % n); };
    std::string report;
    std::int32_t count = 0;
    for (int k = 0; k < 3000; ++k) {
        std::string line;
        // Gives 56 to 65 letters for even k and 120 to 129 for odd, so the piece after them starts
        // shortly before or after byte 64 or 128. With 63 letters a character of two bytes has its
        // first byte as the 64th and its second beyond it. The three pieces of plain ASCII at the
        // front of the list are left out.
        if (k % 3 == 0) {
            // ASCII up to around the end of a block of 64, then a character.
            line.assign(56 + pick(10) + (k % 2 == 0 ? 0 : 64), 'x');
            line += pieces[3 + pick(pieces.size() - 3)];
        }
        // A length to reach, not an exact one: the last piece may go beyond it, and a start that
        // is already longer gets nothing added.
        const std::size_t length = pick(k % 50 == 0 ? 3000 : 200);
        // Mostly characters the wide steps take, now and then any other.
        while (line.size() < length) line += pieces[pick(random() % 8 == 0 ? pieces.size() : 12)];
        // No piece holds a CR or LF, so each pass adds exactly one line and count stays right.
        report += line + (k % 7 == 0 ? "\n" : "\r\n");
        ++count;
    }
    // The random report holds malformed bytes, so openReport would not read it as Unicode. This
    // short one sets the mode, and readAll then opens the other behind it.
    tp.writeFile("REPORT.TXT", lacking + "\r\n");
    ASSERT_TRUE(reader.openReport("REPORT.TXT"));
    ASSERT_TRUE(reader.unicode());
    tp.writeFile("REPORT.TXT", report);
    const Read narrow = readAll(false, count);
    const Read wide = readAll(true, count);
    for (std::size_t k = 0; k < narrow.lines.size(); ++k) {
        ASSERT_EQ(wide.lines[k], narrow.lines[k]) << "line " << k + 1;
        ASSERT_EQ(wide.texts[k], narrow.texts[k]) << "line " << k + 1;
        ASSERT_EQ(wide.starts[k], narrow.starts[k]) << "line " << k + 1;
    }
}

// The differing last character shows whether the end of the line was reached or lost.
TEST_F(ReportReaderTest, A5000CharacterLineIsReadWhole) {
    const std::string line = std::string(4999, 'q') + "!";
    open(line + "\r\nnext\r\n");
    expectLinesBothWays({line, "next"});
}

// Being UTF-8 is not enough for cells: the accented letter is in code page 437 as 0x82, so the
// line of that page already says everything.
TEST_F(ReportReaderTest, AReportWithinCodePage437HasNoCells) {
    tp.writeFile("REPORT.TXT", "jos\xC3\xA9\r\n");
    ASSERT_TRUE(reader.openReport("REPORT.TXT"));
    EXPECT_FALSE(reader.unicode());
    reader.reset();
    EXPECT_EQ(reader.lineAt(1), "jos\x82");
    EXPECT_EQ(reader.cellsAt(1).columns(), 0);
}

}  // namespace
