// QVCONV as a whole program: a memory screen, scripted keys, a virtual
// clock and a fresh directory; the checks are on the files written, the
// batch log and the screen.
#include <gtest/gtest.h>

#include <algorithm>
#include <deque>
#include <filesystem>
#include <set>
#include <stdexcept>

#include "common/program_error.h"
#include "common/runtime.h"
#include "convert/qvconv.h"
#include "tests/support/record_file_bytes.h"
#include "tests/support/test_platform.h"

namespace {

// Each word takes two bytes. The header below counts on this: four words fill its bytes 4 to 11.
std::string word(int v) { return wordBytes(v); }
using Field = FieldSpec;
// The caller keeps count and data in step: data holds recordCount records, each as long as the
// field widths together. For the sales file that is 2 times (6 + 8) = 28 bytes.
std::string recordFile(const std::vector<Field>& fields, int recordCount, const std::string& data) {
    return recordFileBytes(fields, recordCount, data);
}

// Two fields, NAME (C 6) and AMOUNT (N 8, two decimals), two records.
const std::string salesRecords = "SMITH 1,234.50JONES     7.00";
// The amounts are stored as text, the first one with a thousands comma. The converters therefore
// have to drop the comma and, in the formats that write plain numbers, the trailing zeros:
// "1,234.50" becomes 1234.5 and "    7.00" becomes 7.
std::string sales() { return recordFile({{"NAME", 'C', 6}, {"AMOUNT", 'N', 8, 2, 5}}, 2, salesRecords); }
// Damages exactly one byte and leaves the length alone, so a test can reach one check of the
// reader at a time. The offset counts from the start of the file and has to stay below 96 + 28 =
// 124, because operator[] does not check it.
std::string salesWith(std::size_t offset, char byte) {
    std::string s = sales();
    s[offset] = byte;
    return s;
}
// The header and each field descriptor take 32 bytes, so the descriptors start at 32 and 64 and
// the records at 32 + 2 * 32 = 96. The last value holds only for a file of two fields.
constexpr std::size_t nameDescriptor = 32;
constexpr std::size_t amountDescriptor = 64;
constexpr std::size_t dataStart = 96;

// The result with blanks deleted: the padding of the names is gone, text is quoted, numbers are
// not. It is 16 + 11 = 27 bytes long.
const std::string csvSup = "\"SMITH\",1234.5\r\n\"JONES\",7\r\n";

// A batch run's answer to the code page 437 question.
const std::string noCp437 = "Code page 437 characters (Y/N) ? N";
// A batch CSV run's answers to the questions that follow it.
const std::string noFieldNames = "Field names in the first row (Y/N) ? N";
// This question is left out when code page 437 was answered with Y, so this line belongs only in
// logs that also hold noCp437.
const std::string noByteOrderMark = "UTF-8 byte-order mark (Y/N) ? N";

// Builds the expected file byte by byte rather than with the program's own writer, so that an
// error in the writer cannot cancel itself out here. The date depends on the virtual clock; with
// another start date the three bytes after the first would differ.
std::string dbase3Sales() {
    std::string h;
    h += '\x03';
    h += static_cast<char>(88);  // the virtual clock's 19 December 1988
    h += static_cast<char>(12);
    h += static_cast<char>(19);
    // Two words give the record count, low word first: 2 and 0. Then come the header length, 32 +
    // 2 * 32 + 1 = 97, and the record length, 1 + 6 + 8 = 15. The remaining 17 + 1 + 2 bytes fill
    // the header up to 32.
    h += word(2) + word(0) + word(97) + word(15) + std::string(17, '\0') + '\x01' + std::string(2, '\0');
    // A descriptor is 32 bytes: the name padded with zeros to 11, the type letter, 4 zero bytes,
    // the length, the decimals and 14 zero bytes. A longer name needs fewer zeros after it, which
    // is why NAME has 7 and AMOUNT has 5.
    h += std::string("NAME") + std::string(7, '\0') + "C" + std::string(4, '\0') + '\x06' + '\0' +
         std::string(14, '\0');
    h += std::string("AMOUNT") + std::string(5, '\0') + "N" + std::string(4, '\0') + '\x08' + '\x02' +
         std::string(14, '\0');
    // The end mark of the descriptors is the 97th byte, the one that the header length includes
    // beyond the three blocks of 32.
    h += '\x0D';
    // The blank in front of each record is the dBASE deletion mark, meaning not deleted. The
    // amount loses its comma and is moved right to fill its 8 columns again: " 1234.50". The
    // expected file ends with the last record, with no end-of-file byte after it.
    return h + " SMITH  1234.50" + " JONES     7.00";
}

// The two DIF variants differ only in the LABEL, SIZE and COMMENT entries, which stand between the
// counts and DATA. The records are the same in both, so names only switches the middle part.
std::string difSales(bool names) {
    std::string s = "TABLE\r\n0,1\r\n\"SALES\"\r\nVECTORS\r\n0,2\r\n\"\"\r\nTUPLES\r\n0,2\r\n\"\"\r\n";
    // For each column the entries carry its number, 1 or 2, in the first value. The comment
    // repeats the decimals of the field: FIXED0 for NAME, FIXED2 for AMOUNT.
    if (names)
        s += "LABEL\r\n1,0\r\n\"NAME\"\r\nSIZE\r\n1,6\r\n\"\"\r\nCOMMENT\r\n1,0\r\n\"FIXED0\"\r\n"
             "LABEL\r\n2,0\r\n\"AMOUNT\"\r\nSIZE\r\n2,0\r\n\"\"\r\nCOMMENT\r\n2,0\r\n\"FIXED2\"\r\n";
    // In the data part a text is announced by 1,0 with the quoted string on the next line, a
    // number by 0 and its value with V on the next line. Each record starts with BOT, and EOD
    // closes the table.
    return s +
           "DATA\r\n0,0\r\n\"\"\r\n"
           "-1,0\r\nBOT\r\n1,0\r\n\"SMITH\"\r\n0,1234.5\r\nV\r\n"
           "-1,0\r\nBOT\r\n1,0\r\n\"JONES\"\r\n0,7\r\nV\r\n"
           "-1,0\r\nEOD\r\n";
}

// One program run and what it left behind.
class Scenario {
public:
    // The body runs after the members are built, so tp is ready here. Tests that need another
    // input overwrite or remove this file before they call run().
    Scenario() { tp.writeFile("SALES.QVR", sales()); }

    // No arguments means an interactive run that reads the scripted keys; with arguments it is a
    // batch run. The Runtime is new for each call but the platform is not, so files, unread keys
    // and screen pictures carry over to a second run in the same Scenario.
    int run(std::vector<std::string> args = {}) {
        Runtime rt(platform, std::move(args));
        return runQvconv(rt);
    }

    std::string log() const { return tp.readFile("QVRBATCH.MSG"); }
    // An empty line, the title line with the parameters as typed, then one line for each question
    // or message. Upper and lower case are kept: a run with "ascii SALES" has to log "ascii
    // SALES". Logs of several runs are compared by adding the results together.
    static std::string logOf(const std::string& parameters, const std::vector<std::string>& lines) {
        std::string s = "\r\n*********  QVCONV " + parameters + "  *********\r\n";
        for (const std::string& l : lines) s += l + "\r\n";
        return s;
    }
    // Lists the names directly in the test directory, subdirectories included but not their
    // contents. Comparing the whole set also catches files nobody expected, such as a leftover
    // temporary file or an unwanted log.
    std::set<std::string> files() const {
        std::set<std::string> names;
        for (const auto& e : std::filesystem::directory_iterator(tp.dir())) names.insert(e.path().filename());
        return names;
    }

    // Raw code page 437 text of row r, from column col, at key read n.
    std::string at(std::size_t n, int r, int col, std::size_t length) const {
        // Rows and columns count from 1 as on the screen, so column 1 is index 0. A key read that
        // never happened makes at() throw, which fails the test instead of reading past the end;
        // the callers mostly check the number with ASSERT_LT first.
        return keys.shots.at(n).rowBytes(r).substr(static_cast<std::size_t>(col - 1), length);
    }
    bool shows(std::size_t n, int r, int col, const std::string& text) const {
        // Compares exactly as many columns as text has bytes. A longer word on the screen also
        // matches, so callers add a trailing blank where the end matters, as in "\"JONES\",7 ".
        return at(n, r, col, text.size()) == text;
    }
    // Takes the column before the row, the reverse of at() and shows(). Each screen cell has two
    // characters in the attribute row, so column 25 starts at index 48.
    std::string attribute(std::size_t n, int col, int r) const {
        return keys.shots.at(n).rowAttributes(r).substr(static_cast<std::size_t>(2 * (col - 1)), 2);
    }
    // The first key read, from read n on, at which row r shows text at col.
    std::size_t firstShowing(int r, int col, const std::string& text, std::size_t from = 0) const {
        // The search includes from itself. To find a later occurrence, pass the number of the
        // earlier one plus 1.
        for (std::size_t n = from; n < keys.shots.size(); ++n)
            if (shows(n, r, col, text)) return n;
        // One past the last picture means not found. Check it against shots.size() before using it
        // as an index.
        return keys.shots.size();
    }
    // The two menus are told apart by their titles, which stand at different places. Tests use
    // this to see where the program was when it read a given key.
    bool showsFormatMenu(std::size_t n) const { return shows(n, 4, 3, "Output format selection:"); }
    bool showsOptionsMenu(std::size_t n) const { return shows(n, 7, 6, "Options:"); }

    // The texts of the prompt row at the key reads, each change once.
    std::vector<std::string> prompts() const {
        // Pictures exist only for key reads, so a text that came and went without waiting for a
        // key does not appear here. Empty rows are skipped and do not separate equal texts: the
        // same prompt twice in a row is listed once, even with a blank row between.
        std::vector<std::string> seen;
        for (const MemoryScreen& s : keys.shots) {
            // Columns 3 to 79, which leaves out the frame at both ends.
            std::string text = s.rowBytes(22).substr(2, 77);
            // On a row of blanks find_last_not_of returns npos, and npos + 1 wraps to 0, so the
            // whole text is erased and the row counts as empty.
            text.erase(text.find_last_not_of(' ') + 1);
            if (!text.empty() && (seen.empty() || seen.back() != text)) seen.push_back(text);
        }
        return seen;
    }

    // Looks at the live screen after the run, not at a picture, and compares characters only, not
    // attributes.
    bool screenIsBlank() const {
        for (int r = 1; r <= 25; ++r)
            if (tp.screen.rowBytes(r) != std::string(80, ' ')) return false;
        return true;
    }

    // Format, Delete blanks, code page 437, field names, byte-order mark, the
    // input name, Enter on both names.
    void convertSalesToCsv() {
        // Only queues keys; nothing happens until run(). Keys a test adds afterwards are read
        // after the second Enter, so they answer an overwrite question or a message if one
        // appears, and otherwise reach the options menu.
        keys.press({'4', 'Y', 'N', 'N', 'N'});
        keys.type("SALES");
        keys.press({Key::Enter, Key::Enter});
    }

    // Members are built in the order of declaration: keys needs the clock and screen of tp, and
    // platform needs both tp and keys. Changing the order would use objects before they exist.
    TestPlatform tp;
    ScriptKeyboard keys{&tp.clock, &tp.screen};
    Platform platform{tp.screen, keys, tp.clock, tp.files, tp.console};
};

// Gives the parameters as the log title shows them, separated by single blanks.
std::string joined(const std::vector<std::string>& args) {
    std::string s;
    for (const auto& a : args) s += (s.empty() ? "" : " ") + a;
    return s;
}

// ---------------------------------------------------------------- batch runs

TEST(QvconvBatch, KeywordFileAndOptionsGiveTheOutput) {
    struct Case {
        std::vector<std::string> args;
        std::string output;  // file name, empty: nothing converted
        std::string bytes;
        std::vector<std::string> logLines;
    };
    // Pairs of rows show that the keyword and the file name may come in either order, that case
    // does not matter, and that several words select one format, such as DIF and dif1. SUP answers
    // the blanks question with Y, RC puts a line end between fields and NONE puts nothing there.
    // An unknown keyword such as DBASE3 counts as no format at all.
    const Case cases[] = {
        {{"DB3", "SALES"}, "SALES.DBF", dbase3Sales(), {}},
        {{"SALES", "DB3"}, "SALES.DBF", dbase3Sales(), {}},
        {{"ascii", "SALES"},
         "SALES.TXT",
         "SMITH , 1234.50\r\nJONES ,    7.00\r\n",
         {"Delete blanks (Y/N) ? N", noCp437}},
        {{"ASCIIX", "SALES"},
         "SALES.TXT",
         "SMITH , 1234.50\r\nJONES ,    7.00\r\n",
         {"Delete blanks (Y/N) ? N", noCp437}},
        {{"TXT", "SALES", ";", "SUP"},
         "SALES.TXT",
         "SMITH;1234.5\r\nJONES;7\r\n",
         {"Delete blanks (Y/N) ? Y", noCp437}},
        {{"TXT", "SALES", "RC"},
         "SALES.TXT",
         "SMITH \r\n 1234.50\r\nJONES \r\n    7.00\r\n",
         {"Delete blanks (Y/N) ? N", noCp437}},
        {{"TXT", "SALES", "SUP", "NONE"},
         "SALES.TXT",
         "SMITH1234.5\r\nJONES7\r\n",
         {"Delete blanks (Y/N) ? Y", noCp437}},
        {{"CSV", "SALES.QVR", "sup"},
         "SALES.CSV",
         csvSup,
         {"Delete blanks (Y/N) ? Y", noCp437, noFieldNames, noByteOrderMark}},
        {{"SLK", "SALES"},
         "SALES.SLK",
         "ID;A\r\nC;Y1;X1;K\"SMITH\"\r\nC;X2;K1234.5\r\nC;Y2;X1;K\"JONES\"\r\nC;X2;K7\r\nE\r\n",
         {noCp437}},
        {{"SIF", "SALES"},
         "SALES.SIF",
         "3\r\n'NAME:K',\r\n'AMOUNT:K';\r\n'SMITH',\r\n1234.5;\r\n'JONES',\r\n7;\r\n",
         {noCp437}},
        {{"DIF2", "SALES"}, "SALES.DIF", difSales(false), {"DIF with field names (Y/N) ? N", noCp437}},
        {{"DIF", "SALES"}, "SALES.DIF", difSales(true), {"DIF with field names (Y/N) ? Y", noCp437}},
        {{"SALES", "dif1"}, "SALES.DIF", difSales(true), {"DIF with field names (Y/N) ? Y", noCp437}},
        {{"DBASE3", "SALES"}, "", "", {"Output format missing"}},
        {{"SALES"}, "", "", {"Output format missing"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(joined(c.args));
        // A new Scenario for each case, otherwise the output of an earlier case would still be
        // there and bring in the overwrite lines.
        Scenario s;
        EXPECT_EQ(s.run(c.args), c.output.empty() ? exitJobNotDone : 0);
        // The log is expected even when nothing was converted, because it is where the user finds
        // the reason.
        std::set<std::string> expectedFiles = {"SALES.QVR", "QVRBATCH.MSG"};
        if (!c.output.empty()) expectedFiles.insert(c.output);
        EXPECT_EQ(s.files(), expectedFiles);
        if (!c.output.empty()) {
            EXPECT_EQ(s.tp.readFile(c.output), c.bytes);
        }
        EXPECT_EQ(s.log(), Scenario::logOf(joined(c.args), c.logLines));
        EXPECT_EQ(s.keys.shots.size(), 0u) << "a batch run reads no key";
    }
}

// Both runs use one Scenario, so they share the directory and the log file. The dBASE III run asks
// nothing and leaves just its title; the CSV run must add its block behind that and not start the
// log again.
TEST(QvconvBatch, TheLogCollectsRunAfterRun) {
    Scenario s;
    s.run({"DB3", "SALES"});
    s.run({"CSV", "SALES", "SUP"});
    EXPECT_EQ(s.log(), Scenario::logOf("DB3 SALES", {}) +
                           Scenario::logOf("CSV SALES SUP",
                                           {"Delete blanks (Y/N) ? Y", noCp437, noFieldNames, noByteOrderMark}));
}

TEST(QvconvBatch, AnExistingOutputIsOverwritten) {
    Scenario s;
    // Longer than the 27 bytes that replace it, so a new file written over the old one without
    // shortening it would show a leftover tail.
    const std::string old = "old contents that are longer than the new ones, by far, really";
    s.tp.writeFile("SALES.CSV", old);
    EXPECT_EQ(s.run({"CSV", "SALES", "SUP"}), 0);
    EXPECT_EQ(s.tp.readFile("SALES.CSV"), csvSup);
    EXPECT_EQ(s.tp.readFile("SALES.CSV~"), old) << "nobody was asked: the old file is kept";
    EXPECT_EQ(s.log(), Scenario::logOf("CSV SALES SUP", {"Delete blanks (Y/N) ? Y", noCp437, noFieldNames,
                                                         noByteOrderMark, "Overwrite existing file SALES.CSV (Y/N) ? Y",
                                                         "Old file SALES.CSV kept as SALES.CSV~"}));
}

// One damaged input with the messages it leads to, in order. The batch and the interactive test
// share the cases; the last message is the one that batch mode also sends to the error output.
struct FailureCase {
    const char* what;
    std::string recordFile;  // empty: no SALES.QVR at all
    std::vector<std::string> messages;
};

const std::string wrongFormat = "SALES.QVR : wrong format, press any key";

// Puts the case's SALES.QVR in place, or takes it away.
void placeRecordFile(TestPlatform& tp, const FailureCase& c) {
    // Scenario has already written a good SALES.QVR, so the missing-file case has to delete it.
    if (c.recordFile.empty())
        std::filesystem::remove(tp.dir() / "SALES.QVR");
    else
        tp.writeFile("SALES.QVR", c.recordFile);
}

std::vector<FailureCase> failureCases() {
    // Words are stored low byte first, so changing the second byte makes a value negative: offsets
    // 13 and 15 in the header, 13 in a descriptor. Offset 14 of a descriptor holds the decimals; 9
    // decimals in the 8 bytes of AMOUNT cannot be. The cut files end at 20 bytes, inside the
    // header, and at 64 + 10 = 74, inside the second descriptor. Where a more exact message
    // exists, the general one follows it.
    return {
        {"missing file", "", {"File SALES.QVR not found, press any key"}},
        {"wrong tag", salesWith(1, 'X'), {wrongFormat}},
        {"kind 3", salesWith(3, '\x03'), {"SALES.QVR is a record file of a later kind (3), press any key"}},
        {"wrong second tag", salesWith(18, 'W'), {wrongFormat}},
        {"shorter than a header", sales().substr(0, 20), {wrongFormat}},
        {"negative record count",
         salesWith(13, '\xFF'),
         {"Invalid heading of file SALES.QVR, press any key", wrongFormat}},
        {"negative field count",
         salesWith(15, '\x80'),
         {"Invalid heading of file SALES.QVR, press any key", wrongFormat}},
        {"more decimals than bytes",
         salesWith(amountDescriptor + 14, '\x09'),
         {"Error in characteristics of field AMOUNT, press any key", wrongFormat}},
        {"negative length",
         salesWith(nameDescriptor + 13, '\xFF'),
         {"Error in characteristics of field NAME, press any key", wrongFormat}},
        {"file ends inside the descriptors", sales().substr(0, amountDescriptor + 10), {wrongFormat}},
    };
}

TEST(QvconvBatch, ARecordFileThatIsRefusedEndsTheRunWithItsMessages) {
    for (const FailureCase& c : failureCases()) {
        SCOPED_TRACE(c.what);
        Scenario s;
        placeRecordFile(s.tp, c);
        EXPECT_EQ(s.run({"CSV", "SALES", "SUP"}), exitJobNotDone);
        // The format questions are answered before the record file is opened, so their lines come
        // first even when the file is missing.
        std::vector<std::string> lines = {"Delete blanks (Y/N) ? Y", noCp437, noFieldNames, noByteOrderMark};
        lines.insert(lines.end(), c.messages.begin(), c.messages.end());
        EXPECT_EQ(s.log(), Scenario::logOf("CSV SALES SUP", lines));
        const std::string last = c.messages.back();
        // The error output gets only the last message, without the request for a key, which makes
        // no sense there. The log keeps the full text.
        EXPECT_EQ(s.tp.console.errorText, "qvconv: " + last.substr(0, last.find(", press any key")) + "\n");
        EXPECT_FALSE(s.tp.exists("SALES.CSV"));
    }
}

TEST(QvconvBatch, AnUnknownTypeLetterIsWarnedAboutAndReadAsCharacters) {
    Scenario s;
    // Offset 11 of a descriptor is the type letter, here 43 in the file. The field is still
    // converted like a C field, so the output equals that of the undamaged file and the run counts
    // as done.
    s.tp.writeFile("SALES.QVR", salesWith(nameDescriptor + 11, 'D'));
    EXPECT_EQ(s.run({"CSV", "SALES", "SUP"}), 0);
    EXPECT_EQ(s.log(),
              Scenario::logOf("CSV SALES SUP", {"Delete blanks (Y/N) ? Y", noCp437, noFieldNames, noByteOrderMark,
                                                "Possible type error in field NAME, press any key"}));
    EXPECT_EQ(s.tp.readFile("SALES.CSV"), csvSup);
}

TEST(QvconvBatch, AFileEndingInsideTheDataIsRefusedBeforeAnyOutput) {
    Scenario s;
    // 96 + 14 + 3 = 113 bytes: the first record is whole, the second stops after three bytes.
    s.tp.writeFile("SALES.QVR", sales().substr(0, dataStart + 14 + 3));
    s.tp.writeFile("SALES.CSV", "old");
    EXPECT_EQ(s.run({"CSV", "SALES", "SUP"}), exitJobNotDone);
    // No overwrite question in the log although SALES.CSV exists: the length of the input is
    // checked before the output name is dealt with, so the old file is never touched.
    EXPECT_EQ(s.log(),
              Scenario::logOf("CSV SALES SUP", {"Delete blanks (Y/N) ? Y", noCp437, noFieldNames, noByteOrderMark,
                                                "SALES.QVR ends inside its records, press any key"}));
    EXPECT_EQ(s.tp.readFile("SALES.CSV"), "old");
}

TEST(QvconvBatch, AnOutputThatCannotBeCreatedEndsTheRun) {
    Scenario s;
    // A directory under the output name makes creating the file fail whatever rights the test runs
    // with, which removing write permission would not do for root.
    std::filesystem::create_directory(s.tp.dir() / "SALES.CSV");
    EXPECT_EQ(s.run({"CSV", "SALES", "SUP"}), exitJobNotDone);
    EXPECT_EQ(s.tp.console.errorText, "qvconv: Cannot create file SALES.CSV\n");
    EXPECT_EQ(s.log(),
              Scenario::logOf("CSV SALES SUP", {"Delete blanks (Y/N) ? Y", noCp437, noFieldNames, noByteOrderMark,
                                                "Cannot create file SALES.CSV, press any key"}));
    EXPECT_TRUE(std::filesystem::is_directory(s.tp.dir() / "SALES.CSV"));
}

// The input on disk is SALES.QVR in each case, so the lower-case names also show that the input is
// found regardless of case. The new extension follows the name as typed, not the name on disk.
TEST(QvconvBatch, TheOutputExtensionTakesTheCaseOfTheName) {
    struct Case {
        std::vector<std::string> args;
        std::string output;
    } cases[] = {
        {{"CSV", "sales"}, "sales.csv"},
        {{"DB3", "sales.qvr"}, "sales.dbf"},
        {{"SLK", "SALES"}, "SALES.SLK"},
        {{"sales", "dif2"}, "sales.dif"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(joined(c.args));
        Scenario s;
        EXPECT_EQ(s.run(c.args), 0);
        // The whole set is compared, so a second output in the other case would be noticed, as
        // would a renamed input.
        EXPECT_EQ(s.files(), (std::set<std::string>{"SALES.QVR", "QVRBATCH.MSG", c.output}));
    }
}

TEST(QvconvBatch, ALongLinuxPathIsConvertedWhole) {
    Scenario s;
    const std::string folder = "q3-2024+east@hq";
    std::filesystem::create_directory(s.tp.dir() / folder);
    // The folder has 15 characters, so the name gets 200 - 15 - 5 = 180; the 5 stand for the slash
    // and the extension. The stem is 15 + 1 + 180 = 196 long and the whole path 200. The name
    // alone stays below the 255 bytes that Linux file systems allow.
    const std::string stem = folder + "/" + std::string(200 - folder.size() - 5, 's');
    ASSERT_EQ(stem.size() + 4, 200u);
    s.tp.writeFile(stem + ".qvr", sales());
    EXPECT_EQ(s.run({"DB3", stem}), 0);
    EXPECT_EQ(s.tp.readFile(stem + ".dbf"), dbase3Sales());
}

TEST(QvconvBatch, ANameTooLongIsRefusedNotCut) {
    Scenario s;
    // Cut to 255 characters this would name a file that is there.
    const std::string name = std::string(251, 'a') + ".qvr" + std::string(45, 'x');
    s.tp.writeFile(name.substr(0, 255), sales());
    EXPECT_EQ(s.run({"CSV", name}), exitJobNotDone);
    const std::string log = s.log();
    // The name has 251 + 4 + 45 = 300 characters. The message shortens it to the first 20 and the
    // last 17 with three dots between, 40 in all.
    const std::string message = "File name too long: " + std::string(20, 'a') + "..." + std::string(17, 'x') +
                                ", press any key\r\n";
    // Without this check a log shorter than the message would make the subtraction below wrap
    // around and substr throw. Only the end is compared, since the title line holds the full name.
    ASSERT_GE(log.size(), message.size());
    EXPECT_EQ(log.substr(log.size() - message.size()), message);
    EXPECT_EQ(s.files(), (std::set<std::string>{"SALES.QVR", "QVRBATCH.MSG", name.substr(0, 255)}));
}

TEST(QvconvBatch, AFileTheFormatCannotHoldEndsTheRunOnce) {
    Scenario s;
    std::vector<Field> fields;
    // dBASE II allows 32 fields in a file, so 33 is the smallest number it cannot hold.
    for (int i = 1; i <= 33; ++i) fields.push_back({"F" + std::to_string(i), 'C', 1});
    s.tp.writeFile("WIDE.QVR", recordFile(fields, 1, std::string(33, 'x')));
    EXPECT_EQ(s.run({"DB2", "WIDE"}), exitJobNotDone);
    const std::string log = s.log();
    const std::string header = Scenario::logOf("DB2 WIDE", {});
    // The title has to match first, because the count below starts right behind it. Only the
    // number of lines is checked, not the wording of the message.
    ASSERT_EQ(log.substr(0, header.size()), header);
    EXPECT_EQ(std::count(log.begin() + static_cast<long>(header.size()), log.end(), '\n'), 1)
        << "the run's one message, and no second attempt:\n"
        << log;
    EXPECT_FALSE(s.tp.exists("WIDE.DBF"));
}

TEST(QvconvBatch, AFullDiskEndsTheRunWithTheMessageLoggedAndTheOldOutputKept) {
    Scenario s;
    s.tp.writeFile("SALES.CSV", "old");
    // Built for its length: the disk is to have room for exactly the log up to the overwrite
    // answer, so the first byte of the output is the one that fails. A change in the questions or
    // their wording moves that limit, so this list has to follow.
    const std::string log = Scenario::logOf("CSV SALES SUP",
                                            {"Delete blanks (Y/N) ? Y", noCp437, noFieldNames, noByteOrderMark,
                                             "Overwrite existing file SALES.CSV (Y/N) ? Y"});
    s.tp.files.fullDiskAfterBytes(static_cast<std::int64_t>(log.size()));
    EXPECT_EQ(s.run({"CSV", "SALES", "SUP"}), exitJobNotDone);
    s.tp.files.fullDiskAfterBytes(-1);
    EXPECT_EQ(s.keys.shots.size(), 0u) << "nobody can press a key in a batch run";
    EXPECT_EQ(s.tp.console.errorText, "qvconv: Error writing file: SALES.CSV\n");
    EXPECT_EQ(s.tp.readFile("SALES.CSV"), "old");
    // Neither SALES.CSV~ nor a partly written file may remain: the old output stays under its own
    // name when the new one could not be finished.
    EXPECT_EQ(s.files(), (std::set<std::string>{"SALES.QVR", "SALES.CSV", "QVRBATCH.MSG"}));
    EXPECT_TRUE(s.screenIsBlank()) << "the screen found at start comes back";
}

TEST(QvconvBatch, SlashHPrintsTheConsoleHelpAndNothingElse) {
    for (const char* h : {"/H", "/h"}) {
        Scenario s;
        EXPECT_EQ(s.run({h}), 0);
        const std::string& out = s.tp.console.text;
        EXPECT_EQ(out.substr(0, 6), "\n<b>QV") << out;
        EXPECT_NE(out.find("qvconv DB3 SALES"), std::string::npos);
        EXPECT_NE(out.find("DIF2"), std::string::npos);
        // Help comes before the batch handling, so not even the title line of a log is written.
        EXPECT_EQ(s.files(), std::set<std::string>{"SALES.QVR"}) << "no batch log";
    }
}

// ---------------------------------------------------------- interactive runs

TEST(QvconvInteractive, TheTitleFrameTheFormatMenuAndTheScreenGivenBack) {
    Scenario s;
    // One Esc in the format menu leaves the program, so there is exactly one key read and picture
    // 0 is the first screen.
    s.keys.press({Key::Esc});
    EXPECT_EQ(s.run(), 0);
    ASSERT_EQ(s.keys.shots.size(), 1u);
    const std::string across(78, '\xCD');
    // 1 + 33 + 12 + 33 + 1 = 80 columns. The name itself starts at column 36, after the corner, 33
    // line characters and a blank; the attribute check below uses that column.
    EXPECT_EQ(s.at(0, 1, 1, 80), "\xC9" + std::string(33, '\xCD') + " VELTRAMOND " + std::string(33, '\xCD') + "\xBB");
    EXPECT_TRUE(s.shows(0, 2, 33, "FORMAT CONVERSION"));
    EXPECT_EQ(s.at(0, 3, 1, 80), "\xCC" + across + "\xB9");
    EXPECT_EQ(s.at(0, 23, 1, 80), "\xCC" + across + "\xB9");
    EXPECT_EQ(s.at(0, 25, 1, 80), "\xC8" + across + "\xBC");
    EXPECT_EQ(s.at(0, 24, 1, 1) + s.at(0, 24, 80, 1), "\xBA\xBA");
    EXPECT_EQ(s.attribute(0, 1, 1), "0A");
    EXPECT_EQ(s.attribute(0, 36, 1), "0E") << "the suite's name";
    EXPECT_EQ(s.attribute(0, 33, 2), "1E") << "the program's title";

    EXPECT_TRUE(s.showsFormatMenu(0));
    // Centred in the 78 columns of the work area by the widest item.
    const char* items[] = {" 0. Main menu ", " 1. ASCII ",
                           " 2. dBASE II ",  " 3. dBASE III ",
                           " 4. CSV ",       " 5. Multiplan (Symbolic SYLK) ",
                           " 6. DIF ",       " 7. SIF (Open Access I) "};
    // Item i stands in row 6 + i, which later tests use to find the highlighted item. The menu
    // goes on after these eight; the help test reaches item 10.
    for (int i = 0; i < 8; ++i) EXPECT_TRUE(s.shows(0, 6 + i, 25, items[i])) << items[i];
    EXPECT_EQ(s.attribute(0, 25, 7), "1E") << "item 1 is highlighted";

    EXPECT_TRUE(s.screenIsBlank());
    EXPECT_EQ(s.files(), std::set<std::string>{"SALES.QVR"}) << "no batch log";
}

TEST(QvconvInteractive, ConvertsToCsvThroughTheFileNameScreen) {
    Scenario s;
    s.convertSalesToCsv();
    s.keys.press({'0'});
    EXPECT_EQ(s.run(), 0);
    EXPECT_EQ(s.tp.readFile("SALES.CSV"), csvSup);

    // Pictures are looked up by content rather than by a fixed number, so a further question
    // before the file names would not shift these checks.
    const std::size_t input = s.firstShowing(11, 4, "Input file : ");
    ASSERT_LT(input, s.keys.shots.size());
    EXPECT_TRUE(s.shows(input, 5, 4, "Output format: CSV"));
    EXPECT_TRUE(s.shows(input, 14, 4, "Output file: "));
    const std::size_t output = s.firstShowing(14, 17, "SALES.CSV");
    ASSERT_LT(output, s.keys.shots.size()) << "the output name is made from the input name";
    EXPECT_TRUE(s.shows(output, 11, 17, "SALES.QVR")) << "the extension was added";

    // The last key, 0, was read in the options menu, so the last picture shows it.
    const std::size_t options = s.keys.shots.size() - 1;
    EXPECT_TRUE(s.showsOptionsMenu(options));
    EXPECT_TRUE(s.shows(options, 8, 6, std::string(8, '\xCD')));
    EXPECT_TRUE(s.shows(options, 12, 24, " 0. Main menu "));
    EXPECT_TRUE(s.shows(options, 14, 24, " 1. Next conversion "));
    EXPECT_TRUE(s.shows(options, 16, 24, " 2. Display the converted file "));
    EXPECT_EQ(s.attribute(options, 24, 14), "1E") << "Next conversion is highlighted";
}

TEST(QvconvInteractive, OptionsDisplayTheConvertedFileThenComeBack) {
    Scenario s;
    s.convertSalesToCsv();
    // In turn: display, accept the proposed name, any key on the page, Esc in the name field that
    // comes back, next conversion, Esc out of the format menu.
    s.keys.press({'2', Key::Enter, 'x', Key::Esc, '1', Key::Esc});
    EXPECT_EQ(s.run(), 0);
    const std::size_t name = s.firstShowing(12, 6, "Name of file to be displayed: ");
    ASSERT_LT(name, s.keys.shots.size());
    EXPECT_TRUE(s.shows(name, 12, 36, "SALES.CSV"));
    // Each key read gives one picture, so the steps can be counted from here: the page, the name
    // field again at +1, the options menu at +2 and the format menu at +3.
    const std::size_t page = name + 1;
    EXPECT_TRUE(s.shows(page, 4, 2, "\"SMITH\",1234.5 "));
    EXPECT_TRUE(s.shows(page, 5, 2, "\"JONES\",7 "));
    EXPECT_TRUE(s.shows(page, 24, 3, "   Press any key to continue or [ESC] to stop"));
    EXPECT_TRUE(s.showsOptionsMenu(page + 2)) << "Esc in the name field";
    EXPECT_TRUE(s.showsFormatMenu(page + 3)) << "Next conversion";
    EXPECT_EQ(s.keys.remaining(), 0u);
}

TEST(QvconvInteractive, EscOnAFormatQuestionBringsTheMenuBackOnTheSameItem) {
    struct Case {
        const char* what;
        std::vector<KeyCode> keys;
        int item;
    };
    // The first question depends on the format: blanks for ASCII and CSV, field names for DIF,
    // code page 437 for SYLK. Cases with an extra answer reach a later question.
    const Case cases[] = {
        {"Esc on Delete blanks, CSV", {'4', Key::Esc}, 4},       {"Esc on Delete blanks, ASCII", {'1', Key::Esc}, 1},
        {"Esc in the delimiter field", {'1', 'N', Key::Esc}, 1}, {"Esc on DIF with field names", {'6', Key::Esc}, 6},
        {"Esc on code page 437, SYLK", {'5', Key::Esc}, 5},      {"Esc on code page 437, CSV", {'4', 'Y', Key::Esc}, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Scenario s;
        for (KeyCode k : c.keys) s.keys.press({k});
        s.keys.press({Key::Esc});
        EXPECT_EQ(s.run(), 0);
        const std::size_t menu = s.keys.shots.size() - 1;
        EXPECT_TRUE(s.showsFormatMenu(menu));
        EXPECT_EQ(s.attribute(menu, 25, 6 + c.item), "1E");
        // The menu starts on item 1, so for other items this shows that the highlight really
        // moved. For item 1 itself the neighbour, item 2, is checked.
        EXPECT_NE(s.attribute(menu, 25, 6 + (c.item == 1 ? 2 : 1)), "1E");
        EXPECT_EQ(s.files(), std::set<std::string>{"SALES.QVR"});
    }
}

TEST(QvconvInteractive, TheDelimiterBoxTakesOneCharacter) {
    struct Case {
        KeyCode key;
        std::string bytes;
    };
    // Del empties the box, so the fields follow each other directly. Ctrl-Enter enters a line end,
    // which puts each field on a line of its own.
    const Case cases[] = {
        {';', "SMITH;1234.5\r\nJONES;7\r\n"},
        {Key::Del, "SMITH1234.5\r\nJONES7\r\n"},
        {Key::CtrlEnter, "SMITH\r\n1234.5\r\nJONES\r\n7\r\n"},
    };
    for (const Case& c : cases) {
        Scenario s;
        s.keys.press({'1', 'Y', c.key, Key::Enter, 'N'});
        s.keys.type("SALES");
        s.keys.press({Key::Enter, Key::Enter, '0'});
        EXPECT_EQ(s.run(), 0);
        EXPECT_EQ(s.tp.readFile("SALES.TXT"), c.bytes);
        const std::size_t box = s.firstShowing(22, 3, "Field delimiter: [,]");
        EXPECT_LT(box, s.keys.shots.size()) << "the delimiter so far is proposed";
    }
}

TEST(QvconvInteractive, ALineEndDelimiterShowsAsAnArrowAndStaysWhenAccepted) {
    Scenario s;
    s.keys.press({'1', 'Y', Key::CtrlEnter, Key::Enter, 'N'});
    s.keys.type("SALES");
    s.keys.press({Key::Enter, Key::Enter, '1'});
    // The second round accepts the proposed delimiter and both file names with Enter. Its Y
    // answers the overwrite question, since the first round has already written SALES.TXT.
    s.keys.press({'1', 'Y', Key::Enter, 'N', Key::Enter, Key::Enter, 'Y', '0'});
    EXPECT_EQ(s.run(), 0);
    // Byte 19 hex is the down arrow in code page 437; it stands for the line end, which cannot be
    // shown in a box of one character.
    const std::size_t box = s.firstShowing(22, 3, "Field delimiter: [\x19]");
    EXPECT_LT(box, s.keys.shots.size()) << "the second conversion proposes the line end";
    EXPECT_EQ(s.tp.readFile("SALES.TXT"), "SMITH\r\n1234.5\r\nJONES\r\n7\r\n");
    EXPECT_EQ(s.keys.remaining(), 0u);
}

TEST(QvconvInteractive, UpInTheOutputFieldGoesBackAndTheOutputNameIsMadeAgain) {
    Scenario s;
    s.keys.press({'3'});
    s.keys.type("SALES");
    // X overtypes the S of the proposed name, Up returns to the input field, and Enter there makes
    // the output name anew. The three Esc then lead from the output field to the input field, to
    // the format menu and out.
    s.keys.press({Key::Enter, 'X', Key::Up, Key::Enter, Key::Esc, Key::Esc, Key::Esc});
    EXPECT_EQ(s.run(), 0);
    const std::size_t typed = s.firstShowing(14, 17, "XALES.DBF");
    ASSERT_LT(typed, s.keys.shots.size());
    // SALES.DBF was also on the screen before the X, so the search has to start after the typed
    // name to prove that it came back.
    const std::size_t again = s.firstShowing(14, 17, "SALES.DBF", typed + 1);
    ASSERT_LT(again, s.keys.shots.size()) << "the typed name is lost";
    EXPECT_TRUE(s.showsFormatMenu(s.keys.shots.size() - 1)) << "Esc in the input field";
    EXPECT_EQ(s.files(), std::set<std::string>{"SALES.QVR"});
}

TEST(QvconvInteractive, AfterADbaseConversionTheFormatMenuComesBack) {
    for (KeyCode item : {'2', '3'}) {
        Scenario s;
        s.keys.press({item});
        s.keys.type("SALES");
        s.keys.press({Key::Enter, Key::Enter, '0'});
        EXPECT_EQ(s.run(), 0);
        EXPECT_TRUE(s.tp.exists("SALES.DBF"));
        EXPECT_TRUE(s.showsFormatMenu(s.keys.shots.size() - 1)) << "no options";
    }
}

TEST(QvconvInteractive, EscDuringTheRunAsksAndDoesWhatTheUserSays) {
    struct Case {
        const char* what;
        std::vector<KeyCode> answers;
        std::string file;  // empty: no output left
        bool options;      // options menu next, else the format menu
    };
    // The Esc is noticed after the first record, so an abandoned output that is kept holds just
    // SMITH. Esc on the second question counts as no. The options menu follows only when a file is
    // left to display.
    const Case cases[] = {
        {"go on", {'N'}, csvSup, true},
        {"abandon, do not keep", {'Y', 'N'}, "", false},
        {"abandon, Esc", {'Y', Key::Esc}, "", false},
        {"abandon, keep", {'y', 'Y'}, "\"SMITH\",1234.5\r\n", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Scenario s;
        s.convertSalesToCsv();
        s.keys.pressDuringWork(Key::Esc);
        for (KeyCode k : c.answers) s.keys.press({k});
        // In both menus 0 means the main menu, so one key ends the run whichever menu comes next.
        s.keys.press({'0'});
        EXPECT_EQ(s.run(), 0);
        const std::size_t asked = s.firstShowing(22, 3, "Abandon processing file SALES.QVR (Y/N) ? ");
        ASSERT_LT(asked, s.keys.shots.size());
        EXPECT_TRUE(s.shows(asked, 24, 3, "Press [ESC] at anytime to stop conversion"));
        EXPECT_TRUE(s.shows(asked, 20, 23, "Number of records processed: 1____"));
        if (c.file.empty()) {
            EXPECT_FALSE(s.tp.exists("SALES.CSV"));
        } else {
            EXPECT_EQ(s.tp.readFile("SALES.CSV"), c.file);
        }
        const std::size_t last = s.keys.shots.size() - 1;
        EXPECT_EQ(c.options ? s.showsOptionsMenu(last) : s.showsFormatMenu(last), true);
    }
}

TEST(QvconvInteractive, ARefusedRecordFileIsReportedAndTheNameEditedAgain) {
    for (const FailureCase& c : failureCases()) {
        SCOPED_TRACE(c.what);
        Scenario s;
        placeRecordFile(s.tp, c);
        s.keys.press({'4', 'Y', 'N', 'N', 'N'});
        s.keys.type("SALES");
        s.keys.press({Key::Enter});
        // Each message waits for a key of its own. With one key too few, the Esc meant for the
        // input field would dismiss the last message and the pictures counted from the end would
        // be off.
        for (std::size_t i = 0; i < c.messages.size(); ++i) s.keys.press({' '});
        s.keys.press({Key::Esc, Key::Esc});
        EXPECT_EQ(s.run(), 0);
        std::vector<std::string> expected = {"Delete blanks (Y/N) ?", "Code page 437 characters (Y/N) ?",
                                             "Field names in the first row (Y/N) ?", "UTF-8 byte-order mark (Y/N) ?"};
        expected.insert(expected.end(), c.messages.begin(), c.messages.end());
        EXPECT_EQ(s.prompts(), expected);
        // The last two keys are Esc in the input field and Esc in the format menu, so the field is
        // in the last picture but one.
        const std::size_t again = s.keys.shots.size() - 2;
        EXPECT_TRUE(s.shows(again, 11, 17, "SALES.QVR")) << "the name stays for correction";
        EXPECT_TRUE(s.showsFormatMenu(again + 1)) << "Esc in the input field";
    }
}

TEST(QvconvInteractive, AnUnknownTypeLetterIsAcceptedAfterTheWarning) {
    Scenario s;
    s.tp.writeFile("SALES.QVR", salesWith(nameDescriptor + 11, 'D'));
    s.keys.press({'4', 'Y', 'N', 'N', 'N'});
    s.keys.type("SALES");
    // The blank dismisses the warning, which comes after Enter on the input name and before the
    // output field. The next Enter accepts the output name.
    s.keys.press({Key::Enter, ' ', Key::Enter, '0'});
    EXPECT_EQ(s.run(), 0);
    EXPECT_EQ(s.prompts(),
              (std::vector<std::string>{"Delete blanks (Y/N) ?", "Code page 437 characters (Y/N) ?",
                                        "Field names in the first row (Y/N) ?", "UTF-8 byte-order mark (Y/N) ?",
                                        "Possible type error in field NAME, press any key"}));
    EXPECT_EQ(s.tp.readFile("SALES.CSV"), csvSup);
}

TEST(QvconvInteractive, TheOutputNameIsCheckedBeforeTheRun) {
    struct Case {
        const char* what;
        bool directory;  // SALES.CSV is a directory, else an old file
        std::vector<KeyCode> answers;
        std::string prompt;
    };
    const Case cases[] = {
        {"cannot be created", true, {' '}, "Cannot create file SALES.CSV, press any key"},
        {"existing, answer N", false, {'N'}, "Overwrite existing file SALES.CSV (Y/N) ?"},
        {"existing, answer Esc", false, {Key::Esc}, "Overwrite existing file SALES.CSV (Y/N) ?"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Scenario s;
        if (c.directory)
            std::filesystem::create_directory(s.tp.dir() / "SALES.CSV");
        else
            s.tp.writeFile("SALES.CSV", "old");
        s.convertSalesToCsv();
        for (KeyCode k : c.answers) s.keys.press({k});
        // One Esc each for the output field, the input field and the format menu. The third
        // picture from the end is therefore the output field after the refusal.
        s.keys.press({Key::Esc, Key::Esc, Key::Esc});
        EXPECT_EQ(s.run(), 0);
        EXPECT_EQ(s.prompts(), (std::vector<std::string>{"Delete blanks (Y/N) ?", "Code page 437 characters (Y/N) ?",
                                                         "Field names in the first row (Y/N) ?",
                                                         "UTF-8 byte-order mark (Y/N) ?", c.prompt}));
        const std::size_t again = s.keys.shots.size() - 3;
        EXPECT_TRUE(s.shows(again, 14, 17, "SALES.CSV")) << "the output field is edited again";
        if (!c.directory) {
            EXPECT_EQ(s.tp.readFile("SALES.CSV"), "old");
        }
    }
}

TEST(QvconvInteractive, YesToTheOverwriteQuestionConverts) {
    Scenario s;
    s.tp.writeFile("SALES.CSV", "old");
    s.convertSalesToCsv();
    // Y is read after Enter on the output name, when the question is on the screen; 0 then leaves
    // the options menu.
    s.keys.press({'Y', '0'});
    EXPECT_EQ(s.run(), 0);
    EXPECT_EQ(s.tp.readFile("SALES.CSV"), csvSup);
}

TEST(QvconvInteractive, AFullDiskEndsTheProgramAfterTheMessage) {
    Scenario s;
    // An interactive run writes no log, so the limit can be 0 and the first output byte fails. One
    // key for the message has to be enough: the program then ends by itself, without a menu, and
    // still returns 0.
    s.tp.files.fullDiskAfterBytes(0);
    s.convertSalesToCsv();
    s.keys.press({' '});
    EXPECT_EQ(s.run(), 0);
    EXPECT_EQ(s.prompts().back(), "Error writing file: SALES.CSV, press any key");
    EXPECT_EQ(s.keys.remaining(), 0u);
    EXPECT_TRUE(s.screenIsBlank());
}

TEST(QvconvInteractive, F1ShowsTheHelpOfWhereTheUserIs) {
    struct Case {
        const char* what;
        std::vector<KeyCode> before;
        std::string firstHelpLine;
    };
    // The highlight starts on item 1, so two Down reach item 3 and six reach item 7. One Up gives
    // item 0, and a second one wraps round to the last item, 10. The file name cases go through
    // SYLK, which asks a single question first.
    const Case cases[] = {
        {"menu item 0", {Key::Up}, " Main menu"},
        {"menu item 3", {Key::Down, Key::Down}, " dBASE III"},
        {"menu item 7", {Key::Down, Key::Down, Key::Down, Key::Down, Key::Down, Key::Down}, " SIF (Open Access I)"},
        {"menu item 10", {Key::Up, Key::Up}, " SQLite database"},
        {"input file", {'5', 'N'}, " Input file"},
        {"output file", {'5', 'N', 'S', 'A', 'L', 'E', 'S', Key::Enter}, " Output file"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Scenario s;
        for (KeyCode k : c.before) s.keys.press({k});
        // The blank closes the help. Three Esc are enough from the deepest place, the output
        // field; from the menu one suffices and the others stay unread, so the remaining keys are
        // not checked here.
        s.keys.press({Key::F1, ' ', Key::Esc, Key::Esc, Key::Esc});
        s.run();
        // The help box is recognised by its upper left corner at row 6, column 18; its first text
        // line is one row down and one column right.
        const std::size_t help = s.firstShowing(6, 18, "\xC9");
        ASSERT_LT(help, s.keys.shots.size());
        EXPECT_TRUE(s.shows(help, 7, 19, c.firstHelpLine)) << s.at(help, 7, 19, 43);
    }
}

TEST(QvconvInteractive, WildcardsInTheInputFieldOpenTheChooser) {
    Scenario s;
    // The directory holds one record file, so accepting the chooser's proposal with Enter leads to
    // SALES.QVR without moving the highlight.
    s.keys.press({'4', 'Y', 'N', 'N', 'N', '*', Key::Enter, Key::Enter, Key::Enter, Key::Enter, '0'});
    EXPECT_EQ(s.run(), 0);
    EXPECT_EQ(s.tp.readFile("SALES.CSV"), csvSup);
    const std::size_t chooser = s.firstShowing(2, 5, "[", 0);
    ASSERT_LT(chooser, s.keys.shots.size());
    EXPECT_NE(s.keys.shots[chooser].rowText(3).find("SALES.QVR"), std::string::npos);
}

// Accented text goes out in UTF-8 unless the stored code page 437 bytes are
// asked for, by the answer or by the batch option.
TEST(QvconvCharacters, CodePage437IsWrittenOnlyWhenAskedFor) {
    struct Case {
        const char* what;
        std::vector<std::string> args;  // empty: interactive, with the answer
        KeyCode answer;
        std::string bytes;
    };
    // Byte 82 hex is the accented e of code page 437, which takes two bytes in UTF-8, C3 A9. The
    // plain letters are the same in both, so only this one tells the two outputs apart.
    const std::string utf8 = "\"SMIT\xc3\xa9\",1234.5\r\n\"JONES\",7\r\n";
    const std::string cp437 = "\"SMIT\x82\",1234.5\r\n\"JONES\",7\r\n";
    const Case cases[] = {
        {"answer N", {}, 'N', utf8},
        {"answer Y", {}, 'y', cp437},
        {"batch", {"CSV", "SALES", "SUP"}, 0, utf8},
        {"batch with cp437", {"CSV", "SALES", "cp437", "SUP"}, 0, cp437},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Scenario s;
        // Offset 96 + 4 is the fifth character of the first record, so the H of SMITH becomes the
        // accented letter.
        s.tp.writeFile("SALES.QVR", salesWith(dataStart + 4, '\x82'));
        if (c.args.empty()) {
            // No byte-order mark is asked about for code page 437.
            s.keys.press({'4', 'Y', c.answer, 'N'});
            // This N answers the byte-order mark question. Sent after a Y to code page 437, it
            // would land in the input field and spoil the file name.
            if (c.answer == 'N') s.keys.press({'N'});
            s.keys.type("SALES");
            s.keys.press({Key::Enter, Key::Enter, '0'});
        }
        EXPECT_EQ(s.run(c.args), 0);
        EXPECT_EQ(s.tp.readFile("SALES.CSV"), c.bytes);
    }
    // The option is also taken in capitals, and the log shows it as a Y to the question. SYLK asks
    // nothing else, so this is its only line.
    Scenario s;
    s.run({"SLK", "SALES", "CP437"});
    EXPECT_EQ(s.log(), Scenario::logOf("SLK SALES CP437", {"Code page 437 characters (Y/N) ? Y"}));
}

}  // namespace
