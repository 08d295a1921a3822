// QVSHEET with sources whose texts are UTF-8 (kind 2 record files, dBASE
// files beside a .cpg naming UTF-8): the label bytes written to the
// worksheet, byte for byte, next to those of the sources read as before.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>

#include "common/runtime.h"
#include "tests/support/test_platform.h"
#include "transfer/qvsheet.h"
#include "transfer/test_sources.h"

namespace {

using test_sources::Field;
using test_sources::word;

std::string record(int op, const std::string& body) { return word(op) + word(static_cast<int>(body.size())) + body; }
std::string cell(int col, int row) { return "\xFF" + word(col) + word(row); }
std::string bof() { return record(0, word(0x0406)); }
std::string eof() { return record(1, ""); }
std::string label(int col, int row, const std::string& text) {
    return record(15, cell(col, row) + "'" + text + std::string(1, '\0'));
}
std::string integer(int col, int row, int v) { return record(13, cell(col, row) + word(v)); }
std::string number(int col, int row, double v) {
    std::string b(8, '\0');
    std::memcpy(b.data(), &v, 8);
    return record(14, cell(col, row) + b);
}

// A record file of kind 2: the fields' lengths count bytes, columns (bytes
// 21-22 of each descriptor) what the report showed.
std::string unicodeRecordFile(const std::vector<Field>& fields, const std::vector<int>& columns,
                              const std::vector<std::string>& records) {
    std::string s = test_sources::recordFile(fields, records);
    s[3] = 2;
    for (std::size_t i = 0; i < fields.size(); ++i) s.replace(32 * (i + 1) + 21, 2, word(columns[i]));
    return s;
}
std::string blankPadded(std::string s, std::size_t n) {
    s.resize(n, ' ');
    return s;
}

class SheetUnicode : public ::testing::Test {
protected:
    // Runs BUDGET.WK1 holding the command at A1 alone; the worksheet written.
    std::string runCommand(const std::string& command) {
        std::filesystem::remove(tp.dir() / "BUDGET.CMD");  // else the run reads the commands kept there
        tp.writeFile("BUDGET.WK1", bof() + label(0, 0, command) + eof());
        Runtime rt(platform, {"BUDGET"});
        EXPECT_EQ(runQvsheet(rt), 0);
        return tp.readFile("BUDGET.WK1");
    }
    std::string log() const { return tp.readFile("QVRBATCH.MSG"); }

    TestPlatform tp;
    ScriptKeyboard keys{&tp.clock};
    Platform platform{tp.screen, keys, tp.clock, tp.files, tp.console};
};

// Each name and amount, as stored and as the worksheet is to hold them.
struct Person {
    const char* name;
    const char* amount;
    std::string label;
};
std::string amountCell(const char* amount, int row) {
    const double v = std::strtod(amount, nullptr);
    return v == static_cast<int>(v) ? integer(0, row, static_cast<int>(v)) : number(0, row, v);
}
const std::vector<Person> people = {
    {"Łódź", "12.00", "L\242dz"},  {"Ștefan", "-2.50", "Stefan"}, {"Þór", "7.00", "\xE8\xA2r"},
    {"Αθήνα", "1000.00", "?????"}, {"東京", "3.00", "??"},        {"€", "0.00", "EUR"},
};

TEST_F(SheetUnicode, NamesReachLabelsInTheWorksheetsSetWithLookAlikesAndAmountsAsNumbers) {
    std::vector<std::string> records;
    for (const Person& p : people) records.push_back(blankPadded(p.name, 12) + blankPadded(p.amount, 8));
    tp.writeFile("PEOPLE.QVR", unicodeRecordFile({{"NAME", 'C', 12}, {"AMOUNT", 'N', 8, 2}}, {6, 8}, records));
    // Written by GDAL: language driver 0, "UTF-8" in the .cpg file beside it.
    tp.writeFile("GDAL.DBF", readSourceFile("transfer/testdata/PEOPLE.DBF"));
    tp.writeFile("gdal.cpg", readSourceFile("transfer/testdata/PEOPLE.CPG"));

    std::string expected = bof();
    int row = 0;
    for (const Person& p : people) {
        expected += label(0, row, p.label) + amountCell(p.amount, row + 1);
        row += 2;
    }
    expected += eof();
    for (const char* source : {"PEOPLE.QVR", "GDAL.DBF"}) {
        SCOPED_TRACE(source);
        EXPECT_EQ(runCommand(std::string("QVR:") + source + "/F1:2"), expected);
        EXPECT_NE(log().find("\r\n12 Cell(s) transferred.\r\n"), std::string::npos) << log();
    }
}

TEST_F(SheetUnicode, EachSourceKindsTextBytesReachTheLabelAsItsKindSays) {
    const auto kind1 = [](const std::string& text) { return test_sources::recordFile({{"T", 'C', 8}}, {text}); };
    const auto kind2 = [](const std::string& text, char type = 'C') {
        return unicodeRecordFile({{"T", type, 8}}, {8}, {text});
    };
    std::string windows = test_sources::dbase3({{"T", 'C', 8}}, {"S\xE3o Tom\xE9"});
    windows[29] = 0x57;
    const struct {
        const char* file;
        std::string bytes;
        const char* codePageFile;  // written beside it with "UTF-8" when given
        std::string label;
    } cases[] = {
        // Kind 1: code page 437 bytes, in 850 as before; UTF-8 bytes in it
        // are taken as the 437 characters they are.
        {"K1.QVR", kind1("caf\x82\x9B   "), nullptr, "caf\x82\xBD"},
        {"K1U.QVR", kind1("\xC3\x9E\xC3\xB3r   "), nullptr, "\xC3P\xC3\xB3r"},
        {"K2.QVR", kind2("\xC3\x9E\xC3\xB3r   "), nullptr, "\xE8\xA2r"},
        // Broken UTF-8 gives a '?' for each broken byte, never the byte.
        {"K2BAD.QVR", kind2("caf\x82    "), nullptr, "caf?"},
        {"K2CUT.QVR", kind2("a\xE2\x82     "), nullptr, "a??"},
        // A numeric field that holds no number is a label like any text.
        {"K2NUM.QVR", kind2("\303\2366      ", 'N'), nullptr, "\3506"},
        {"D3.DBF", test_sources::dbase3({{"T", 'C', 8}}, {"\xC3\x9E\xC3\xB3r   "}), nullptr, "\xC3P\xC3\xB3r"},
        {"D3U.DBF", test_sources::dbase3({{"T", 'C', 8}}, {"\xC3\x9E\xC3\xB3r   "}), "d3u.cpg", "\xE8\xA2r"},
        {"D3BAD.DBF", test_sources::dbase3({{"T", 'C', 8}}, {"caf\x82    "}), "D3BAD.CPG", "caf?"},
        {"D3W.DBF", windows, nullptr, "Sao Tom\x82"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        tp.writeFile(c.file, c.bytes);
        if (c.codePageFile) tp.writeFile(c.codePageFile, "UTF-8");
        EXPECT_EQ(runCommand(std::string("QVR:") + c.file + "/F1"), bof() + label(0, 0, c.label) + eof());
    }
}

TEST_F(SheetUnicode, LabelLengthCountsTheBytesWrittenAndNeverCutsACharacter) {
    const std::string a253(253, 'a');
    std::string thorns;
    for (int i = 0; i < 130; ++i) thorns += "\xC3\x9E";
    const struct {
        std::string stored;
        std::string label;
    } cases[] = {
        {thorns, std::string(130, '\xE8')},   // 260 bytes stored, 130 written
        {a253 + "\xC3\x9E€", a253 + "\xE8"},  // "EUR" would not fit whole
        {a253 + "éé", a253 + "\x82\x82"},
        {std::string(300, 'b'), std::string(255, 'b')},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label.size());
        tp.writeFile("LONG.QVR", unicodeRecordFile({{"T", 'C', 300}}, {300}, {blankPadded(c.stored, 300)}));
        EXPECT_EQ(runCommand("QVR:LONG/F1"), bof() + label(0, 0, c.label) + eof());
    }
}

TEST_F(SheetUnicode, ConditionsCompareUtf8TextsInTheBytesOfTheLabels) {
    std::vector<std::string> records;
    for (const Person& p : people) records.push_back(blankPadded(p.name, 12) + blankPadded(p.amount, 8));
    tp.writeFile("PEOPLE.QVR", unicodeRecordFile({{"NAME", 'C', 12}, {"AMOUNT", 'N', 8, 2}}, {6, 8}, records));
    // The constant as a worksheet program writes Þór into the command label.
    EXPECT_EQ(runCommand("QVR:PEOPLE/F2/CF1=\"\xE8\xA2r\""), bof() + integer(0, 0, 7) + eof());
    EXPECT_EQ(runCommand("QVR:PEOPLE/F2/CF1=\"EUR\""), bof() + integer(0, 0, 0) + eof());
}

}  // namespace
