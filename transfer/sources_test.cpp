/*
 * Checks the source list of the transfer commands: the tests build small files byte by byte, open
 * them by the names a command would use, and compare layouts, field texts and the batch log. The
 * fixture first adds a worksheet input, because names without a folder are resolved beside it and
 * it becomes current again after a close or a failed open. A test then opens, reads and closes as
 * a command does. Messages pile up in one log per test, so a comparison at the end also shows that
 * nothing else was reported.
 */
#include "transfer/sources.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "common/file_names.h"
#include "common/screen.h"
#include "tests/support/test_runtime.h"
#include "transfer/test_sources.h"

namespace {

// The worksheet input: the head of the list once it was added.
SourceEntry* worksheetInput(SourceList& s) {
    // The flag is tested as well as the position, so an empty list or another source at the head
    // gives null.
    return !s.entries.empty() && s.entries.front()->worksheetInput ? s.entries.front().get() : nullptr;
}

using namespace test_sources;

// Widths 8, 5 and 6 make records of 19 bytes. The record texts below are laid out to these
// columns, so a changed width needs changed records.
const std::vector<Field> cityFields = {{"Name", 'C', 8}, {"pop", 'N', 5}, {"area", 'N', 6, 2}};
const std::vector<std::string> cityRecords = {"Aldon   12034 45.25", "Brill     987  3.50"};

// Messages go to the batch log; the worksheet (whose folder names without
// one are looked up in) lives in BOOKS.
class SourcesTest : public RuntimeTest {
protected:
    SourceList sources{rt};

    SourcesTest() {
        initScreen(rt);
        logMessages();
        std::filesystem::create_directories(tp.dir() / "BOOKS");
        tp.writeFile("BOOKS/PLAN.CMD", worksheet(""));
        EXPECT_NE(addWorksheetInput(sources, "BOOKS\\PLAN.CMD"), nullptr);
    }
    // Closes the files while the base class, which owns rt, still exists. It also runs after a
    // test that released everything itself, so releasing an empty list has to work.
    ~SourcesTest() override { releaseAllSources(sources); }

    // findField writes the position back through its last argument, hence the local variable. A
    // missing field is recorded as a failure and read as an empty text.
    std::string field(int n) {
        std::int16_t number = static_cast<std::int16_t>(n);
        const FieldDescriptor* f = findField(sources, false, "", number);
        EXPECT_NE(f, nullptr);
        return f ? readSourceField(sources, *f, false) : std::string();
    }
    // Leaves out the worksheet input, which must be in the list: after releaseAllSources the
    // subtraction would wrap to a huge number.
    std::size_t cached() const { return sources.entries.size() - 1; }
    static std::string message(const std::string& text) { return text + ", press any key\r\n"; }
};

TEST_F(SourcesTest, ReadsEachKindByFieldAndRecord) {
    struct Case {
        const char* file;
        std::string bytes;
        SourceKind kind;
        std::int16_t recordLength;
        std::int32_t dataStart;
    };
    // The data starts follow from the headers: a record file has 32 bytes plus 32 for each of 3
    // fields, 128 in all; dBASE III adds an end byte, 129, and 263 extra bytes make 392; dBASE II
    // is fixed at 521. The deletion flag makes dBASE records 20 bytes long.
    const Case cases[] = {
        {"CITY.QVR", recordFile(cityFields, cityRecords), SourceKind::recordFile, 19, 128},
        {"CITY2.DBF", dbase2(cityFields, cityRecords), SourceKind::dbaseII, 20, 521},
        {"CITY3.DBF", dbase3(cityFields, cityRecords), SourceKind::dbaseIII, 20, 129},
        {"CITYM.DBF", dbase3(cityFields, cityRecords, 0x83), SourceKind::dbaseIII, 20, 129},
        // The header is read from its length, whatever lies between.
        {"CITYX.DBF", dbase3(cityFields, cityRecords, 3, 263), SourceKind::dbaseIII, 20, 392},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        tp.writeFile(std::string("BOOKS/") + c.file, c.bytes);
        ASSERT_TRUE(openSource(sources, c.file));
        const SourceEntry& e = currentSource(sources);
        EXPECT_EQ(e.kind, c.kind);
        EXPECT_EQ(e.table.recordLength, c.recordLength);
        EXPECT_EQ(e.table.recordCount, 2);
        EXPECT_EQ(e.table.dataStart, c.dataStart);
        EXPECT_EQ(e.recordPosition, c.dataStart);
        const FieldList& f = e.table.fields;
        ASSERT_EQ(f.size(), 3u);
        EXPECT_EQ(f[0].name, "NAME      ");
        EXPECT_EQ(f[2].type, 'N');
        EXPECT_EQ(f[2].decimals, 2);
        // With width 6 and 2 decimals a record file states 4 itself; for dBASE the decimal point
        // is taken off too: 6 - 2 - 1 = 3.
        EXPECT_EQ(f[2].integerWidth, c.kind == SourceKind::recordFile ? 4 : 3);
        const int flag = c.kind == SourceKind::recordFile ? 0 : 1;
        EXPECT_EQ(f[1].start, 9 + flag);
        EXPECT_EQ(field(3), " 45.25");
        currentSource(sources).recordPosition += c.recordLength;
        EXPECT_EQ(field(1), "Brill   ");
        EXPECT_EQ(field(2), "  987");
        closeSource(sources);
        EXPECT_EQ(sources.current, worksheetInput(sources));
    }
    EXPECT_EQ(batchLogText(), "");
}

TEST_F(SourcesTest, FindsFieldsByNameAndByNumber) {
    tp.writeFile("BOOKS/CITY.QVR", recordFile(cityFields, cityRecords));
    ASSERT_TRUE(openSource(sources, "CITY"));
    std::int16_t n = 0;
    const FieldDescriptor* area = findField(sources, true, "AREA      ", n);
    ASSERT_NE(area, nullptr);
    EXPECT_EQ(n, 3);
    EXPECT_EQ(findField(sources, true, "AREA", n), nullptr);  // names are compared padded
    for (int wrong : {0, -9, 4}) {
        n = static_cast<std::int16_t>(wrong);
        EXPECT_EQ(findField(sources, false, "", n), nullptr) << wrong;
    }
    // Reading for a condition leaves the file where it was.
    BufferedFile& file = currentSource(sources).file;
    // Position 100 lies inside the header. The field itself is read at 128 + 14 - 1 = 141, so
    // finding 100 again shows that the position was restored.
    file.seekInput(100);
    EXPECT_EQ(readSourceField(sources, *area, true), " 45.25");
    EXPECT_EQ(file.position, 100);
}

TEST_F(SourcesTest, NamesResolvedInTheWorksheetsFolderRecordFileFirst) {
    const std::string qvr = recordFile(cityFields, cityRecords);
    const std::string dbf = dbase3(cityFields, cityRecords);
    tp.writeFile("BOOKS/SALES.QVR", qvr);
    tp.writeFile("BOOKS/SALES.DBF", dbf);
    tp.writeFile("BOOKS/STOCK.DBF", dbf);
    tp.writeFile("HERE.QVR", qvr);  // the current folder is not looked in

    const ShortString folder = rt.platform.files.fullPath("BOOKS") + "\\";
    struct Case {
        const char* written;
        ShortString resolved;
    };
    // In turn: outer blanks and lower case are accepted and .QVR wins over .DBF; a written
    // extension is kept; .DBF is taken when there is no .QVR; a name with a folder is not looked
    // up beside the worksheet.
    const Case cases[] = {
        {"  sales ", folder + "SALES.QVR"},
        {"SALES.DBF", folder + "SALES.DBF"},
        {"stock", folder + "STOCK.DBF"},
        {".\\HERE", rt.platform.files.fullPath("HERE.QVR")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.written);
        ASSERT_TRUE(openSource(sources, c.written));
        ShortString upper = c.resolved;
        upperCase(upper);
        EXPECT_EQ(currentSource(sources).file.name, upper);
        closeSource(sources);
    }
    EXPECT_FALSE(openSource(sources, "HERE"));
    EXPECT_EQ(sources.current, worksheetInput(sources));
    EXPECT_EQ(batchLogText(), message("File HERE.DBF not found"));
}

TEST_F(SourcesTest, KnownSourceKeepsItsDescription) {
    tp.writeFile("BOOKS/CITY.QVR", recordFile(cityFields, cityRecords));
    ASSERT_TRUE(openSource(sources, "CITY"));
    const SourceEntry* first = sources.current;
    // Leaves the entry on its second record, so that the reopening below has to set the position
    // back to 128.
    currentSource(sources).recordPosition += 19;
    closeSource(sources);
    EXPECT_FALSE(first->file.isOpen());
    // Its layout is not read again: a header spoilt since is not noticed.
    std::string spoilt = recordFile(cityFields, cityRecords);
    // The first byte belongs to the signature, so reading the layout again would refuse the file,
    // while the records behind the header stay readable.
    spoilt[0] = 'X';
    tp.writeFile("BOOKS/CITY.QVR", spoilt);
    ASSERT_TRUE(openSource(sources, "city.qvr"));
    EXPECT_EQ(sources.current, first);
    EXPECT_EQ(cached(), 1u);
    EXPECT_EQ(currentSource(sources).recordPosition, 128);
    EXPECT_EQ(field(1), "Aldon   ");
    closeSource(sources);
}

TEST_F(SourcesTest, EmptyRecordFileServesOneCommand) {
    tp.writeFile("BOOKS/NONE.QVR", recordFile(cityFields, {}));
    // The first open succeeds with a record count of 0. The second refuses the file although its
    // description is in the list, and the description stays there.
    ASSERT_TRUE(openSource(sources, "NONE"));
    EXPECT_EQ(currentTable(sources).recordCount, 0);
    closeSource(sources);
    EXPECT_FALSE(openSource(sources, "NONE"));
    EXPECT_EQ(cached(), 1u);
    EXPECT_EQ(batchLogText(), message("NONE.QVR: wrong format"));
}

TEST_F(SourcesTest, BadFilesAreWrongFormatAndLeaveNothing) {
    const std::string good3 = dbase3(cityFields, cityRecords);
    // Descriptors past the header length: the end byte lies beyond it.
    std::string noEnd3 = good3.substr(0, 32).replace(4, 2, word(0)).replace(8, 4, word(97) + word(100));
    // A header length of 97 has room for two descriptors and an end byte at offset 96; five
    // descriptors of 32 bytes push the end byte to 192. With no records and a record length of
    // 100, neither the data nor the fields are out of bounds.
    for (int i = 0; i < 5; ++i) noEnd3 += padded("F", 11) + "C" + zeros(4) + "\1" + zeros(15);
    noEnd3 += "\r";
    std::string beyond3 = good3;
    beyond3[10] = 10;  // record length 10: the fields reach past it
    std::string decimals3 = dbase3({{"A", 'N', 40, 31}}, {std::string(40, '1')});
    std::string full3 = good3;
    full3[6] = 1;  // 65538 records: more than can be read
    std::string noEnd2 = dbase2(cityFields, cityRecords);
    // The record length of 1000 has room for all 33 one-byte fields, so their width is not what
    // fails. Descriptors start at 8 and take 16 bytes, so the 33rd begins at 520, the last header
    // byte, where the end byte would have to be.
    noEnd2.replace(6, 2, word(1000));
    for (int i = 0; i < 33; ++i) noEnd2.replace(8 + 16 * i, 16, padded("F", 11) + "C\1" + zeros(3));
    // The file ends among descriptors that never end: read literally, the
    // end of the file would read as empty descriptors for ever.
    const std::string noEndAtAll = std::string(1, '\3') + zeros(7) + word(0xFFFF) + word(1) + zeros(20) + zeros(96);
    // CUT2.DBF ends at 530, 9 bytes into its first record; CUT.QVR announces 3 records and holds
    // 2; in OVER.QVR the second field starts at 5 and gets the length 6, so it would end at 10 in
    // a record of 8.
    const struct {
        const char* name;
        std::string bytes;
    } cases[] = {
        {"EMPTY.QVR", ""},
        {"TEXT.QVR", "just some text\r\n"},
        {"SHORT.DBF", "\3\x59\3\7\1\0"},
        {"NOEND.DBF", noEnd3},
        {"NOENDX.DBF", noEndAtAll},
        {"NOEND2.DBF", noEnd2},
        {"BEYOND.DBF", beyond3},
        {"DECIMALS.DBF", decimals3},
        {"FULL.DBF", full3},
        {"CUT.DBF", good3.substr(0, good3.size() - 5)},  // the last record cut short
        {"CUT2.DBF", dbase2(cityFields, cityRecords).substr(0, 530)},
        {"CUT.QVR", recordFile(cityFields, cityRecords, 3)},
        {"OVER.QVR", recordFile({{"A", 'C', 4}, {"B", 'C', 4}}, {"abcdefgh"}).replace(64 + 12, 2, word(6))},
    };
    std::string expected;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        tp.writeFile(std::string("BOOKS/") + c.name, c.bytes);
        EXPECT_FALSE(openSource(sources, c.name));
        EXPECT_EQ(cached(), 0u);
        EXPECT_EQ(sources.current, worksheetInput(sources));
        expected += message(std::string(c.name) + ": wrong format");
    }
    EXPECT_EQ(batchLogText(), expected);
}

TEST_F(SourcesTest, RealDbase3FileReadAsWritten) {
    // Written by GDAL 3.6 (ogr2ogr) from a UTF-8 CSV file: text, integer,
    // real and date fields, the end-of-file byte behind the records.
    tp.writeFile("BOOKS/TOWNS.DBF", readSourceFile("transfer/testdata/TOWNS.DBF"));
    ASSERT_TRUE(openSource(sources, "TOWNS"));
    const SourceTable& t = currentTable(sources);
    ASSERT_EQ(t.recordCount, 3);
    ASSERT_EQ(t.fields.size(), 4u);
    std::vector<std::string> types;
    // Joins name and type into one text per field. The date field comes out as type C and is read
    // below as eight plain digits.
    for (const FieldDescriptor& f : t.fields) types.push_back(f.name + f.type);
    EXPECT_EQ(types, (std::vector<std::string>{"TOWN      C", "PEOPLE    N", "AREA      N", "FOUNDED   C"}));
    // Its texts are in the Windows character set, as its header says.
    currentSource(sources).recordPosition += t.recordLength;
    // 0x82 is the accented e of code page 437, so the text was converted on reading; its width of
    // 12 is unchanged.
    EXPECT_EQ(field(1), "Sao Tom\x82    ");
    currentSource(sources).recordPosition += t.recordLength;
    EXPECT_EQ(field(1), "Brennholt   ");
    EXPECT_EQ(field(2), "   -42");
    EXPECT_EQ(field(3), "   0.125");
    EXPECT_EQ(field(4), "20010131");
}

TEST_F(SourcesTest, TextsAreUtf8InKind2RecordFilesAndBesideACodePageFileThatSaysSo) {
    std::string kind2 = recordFile(cityFields, cityRecords);
    kind2[3] = 2;
    std::string windows3 = dbase3(cityFields, cityRecords);
    windows3[29] = 0x57;
    const std::string plain3 = dbase3(cityFields, cityRecords);
    std::filesystem::create_directories(tp.dir() / "BOOKS" / "FOLDER.CPG");
    // A code page file counts for the dBASE kinds alone: K1.QVR stays cp437 beside one. Its name
    // may be in lower or mixed case, and blanks or a line end around the value do not matter. A
    // value other than UTF-8 leaves the text as the header gives it. BINARY.CPG contains zero
    // bytes, so its length is passed explicitly.
    const struct {
        const char* source;
        std::string bytes;
        const char* codePageFile;  // beside it, when given
        std::string says;
        SourceText text;
    } cases[] = {
        {"K1.QVR", recordFile(cityFields, cityRecords), "K1.CPG", "UTF-8", SourceText::cp437},
        {"K2.QVR", kind2, nullptr, "", SourceText::utf8},
        {"NONE.DBF", plain3, nullptr, "", SourceText::cp437},
        {"UPPER.DBF", plain3, "UPPER.CPG", "UTF-8", SourceText::utf8},
        {"LOWER.DBF", plain3, "lower.cpg", "utf8\r\n", SourceText::utf8},
        {"MIXED.DBF", plain3, "Mixed.Cpg", " 65001 ", SourceText::utf8},
        {"WIN.DBF", windows3, nullptr, "", SourceText::windows1252},
        {"WINUTF.DBF", windows3, "WINUTF.CPG", "UTF-8", SourceText::utf8},  // the code page file decides
        {"WIN1252.DBF", windows3, "WIN1252.CPG", "1252", SourceText::windows1252},
        {"OTHER.DBF", plain3, "OTHER.CPG", "UTF-16", SourceText::cp437},
        {"DB2.DBF", dbase2(cityFields, cityRecords), "DB2.CPG", "UTF-8", SourceText::utf8},
        {"EMPTY.DBF", plain3, "EMPTY.CPG", "", SourceText::cp437},
        {"BINARY.DBF", plain3, "BINARY.CPG",
         std::string("\xFF\xFEU\0T\0F\0-\0"
                     "8\0",
                     12),
         SourceText::cp437},
        // Past its first bytes a file names no code page, whatever it starts with.
        {"LONG.DBF", plain3, "LONG.CPG", "UTF-8" + std::string(60, ' '), SourceText::cp437},
        {"HUGE.DBF", plain3, "HUGE.CPG", std::string(1 << 20, 'U'), SourceText::cp437},
        {"FOLDER.DBF", plain3, nullptr, "", SourceText::cp437},  // its .CPG is a folder
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.source);
        tp.writeFile(std::string("BOOKS/") + c.source, c.bytes);
        if (c.codePageFile) tp.writeFile(std::string("BOOKS/") + c.codePageFile, c.says);
        ASSERT_TRUE(openSource(sources, c.source));
        EXPECT_EQ(currentTable(sources).text, c.text);
        closeSource(sources);
    }
    EXPECT_EQ(batchLogText(), "");
}

TEST_F(SourcesTest, Utf8Dbase3FileAsGdalWritesIt) {
    // ogr2ogr (GDAL 3.6) from a UTF-8 CSV file with ENCODING=UTF-8: no
    // language driver, "UTF-8" in a .cpg file beside it, texts as UTF-8.
    tp.writeFile("BOOKS/people.dbf", readSourceFile("transfer/testdata/PEOPLE.DBF"));
    tp.writeFile("BOOKS/people.cpg", readSourceFile("transfer/testdata/PEOPLE.CPG"));
    ASSERT_TRUE(openSource(sources, "PEOPLE"));
    EXPECT_EQ(currentTable(sources).text, SourceText::utf8);
    // Four letters take seven bytes in UTF-8; with five blanks that fills the width of 12, which
    // counts bytes and not characters.
    EXPECT_EQ(field(1), "\305\201\303\263d\305\272     ");
    EXPECT_EQ(field(2), "   12.00");
}

TEST_F(SourcesTest, PatternNeedsSomebodyToChoose) {
    tp.writeFile("BOOKS/CITY.QVR", recordFile(cityFields, cityRecords));
    // In batch mode nobody could choose: no chooser, no wait.
    const std::int32_t before = tp.clock.timeOfDay();
    for (const char* pattern : {"C*", "BOOKS\\", "C:", "CIT?.QVR"})
        EXPECT_FALSE(openSource(sources, pattern)) << pattern;
    EXPECT_EQ(tp.clock.timeOfDay(), before);
    EXPECT_EQ(batchLogText(), "");
    rt.batchMode = false;
    // The key is queued first because the chooser reads it during the open. CITY.QVR is the one
    // file in BOOKS that matches, so Enter alone picks it.
    tp.press({Key::Enter});
    ASSERT_TRUE(openSource(sources, "C*"));
    EXPECT_EQ(fileBaseName(currentSource(sources).file.name), "CITY.QVR");
}

TEST_F(SourcesTest, ShortMemoryReleasesTheOldestClosedDescription) {
    for (const char* name : {"A.QVR", "B.QVR", "C.QVR"})
        tp.writeFile(std::string("BOOKS/") + name, recordFile(cityFields, cityRecords));
    for (const char* name : {"A", "B"}) {
        ASSERT_TRUE(openSource(sources, name));
        closeSource(sources);
    }
    ASSERT_EQ(cached(), 2u);
    // No room for one more entry.
    sources.memoryLimit = memoryInUse(sources) + 1000;
    // One more entry costs at least 3310 bytes and 1000 are left, so A, the oldest closed
    // description, goes; its share is enough for C, which has the same fields.
    ASSERT_TRUE(openSource(sources, "C"));
    ASSERT_EQ(cached(), 2u);
    EXPECT_EQ(fileBaseName(sources.entries[1]->file.name), "B.QVR");

    // Nothing closed to release: the program ends after its message.
    sources.memoryLimit = 0;
    // Takes out B, the last closed description. The worksheet input and C remain, both open, so
    // there is nothing to release.
    sources.entries.erase(sources.entries.begin() + 1);
    bool finished = false;
    // This handler returns instead of ending the program, so ensureMemory has to throw ProgramExit
    // itself afterwards.
    sources.outOfMemory = [&] { finished = true; };
    EXPECT_THROW(ensureMemory(sources, sourceEntryBytes), ProgramExit);
    EXPECT_TRUE(finished);
    EXPECT_EQ(batchLogText(), message("Not enough memory to load files"));
}

TEST_F(SourcesTest, ReleasingEverythingClosesTheWorksheetInputToo) {
    tp.writeFile("BOOKS/CITY.QVR", recordFile(cityFields, cityRecords));
    ASSERT_TRUE(openSource(sources, "CITY"));
    // CITY is still open here: releasing needs no closeSource before it.
    releaseAllSources(sources);
    EXPECT_TRUE(sources.entries.empty());
    EXPECT_EQ(sources.current, nullptr);
}

}  // namespace
