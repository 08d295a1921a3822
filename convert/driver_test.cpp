/*
 * Checks how command line words become a menu item, an output format and conversion settings, and
 * that the help file keeps up with the program. The keyword and parameter tests run tables of
 * cases, and the tests that read settings start each case with a fresh ConversionSettings, so
 * nothing carries over. The help tests look at QVCONV.HLP itself: as raw bytes for line ends and
 * wording, and through loadHelpSection for the numbered sections.
 */
#include <gtest/gtest.h>

#include <map>
#include <set>

#include "common/help_viewer.h"
#include "common/runtime.h"
#include "common/screen.h"
#include "convert/qvconv.h"
#include "tests/support/test_platform.h"

namespace {

// The word has to match as a whole, in either case: "Asci" gives 1, but "TX" and "ASCIIX" give 0,
// which stands for no keyword, just as a file name like "SALES" does.
TEST(FormatKeyword, NamesTheMenuItemWithoutRegardToCase) {
    struct Case {
        const char* keyword;
        int item;
    };
    const Case cases[] = {
        {"TXT", 1},   {"ascii", 1}, {"Asci", 1}, {"asc", 1},    {"DB2", 2},   {"db3", 3},
        {"DBF", 3},   {"csv", 4},   {"CVS", 4},  {"Sylk", 5},   {"SLK", 5},   {"SIF", 7},
        {"DBASE", 0}, {"TX", 0},    {"", 0},     {"ASCIIX", 0}, {"SALES", 0},
    };
    for (const Case& c : cases) {
        // Only fills the reference parameter here; the next test checks what the keywords do to
        // it.
        bool difFieldNames = false;
        EXPECT_EQ(formatItemOfKeyword(c.keyword, difFieldNames), c.item) << c.keyword;
    }
}

TEST(FormatKeyword, DifKeywordsDecideTheFieldNames) {
    // Both starting values are tried because one alone could hide a keyword that leaves the flag
    // as it was: DIF2 must turn true into false, DIF and DIF1 false into true, and CSV must keep
    // either.
    for (bool before : {false, true}) {
        bool names = before;
        EXPECT_EQ(formatItemOfKeyword("dif", names), 6);
        EXPECT_TRUE(names);
        names = before;
        EXPECT_EQ(formatItemOfKeyword("DIF1", names), 6);
        EXPECT_TRUE(names);
        names = before;
        EXPECT_EQ(formatItemOfKeyword("DIF2", names), 6);
        EXPECT_FALSE(names);
        names = before;
        EXPECT_EQ(formatItemOfKeyword("CSV", names), 4);
        EXPECT_EQ(names, before) << "only the DIF keywords touch the field names";
    }
}

// Menu items count from 1, so item 6 is expected[5], DIF, and item 7 is expected[6], SIF.
TEST(FormatMenu, ItemsGiveTheirFormatsWithDifBeforeSif) {
    const OutputFormat expected[] = {OutputFormat::ASCII, OutputFormat::DBASE2, OutputFormat::DBASE3, OutputFormat::CSV,
                                     OutputFormat::SYLK,  OutputFormat::DIF,    OutputFormat::SIF};
    for (int item = 1; item <= 7; ++item) EXPECT_EQ(formatOfMenuItem(item), expected[item - 1]) << item;
    // The blank at the end belongs to the title, and the comparison fails without it.
    EXPECT_STREQ(formatTitle(OutputFormat::ASCII), "ASCII with field delimiter ");
    EXPECT_STREQ(formatTitle(OutputFormat::DBASE3), "dBASE III");
}

TEST(BatchParameters, KeywordFileAndOptions) {
    struct Case {
        std::vector<std::string> args;
        int item;
        const char* input;
        bool keepBlanks;
        std::uint8_t delimiter;
    };
    // The keyword may stand before or after the file name; without one the item is 0 and the first
    // word is the input. "ASCIIX" counts as ASCII here although formatItemOfKeyword refuses it.
    // The options may come in either order. RC and CR both give delimiter 10, NONE gives 0, a
    // single letter is raised to a capital, and of two delimiters the later one wins, so RC
    // followed by "|" gives "|". Longer words such as "SUPPRESS" and "NONEXX" change nothing.
    const Case cases[] = {
        {{"DB3", "SALES"}, 3, "SALES", true, ','},
        {{"SALES", "DB3"}, 3, "SALES", true, ','},
        {{"ASCIIX", "SALES"}, 1, "SALES", true, ','},
        {{"DBASE3", "SALES"}, 0, "DBASE3", true, ','},
        {{"SALES"}, 0, "SALES", true, ','},
        {{"TXT", "SALES", ";", "SUP"}, 1, "SALES", false, ';'},
        {{"TXT", "SALES", "sup", ";"}, 1, "SALES", false, ';'},
        {{"TXT", "SALES", "RC"}, 1, "SALES", true, 10},
        {{"TXT", "SALES", "SUP", "cr"}, 1, "SALES", false, 10},
        {{"TXT", "SALES", "blank"}, 1, "SALES", true, ' '},
        {{"TXT", "SALES", "SPACE"}, 1, "SALES", true, ' '},
        {{"TXT", "SALES", "NONE"}, 1, "SALES", true, 0},
        {{"TXT", "SALES", "RC", "|"}, 1, "SALES", true, '|'},
        {{"TXT", "SALES", "NONE", "BLANK"}, 1, "SALES", true, ' '},
        {{"TXT", "SALES", "x"}, 1, "SALES", true, 'X'},
        {{"TXT", "SALES", "SUPPRESS"}, 1, "SALES", true, ','},
        {{"TXT", "SALES", "NONEXX"}, 1, "SALES", true, ','},
        {{"CSV", "C:\\DATA\\SALES.QVR", "SUP"}, 4, "C:\\DATA\\SALES.QVR", false, ','},
    };
    for (const Case& c : cases) {
        ConversionSettings s;
        const int item = readBatchParameters(c.args, s);
        std::string line;
        // Joins the case's words, so that a failed check shows the command line it came from.
        for (const auto& a : c.args) line += a + " ";
        EXPECT_EQ(item, c.item) << line;
        EXPECT_EQ(s.inputFileName, c.input) << line;
        EXPECT_EQ(s.keepBlanks, c.keepBlanks) << line;
        EXPECT_EQ(s.fieldDelimiter, c.delimiter) << line;
    }
}

TEST(BatchParameters, Cp437AsThirdOrFourthParameter) {
    struct Case {
        std::vector<std::string> args;
        bool cp437;
        std::uint8_t delimiter;
    };
    // CP437 is taken in the fifth place too, as the last case shows. "CP4370" and "437" leave both
    // the flag and the comma delimiter alone, so a near miss is not mistaken for a delimiter
    // either.
    const Case cases[] = {
        {{"CSV", "SALES"}, false, ','},
        {{"CSV", "SALES", "CP437"}, true, ','},
        {{"SALES", "SYLK", "SUP", "cp437"}, true, ','},
        {{"TXT", "SALES", "cp437", ";"}, true, ';'},
        {{"TXT", "SALES", "CP4370"}, false, ','},
        {{"TXT", "SALES", "437"}, false, ','},
        {{"TXT", "SALES", ";", "SUP", "CP437"}, true, ';'},
    };
    for (const Case& c : cases) {
        ConversionSettings s;
        readBatchParameters(c.args, s);
        EXPECT_EQ(s.cp437Output, c.cp437) << c.args.back();
        EXPECT_EQ(s.fieldDelimiter, c.delimiter) << c.args.back();
    }
}

TEST(BatchParameters, AWordNothingTakesIsNamed) {
    struct Case {
        std::vector<std::string> args;
        const char* notTaken;
    };
    // An empty result means that each word was taken. Place matters for delimiters: ";" is
    // accepted as the third word but named when it comes fifth, after SUP and CP437, and so is RC.
    // Misspellings such as "CP473" and "name" are named as typed, while readBatchParameters passes
    // over a word like "SUPPRESS" without changing a setting.
    const Case cases[] = {
        {{"TXT", "SALES", ";", "SUP", "CP437"}, ""},    {{"TXT", "SALES", "-", "rc", "sup", "names", "bom"}, ""},
        {{"SQLITE", "SALES", "APPEND", "NONE"}, ""},    {{"TXT", "SALES", ";", "SUP", "CP473"}, "CP473"},
        {{"TXT", "SALES", "SUPPRESS"}, "SUPPRESS"},     {{"TXT", "SALES", "SUP", "CP437", ";"}, ";"},
        {{"TXT", "SALES", "SUP", "CP437", "RC"}, "RC"}, {{"CSV", "SALES", "name"}, "name"},
    };
    for (const Case& c : cases) EXPECT_EQ(batchWordNotTaken(c.args), c.notTaken) << c.args.back();
}

TEST(BatchParameters, TheInputNameIsNeverCut) {
    // A name too long for a file name is refused when the run takes it.
    ConversionSettings s;
    const std::string longName(300, 'a');
    // The keyword comes first, so the 300 letters are the second word; they must come back in full
    // and still in small letters.
    EXPECT_EQ(readBatchParameters({"CSV", longName}, s), 4);
    EXPECT_EQ(s.inputFileName, longName);
}

// Lines of the help file as bytes; false when a line does not end in CR LF.
bool helpLines(const std::string& bytes, std::vector<std::string>& lines) {
    // start is the first byte of the line being read. Empty input yields no lines and still
    // returns true, so a caller has to rule out an empty file itself.
    std::size_t start = 0;
    while (start < bytes.size()) {
        std::size_t end = bytes.find("\r\n", start);
        // The last line needs its CR LF as well: "a\r\nb" stores "a" and then fails on "b".
        if (end == std::string::npos) return false;
        std::string line = bytes.substr(start, end - start);
        // Catches a lone CR or LF before the pair: in "a\nb\r\n" the pair is found after "b",
        // leaving "a\nb" as the line.
        if (line.find_first_of("\r\n") != std::string::npos) return false;
        lines.push_back(line);
        start = end + 2;
    }
    return true;
}

TEST(HelpFile, LinesEndInCrLfAndFitTheHelpWindow) {
    const std::string bytes = readSourceFile("help/QVCONV.HLP");
    // A missing or empty file would otherwise pass, since helpLines accepts empty input and the
    // loop would have nothing to check.
    ASSERT_FALSE(bytes.empty());
    std::vector<std::string> lines;
    ASSERT_TRUE(helpLines(bytes, lines)) << "every line ends in CR LF, nothing else";
    for (const std::string& line : lines) {
        EXPECT_LE(encodedWidth(line), 43) << line;
        EXPECT_LE(line.size(), 53u) << line;
    }
}

TEST(HelpFile, EveryContextOfTheProgramHasItsSection) {
    TestPlatform tp;
    Runtime rt(tp.platform, {});
    rt.programName = "QVCONV";
    // VM_SOURCE_DIR has to be a string literal, as the compiler joins it to the rest of the path.
    const std::string file = VM_SOURCE_DIR "/help/QVCONV.HLP";
    // The first line of each section says what it is about.
    const std::map<int, std::string> firstLines = {
        {10, " Main menu"},
        {11, " ASCII with field delimiter"},
        {12, " dBASE II"},
        {13, " dBASE III"},
        {14, " CSV (comma separated values)"},
        {15, " Multiplan (Symbolic SYLK)"},
        {16, " DIF (Data Interchange Format)"},
        {17, " SIF (Open Access I)"},
        {50, " JSON Lines"},
        {51, " XLSX (spreadsheet)"},
        {52, " SQLite database"},
        {20, " Input file"},
        {21, " Output file"},
        {40, " Main menu"},
        {41, " Next conversion"},
        {42, " Display the converted file"},
        {43, " Name of file to be displayed"},
    };
    for (const auto& [context, title] : firstLines) {
        std::vector<ShortString> lines;
        ASSERT_TRUE(loadHelpSection(rt, file, intText(context), lines)) << context;
        // Stops the test here, so that lines[0] below is not read from an empty section.
        ASSERT_GE(lines.size(), 3u) << context;
        EXPECT_LE(lines.size(), 100u) << context;
        EXPECT_EQ(lines[0], title) << context;
    }
}

TEST(HelpFile, ConsoleSectionNamesEveryKeywordAndOption) {
    const std::string bytes = readSourceFile("help/QVCONV.HLP");
    // The CR LF in front ties the heading to the start of a line, so "#H" inside a sentence does
    // not match.
    const std::size_t start = bytes.find("\r\n#H\r\n");
    ASSERT_NE(start, std::string::npos);
    // Skipping four bytes passes the CR LF and "#H" of this heading; a search from start would
    // find the heading itself and give an empty section. The CR LF that ends the heading stays in
    // reach, so a section following directly is still found.
    const std::size_t end = bytes.find("\r\n#", start + 4);
    ASSERT_NE(end, std::string::npos) << "a section follows, so the last line is printed";
    const std::string section = bytes.substr(start, end - start);
    // The search heeds case, so the help has to spell the words as they stand here. A missing word
    // does not end the loop, and one run names them all.
    for (const char* word : {"TXT",
                             "ASCII",
                             "ASCI",
                             "ASC",
                             "CSV",
                             "CVS",
                             "DB2",
                             "DB3",
                             "DBF",
                             "SYLK",
                             "SLK",
                             "DIF1",
                             "DIF2",
                             "SIF",
                             "JSONL",
                             "JSON",
                             "XLSX",
                             "SQLITE",
                             "SQL",
                             "SUP",
                             "RC",
                             "CR",
                             "BLANK",
                             "SPACE",
                             "NONE",
                             "CP437",
                             "NAMES",
                             "BOM",
                             "APPEND",
                             "/H",
                             "qvconv DB3 SALES",
                             "QVRBATCH.MSG"})
        EXPECT_NE(section.find(word), std::string::npos) << word;
}

}  // namespace
