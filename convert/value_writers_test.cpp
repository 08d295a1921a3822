/*
 * Tests the outputs that carry typed values, JSON Lines, SQLite and XLSX, along with
 * canonicalNumber and the CSV heading options. Most tests run a whole conversion on small records
 * and then read back the output or query the database. For SQLite and XLSX they also check that a
 * failed or abandoned run leaves what existed before as it was. The query and execute helpers open
 * the database on their own connections, apart from the converter's.
 */
#include <sqlite3.h>

#include <string>
#include <vector>

#include "convert/conversion_test_support.h"
#include "convert/number_text.h"

namespace {

// An empty second text means the input is refused: canonicalNumber must return false and leave out
// empty. Accepted numbers lose needless zeros and the sign of zero, so "-007" gives "-7" and
// "-0.0" gives "0".
TEST(CanonicalNumber, IsWhatJsonAndTheLibrariesRead) {
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"1234.5", "1234.5"}, {"-.5", "-0.5"}, {"-007", "-7"}, {"0", "0"}, {"5.", "5"}, {"-0", "0"}, {"-0.0", "0"},
        {".250", "0.25"},     {"1.2.3", ""},   {"12-", ""},    {"-", ""},  {"1e5", ""}, {"", ""},
    };
    for (const auto& [in, want] : cases) {
        std::string out;
        EXPECT_EQ(canonicalNumber(in, out), !want.empty()) << in;
        EXPECT_EQ(out, want) << in;
    }
}

using ValueWriterTest = ConversionTest;

// Stripping takes blanks only, so the tab before them survives as \t. The number field's "1.2.3"
// is no number and goes out as a quoted string, while "-.50" becomes -0.5, since JSON needs a
// digit before the point.
TEST_F(ValueWriterTest, JsonLinesEscapesTextAndWritesNumbersAsJsonHasThem) {
    settings.outputFileName = "SALES.JSONL";
    // A hostile name, a quote, a backslash, a control character, a code
    // page 437 letter, a formula-like text, a code with zeros, numbers.
    const std::vector<FieldSpec> fields = {{"a\"\\b", 'C', 8}, {"CODE", 'C', 4}, {"AMOUNT", 'N', 6, 2, 3}};
    const std::vector<std::vector<std::string>> records = {
        {"\"x\\y\x01\t  ", "0070", "  -.50"},
        {"caf\x82=1+2", "    ", "1.2.3 "},
    };
    ASSERT_EQ(convert(OutputFormat::JSONL, fields, records), stateOptions);
    EXPECT_EQ(output(),
              "{\"a\\\"\\\\b\":\"\\\"x\\\\y\\u0001\\t\",\"CODE\":\"0070\",\"AMOUNT\":-0.5}\n"
              "{\"a\\\"\\\\b\":\"caf\xc3\xa9=1+2\",\"CODE\":\"\",\"AMOUNT\":\"1.2.3\"}\n");
}

// The setting has no effect here, and the field's name is converted to UTF-8 just as its value is.
TEST_F(ValueWriterTest, JsonLinesIsUtf8EvenWhenCodePage437IsAsked) {
    settings.outputFileName = "SALES.JSONL";
    settings.cp437Output = true;
    ASSERT_EQ(convert(OutputFormat::JSONL, {{"N\x82", 'C', 4}}, {{"\x82   "}}), stateOptions);
    EXPECT_EQ(output(), "{\"N\xc3\xa9\":\"\xc3\xa9\"}\n");
}

// A quote in a field name is doubled as in text. The amount loses its group comma, which would
// otherwise split the unquoted value in two.
TEST_F(ValueWriterTest, CsvCanBeginWithTheMarkAndTheFieldNames) {
    settings.outputFileName = "SALES.CSV";
    settings.byteOrderMark = true;
    settings.csvFieldNames = true;
    ASSERT_EQ(convert(OutputFormat::CSV, {{"NA\"ME", 'C', 6}, {"AMOUNT", 'N', 8, 2, 5}}, {{"SMITH ", "1,234.50"}}),
              stateOptions);
    EXPECT_EQ(output(), "\xEF\xBB\xBF\"NA\"\"ME\",\"AMOUNT\"\r\n\"SMITH\",1234.5\r\n");
}

// The rows of a query, each as its columns' texts joined by "|", with the
// type of every value ("i", "r", "t", "n") after it.
std::vector<std::string> query(const std::string& path, const std::string& sql) {
    sqlite3* db = nullptr;
    std::vector<std::string> rows;
    EXPECT_EQ(sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
    sqlite3_stmt* st = nullptr;
    // A statement that does not compile yields its message as the only row, so the failed
    // comparison shows the reason.
    if (sqlite3_prepare_v2(db, sql.c_str(), -1, &st, nullptr) != SQLITE_OK) {
        rows.push_back(std::string("error: ") + sqlite3_errmsg(db));
    } else {
        while (sqlite3_step(st) == SQLITE_ROW) {
            std::string row;
            for (int c = 0; c < sqlite3_column_count(st); ++c) {
                const char* text = reinterpret_cast<const char*>(sqlite3_column_text(st, c));
                const int type = sqlite3_column_type(st, c);
                // SQLite numbers its types from 1 (integer, real, text, blob, NULL), so the code
                // picks its letter from the string; 42 in an integer column reads "42:i". A NULL
                // has no text and gives an empty one.
                row += (c ? "|" : "") + std::string(text ? text : "") + ":" + "?irtbn"[type];
            }
            rows.push_back(row);
        }
    }
    // The statement goes first, since sqlite3_close refuses a connection that still has one. After
    // a failed prepare it is null, which finalize accepts.
    sqlite3_finalize(st);
    sqlite3_close(db);
    return rows;
}

// Creates the database when there is none, unlike query, which opens it read-only. A failed ASSERT
// here leaves only this function, not the calling test.
void execute(const std::string& path, const std::string& sql) {
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
    EXPECT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(db);
    sqlite3_close(db);
}

class SqliteWriterTest : public ConversionTest {
protected:
    SqliteWriterTest() { settings.outputFileName = "SALES.DB"; }
    std::string path() const { return (tp.dir() / "SALES.DB").string(); }
};

// Quotes, comment marks and SQL in names and values must arrive as plain data. SQLite ignores case
// in column names, so "code" clashes with "CODE" and becomes "code_5", after its place as the
// fifth field. "1-2" stays text even in the INTEGER column. SALES is replaced, since appending is
// not asked for.
TEST_F(SqliteWriterTest, NoNameOrValueChangesTheStatements) {
    execute(path(),
            "CREATE TABLE x (keep TEXT); INSERT INTO x VALUES ('kept');"
            "CREATE TABLE SALES (old TEXT); INSERT INTO SALES VALUES ('old');");
    const std::vector<FieldSpec> fields = {
        {"a\"--;DROP", 'C', 20}, {"CODE", 'C', 4}, {"QTY", 'N', 4, 0, 4}, {"RATE", 'N', 5, 2, 2}, {"code", 'C', 2}};
    ASSERT_EQ(convert(OutputFormat::SQLITE, fields,
                      {{"'); DROP TABLE x;-- ", "0070", "  42", " 1.50", "=1"},
                       {"\x82                   ", "    ", "1-2 ", "  -.5", "  "}}),
              stateOptions);
    EXPECT_EQ(query(path(), "SELECT * FROM x"), std::vector<std::string>{"kept:t"}) << "another table stays";
    EXPECT_EQ(
        query(path(), "SELECT * FROM SALES"),
        (std::vector<std::string>{"'); DROP TABLE x;--:t|0070:t|42:i|1.5:r|=1:t", "\xc3\xa9:t|:t|1-2:t|-0.5:r|:t"}));
    EXPECT_EQ(query(path(), "SELECT name, type FROM pragma_table_info('SALES')"),
              (std::vector<std::string>{"a\"--;DROP:t|TEXT:t", "CODE:t|TEXT:t", "QTY:t|INTEGER:t", "RATE:t|REAL:t",
                                        "code_5:t|TEXT:t"}));
    EXPECT_EQ(query(path(), "SELECT count(*) FROM sqlite_master"), std::vector<std::string>{"2:i"})
        << "no table left behind";
}

// The second run must find the first one's row still there; without the setting it would replace
// the table.
TEST_F(SqliteWriterTest, AppendingAddsToTheTable) {
    settings.sqliteAppend = true;
    const std::vector<FieldSpec> fields = {{"NAME", 'C', 4}};
    ASSERT_EQ(convert(OutputFormat::SQLITE, fields, {{"ONE "}}), stateOptions);
    ASSERT_EQ(convert(OutputFormat::SQLITE, fields, {{"TWO "}}), stateOptions);
    EXPECT_EQ(query(path(), "SELECT NAME FROM SALES"), (std::vector<std::string>{"ONE:t", "TWO:t"}));
}

// The first record is accepted before 100 fails the check for less than 100. Its row must vanish
// too, leaving just the old one.
TEST_F(SqliteWriterTest, AWriteFailingMidwayLeavesTheTableAsItWas) {
    // The second record breaks a rule of the existing table.
    execute(path(),
            "CREATE TABLE SALES (NAME TEXT, QTY INTEGER CHECK (QTY < 100));"
            "INSERT INTO SALES VALUES ('old', 1);");
    settings.sqliteAppend = true;
    EXPECT_THROW(convert(OutputFormat::SQLITE, {{"NAME", 'C', 4}, {"QTY", 'N', 4, 0, 4}},
                         {{"NEW ", "   2"}, {"BAD ", " 100"}, {"LAST", "   3"}}),
                 ProgramExit);
    EXPECT_TRUE(shown("Error writing file: SALES.DB"));
    EXPECT_EQ(query(path(), "SELECT * FROM SALES"), std::vector<std::string>{"old:t|1:i"});
}

// The queued keys break off the run and decline to keep it. Even though this run would replace the
// table, the old row must still be there.
TEST_F(SqliteWriterTest, AnAbandonedRunNotKeptLeavesTheTableAsItWas) {
    execute(path(), "CREATE TABLE SALES (NAME TEXT); INSERT INTO SALES VALUES ('old');");
    keys.add({Key::Esc, 'Y', 'N'});
    EXPECT_EQ(convert(OutputFormat::SQLITE, {{"NAME", 'C', 4}}, {{"ONE "}, {"TWO "}}), stateFormatSelection);
    EXPECT_EQ(query(path(), "SELECT * FROM SALES"), std::vector<std::string>{"old:t"});
}

// The conversion goes back to the file names with a message instead of ending the program, and the
// file keeps its content.
TEST_F(SqliteWriterTest, AFileThatIsNoDatabaseIsNotTouched) {
    tp.writeFile("SALES.DB", "not a database, just text");
    EXPECT_EQ(convert(OutputFormat::SQLITE, {{"NAME", 'C', 4}}, {{"ONE "}}), stateFileNames);
    EXPECT_TRUE(shown("Cannot create file SALES.DB"));
    EXPECT_EQ(tp.readFile("SALES.DB"), "not a database, just text");
}

class XlsxWriterTest : public ConversionTest {
protected:
    XlsxWriterTest() { settings.outputFileName = "SALES.XLSX"; }
};

// The workbook is built under a temporary name and renamed at the end, so no such name may remain
// beside it.
TEST_F(XlsxWriterTest, ANewWorkbookTakesTheNameOnlyWhenComplete) {
    ASSERT_EQ(convert(OutputFormat::XLSX, nameAndAmount, {{"SMITH ", "1,234.50"}}), stateOptions);
    EXPECT_EQ(output().substr(0, 2), "PK") << "a zip container";
    EXPECT_EQ(tp.exists("SALES.XLSX~"), false);
}

TEST_F(XlsxWriterTest, AFailureLeavesTheOldWorkbookAsItWas) {
    tp.writeFile("SALES.XLSX", "the old workbook");
    // The new workbook is already closed and complete when this fails, so the test covers the last
    // step of finish: the error ends the program and the temporary file is removed.
    tp.files.failNth(FailingFileSystem::Op::Change, 1);  // putting the new one in place
    EXPECT_THROW(convert(OutputFormat::XLSX, nameAndAmount, {{"SMITH ", "1,234.50"}}), ProgramExit);
    // The short name, as every message of the suite has it.
    EXPECT_TRUE(shown("Error writing file: SALES.XLS"));
    EXPECT_EQ(output(), "the old workbook");
    std::vector<std::string> left;
    for (const auto& e : std::filesystem::directory_iterator(tp.dir())) left.push_back(e.path().filename().string());
    EXPECT_EQ(left.size(), 2u) << "the record file and the old workbook, no temporary file";
}

// When a run is not kept, XlsxOutput::finish returns before closing the workbook, and the target
// is never replaced.
TEST_F(XlsxWriterTest, AnAbandonedRunNotKeptLeavesTheOldWorkbook) {
    tp.writeFile("SALES.XLSX", "the old workbook");
    keys.add({Key::Esc, 'Y', 'N'});
    EXPECT_EQ(convert(OutputFormat::XLSX, nameAndAmount, {{"SMITH ", "1,234.50"}, {"JONES ", "       7"}}),
              stateFormatSelection);
    EXPECT_EQ(output(), "the old workbook");
}

}  // namespace
