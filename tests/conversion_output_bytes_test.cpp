// Every output format's bytes for two record files, held fixed: a small one
// of awkward values, whose outputs are kept whole, and one of 3000 made-up
// records, whose outputs cross many blocks and are kept as size and hash.
// Work on the conversion's speed must leave all of them as they are.
// VM_FREEZE_OUTPUTS=1 writes the expected files anew from the current code.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "common/runtime.h"
#include "convert/qvconv.h"
#include "tests/support/record_file_bytes.h"
#include "tests/support/test_platform.h"

namespace {

const std::string expectedFolder = std::string(VM_SOURCE_DIR) + "/tests/fixtures/conversion_outputs/";

// REMARK is longer than the 255 characters that count, except for dBASE,
// which refuses such a field.
constexpr int longRemark = 300;
constexpr int dbaseRemark = 250;
std::vector<FieldSpec> fieldsWith(int remarkLength) {
    return {
        {"NAME", 'C', 14},
        {"FLAG", 'C', 1},
        {"QTY", 'N', 6, 0, 6},
        {"PRICE", 'N', 10, 2, 7},
        {"REMARK", 'C', remarkLength},
        {"AMOUNT", 'N', 20, 4, 12},
        {"CODE", 'C', 5},
        {"TINY", 'N', 3, 1, 1},
    };
}

std::string padded(const std::string& s, std::size_t n) { return (s + std::string(n, ' ')).substr(0, n); }
std::string rightAligned(const std::string& s, std::size_t n) {
    return s.size() >= n ? s.substr(0, n) : std::string(n - s.size(), ' ') + s;
}

// Quotes, delimiters, code page 437 letters (0x82 é, 0xE1 ß), NUL and
// Ctrl-Z, blanks around and inside, empty fields, numbers with signs,
// commas, points, leading zeros, too wide for their width, or no number at
// all.
std::string awkwardRecords(int remarkLength) {
    const std::vector<FieldSpec> fields = fieldsWith(remarkLength);
    const std::string longText = "He said \"no\", then; \x82t\xE1  " + std::string(240, 'x') + " tail \"";
    const std::vector<std::vector<std::string>> rows = {
        {"SMITH", "Y", "40", "4,137.55", longText, "388,679.8400", "A;B", "1.5"},
        {"  \"quoted\"  ", " ", "-1,234", "-.5", "", "0", "", ""},
        {"caf\x82 na\xEFve", ",", "+5", "1234567.89", "   lead and trail   ", "-12,345,678.12345", "\"", "9"},
        {"", "\"", "000012", "  0.00", "semi;colon,comma \"q\"", "+.0001", "x y", "-.1"},
        {"TAB\tIN", "\x82", "1.5", "12.5", std::string(300, ' '), "99999999999", "_ _", "12"},
        {"a,b;c d", "N", "", "abc", "\xE1\xE1\xE1", "1.23456789", "-", "0.05"},
        // NUL and Ctrl-Z, which some formats clean.
        {std::string("NUL\0IN", 6), "\x1a", "12", "3.5", std::string("ctrl-z \x1a, nul \0;\"", 17), "5",
         std::string("\0\0", 2), "1"},
    };
    std::string data;
    for (const auto& row : rows)
        for (std::size_t i = 0; i < fields.size(); ++i) {
            const auto n = static_cast<std::size_t>(fields[i].length);
            data += fields[i].type == 'N' ? rightAligned(row[i], n) : padded(row[i], n);
        }
    return recordFileBytes(fields, static_cast<int>(rows.size()), data);
}

// Made-up records shaped like those of a printed report.
std::string manyRecords(int remarkLength) {
    const char* words[] = {"NORTH", "SOUTH",    "HARBOUR", "MILL",   "STONE",
                           "RIVER", "\x82TANG", "HILL",    "BRIDGE", "\"OAK\""};
    std::uint32_t seed = 12345;
    auto next = [&seed](std::uint32_t n) {
        seed = seed * 1103515245u + 12345u;
        return (seed >> 8) % n;
    };
    auto text = [&](std::size_t n) {
        std::string s;
        for (int k = 0; k < 4; ++k) s += std::string(k ? " " : "") + words[next(10)];
        return padded(s, n);
    };
    auto number = [&](std::size_t n, int decimals) {
        std::string whole = std::to_string(next(100000));
        for (int at = static_cast<int>(whole.size()) - 3; at > 0; at -= 3)
            whole.insert(static_cast<std::size_t>(at), ",");
        if (next(7) == 0) whole = "-" + whole;
        if (decimals > 0) whole += "." + std::to_string(10 + next(90)).substr(0, static_cast<std::size_t>(decimals));
        return rightAligned(whole, n);
    };
    const int count = 3000;
    std::string data;
    for (int r = 0; r < count; ++r) {
        // Drawn from the last field to the first, the order the kept sums were made in.
        const std::string tiny = number(3, 0), code = text(5), amount = number(20, 2);
        const std::string remark = text(static_cast<std::size_t>(remarkLength));
        const std::string price = number(10, 2), qty = number(6, 0), flag = next(2) ? "Y" : "N";
        data += text(14) + flag + qty + price + remark + amount + code + tiny;
    }
    return recordFileBytes(fieldsWith(remarkLength), count, data);
}

struct Case {
    std::string name;  // of the expected file
    std::vector<std::string> parameters;
    std::string output;
    bool dbase() const { return output.ends_with(".DBF"); }
};

const std::vector<Case> cases = {
    {"CSV", {"CSV", "IN"}, "IN.CSV"},
    {"CSV_SUP", {"CSV", "IN", "SUP"}, "IN.CSV"},
    {"CSV_CP437", {"CSV", "IN", "CP437"}, "IN.CSV"},
    {"DB3", {"DB3", "IN"}, "IN.DBF"},
    {"DB2", {"DB2", "IN"}, "IN.DBF"},
    {"TXT_SEMICOLON", {"TXT", "IN", ";"}, "IN.TXT"},
    {"TXT_SEMICOLON_SUP", {"TXT", "IN", ";", "SUP"}, "IN.TXT"},
    {"TXT_BLANK", {"TXT", "IN", "BLANK"}, "IN.TXT"},
    {"TXT_NONE", {"TXT", "IN", "NONE"}, "IN.TXT"},
    {"TXT_RC_SUP", {"TXT", "IN", "RC", "SUP"}, "IN.TXT"},
    {"TXT_COMMA_CP437", {"TXT", "IN", ",", "CP437"}, "IN.TXT"},
    {"SLK", {"SLK", "IN"}, "IN.SLK"},
    {"SLK_CP437", {"SLK", "IN", "CP437"}, "IN.SLK"},
    {"DIF", {"DIF", "IN"}, "IN.DIF"},
    {"DIF2", {"DIF2", "IN"}, "IN.DIF"},
    {"SIF", {"SIF", "IN"}, "IN.SIF"},
};

std::string converted(std::string (*recordFile)(int), const Case& c) {
    TestPlatform tp;
    tp.writeFile("IN.QVR", recordFile(c.dbase() ? dbaseRemark : longRemark));
    Runtime rt(tp.platform, c.parameters);
    EXPECT_EQ(runQvconv(rt), 0) << c.name << "\n" << tp.readFile("QVRBATCH.MSG");
    return tp.readFile(c.output);
}

std::string readExpected(const std::string& file) {
    std::ifstream in(expectedFolder + file, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

bool freezing() { return std::getenv("VM_FREEZE_OUTPUTS") != nullptr; }

std::string sizeAndHash(const std::string& bytes) {
    std::ostringstream s;
    s << bytes.size() << ' ' << std::hex << fnv1aHash(bytes) << '\n';
    return s.str();
}

TEST(ConversionOutputBytes, AwkwardValuesInEveryFormat) {
    for (const Case& c : cases) {
        const std::string out = converted(awkwardRecords, c);
        if (freezing()) {
            std::ofstream(expectedFolder + c.name, std::ios::binary) << out;
            continue;
        }
        EXPECT_EQ(out, readExpected(c.name)) << c.name;
    }
}

TEST(ConversionOutputBytes, ManyRecordsInEveryFormat) {
    std::string sums;
    for (const Case& c : cases) sums += c.name + ' ' + sizeAndHash(converted(manyRecords, c));
    if (freezing())
        std::ofstream(expectedFolder + "MANY_RECORDS.SUMS", std::ios::binary) << sums;
    else
        EXPECT_EQ(sums, readExpected("MANY_RECORDS.SUMS"));
}


// A kind 2 record file: the bytes of a kind 1 one with the kind byte and
// each field's report columns put in. Values are UTF-8, filled with blanks
// to their field's byte width (numbers in front).
std::string unicodeRecordFile(const std::vector<FieldSpec>& fields, const std::vector<int>& columns,
                              const std::vector<std::vector<std::string>>& records) {
    std::vector<std::vector<std::string>> filled = records;
    for (auto& record : filled)
        for (std::size_t i = 0; i < fields.size(); ++i) {
            const auto n = static_cast<std::size_t>(fields[i].length);
            record[i] = fields[i].type == 'N' ? rightAligned(record[i], n) : padded(record[i], n);
        }
    std::string bytes = recordFileBytes(fields, filled);
    bytes[3] = 2;
    for (std::size_t i = 0; i < fields.size(); ++i) bytes.replace(32 * (i + 1) + 21, 2, wordBytes(columns[i]));
    return bytes;
}

const std::vector<FieldSpec> unicodeFields = {
    {"NAME", 'C', 24}, {"CITY", 'C', 20}, {"PRICE", 'N', 9, 2, 6}, {"SIGN", 'C', 8}};
const std::vector<int> unicodeColumns = {12, 11, 9, 3};
const std::vector<std::vector<std::string>> unicodeRecords = {
    {"Łódź Ștefan", "İstanbul", "1,234.50", "€ ₺"},
    {"Αθήνα é", "Москва 東京", "-7", "\";"},
};

// What a run wrote: the output, the batch log and the code page file.
struct UnicodeRun {
    std::string output;
    std::string log;
    std::string codePageFile;  // empty when none was written
    std::string sqliteRows;
};

UnicodeRun convertedUnicode(const std::vector<std::string>& parameters, const std::string& output,
                            const std::string& recordFile = unicodeRecordFile(unicodeFields, unicodeColumns,
                                                                              unicodeRecords)) {
    TestPlatform tp;
    tp.writeFile("IN.QVR", recordFile);
    Runtime rt(tp.platform, parameters);
    EXPECT_EQ(runQvconv(rt), 0) << tp.readFile("QVRBATCH.MSG");
    UnicodeRun run{tp.readFile(output), tp.readFile("QVRBATCH.MSG"), "", ""};
    if (tp.exists("IN.CPG")) run.codePageFile = tp.readFile("IN.CPG");
    if (output.ends_with(".DB")) {
        sqlite3* db = nullptr;
        sqlite3_stmt* st = nullptr;
        EXPECT_EQ(sqlite3_open_v2((tp.dir() / output).c_str(), &db, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
        EXPECT_EQ(sqlite3_prepare_v2(db, "SELECT * FROM \"IN\"", -1, &st, nullptr), SQLITE_OK);
        while (sqlite3_step(st) == SQLITE_ROW)
            for (int c = 0; c < sqlite3_column_count(st); ++c) {
                const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(st, c));
                run.sqliteRows += std::string(text ? text : "") + (c + 1 < sqlite3_column_count(st) ? "|" : "\n");
            }
        sqlite3_finalize(st);
        sqlite3_close(db);
    }
    return run;
}

struct UnicodeCase {
    std::vector<std::string> parameters;
    std::string output;
    std::string expected;
    // The output's last bytes only: a dBASE file after its header, DIF
    // from its data on.
    bool tail = false;
};

std::string tailOf(const std::string& s, std::size_t n) { return s.size() < n ? s : s.substr(s.size() - n); }

// The texts of a kind 2 file exact in UTF-8 outputs, in byte widths where
// the output has fixed places; in the single-byte sets as their
// look-alikes.
TEST(ConversionOutputBytes, UnicodeRecordFileInEveryFormat) {
    const std::string latin1Rows[] = {
        "L\xF3"
        "dz Stefan",
        "Istanbul", "EUR TL", "????? \xE9", "?????? ??"};
    const std::vector<UnicodeCase> cases = {
        {{"CSV", "IN", "SUP"},
         "IN.CSV",
         "\"Łódź Ștefan\",\"İstanbul\",1234.5,\"€ ₺\"\r\n\"Αθήνα é\",\"Москва 東京\",-7,\"\"\";\"\r\n"},
        // Code page 437 is not asked of UTF-8 text.
        {{"CSV", "IN", "CP437", "SUP"},
         "IN.CSV",
         "\"Łódź Ștefan\",\"İstanbul\",1234.5,\"€ ₺\"\r\n\"Αθήνα é\",\"Москва 東京\",-7,\"\"\";\"\r\n"},
        {{"CSV", "IN"},
         "IN.CSV",
         "\"Łódź Ștefan         \",\"İstanbul           \",  1234.50,\"€ ₺ \"\r\n"
         "\"Αθήνα é           \",\"Москва 東京 \",    -7.00,\"\"\";      \"\r\n"},
        {{"TXT", "IN", ";", "SUP"}, "IN.TXT", "Łódź Ștefan;İstanbul;1234.5;€ ₺\r\nΑθήνα é;Москва 東京;-7;\" \r\n"},
        {{"TXT", "IN", "NONE"},
         "IN.TXT",
         "Łódź Ștefan         İstanbul             1234.50€ ₺ \r\n"
         "Αθήνα é           Москва 東京     -7.00\";      \r\n"},
        // The delimiter é (0x82 in code page 437) is é in UTF-8, and taken
        // out of the text as a character.
        {{"TXT", "IN", "\x82", "SUP"}, "IN.TXT", "Łódź Ștefanéİstanbulé1234.5é€ ₺\r\nΑθήναéМосква 東京é-7é\";\r\n"},
        {{"JSONL", "IN"},
         "IN.JSONL",
         "{\"NAME\":\"Łódź Ștefan\",\"CITY\":\"İstanbul\",\"PRICE\":1234.5,\"SIGN\":\"€ ₺\"}\n"
         "{\"NAME\":\"Αθήνα é\",\"CITY\":\"Москва 東京\",\"PRICE\":-7,\"SIGN\":\"\\\";\"}\n"},
        {{"SQLITE", "IN"}, "IN.DB", ""},
        // Each text in its columns or its longest text, whichever is more.
        {{"DB3", "IN"},
         "IN.DBF",
         " Łódź Ștefanİstanbul            1234.50€ ₺"
         " Αθήνα é  Москва 東京    -7.00\";     ",
         true},
        {{"SLK", "IN"},
         "IN.SLK",
         "ID;A\r\nC;Y1;X1;K\"" + latin1Rows[0] +
             "\"\r\nC;X2;K\"Istanbul\"\r\nC;X3;K1234.5\r\nC;X4;K\"EUR TL\"\r\n"
             "C;Y2;X1;K\"" +
             latin1Rows[3] + "\"\r\nC;X2;K\"?????? ??\"\r\nC;X3;K-7\r\nC;X4;K\"\";;\"\r\nE\r\n"},
        {{"SIF", "IN"},
         "IN.SIF",
         "3\r\n'NAME:K',\r\n'CITY:K',\r\n'PRICE:K',\r\n'SIGN:K';\r\n'" + latin1Rows[0] +
             "',\r\n'Istanbul',\r\n1234.5,\r\n'EUR TL';\r\n'" + latin1Rows[3] + "',\r\n'" + latin1Rows[4] +
             "',\r\n-7,\r\n'\";';\r\n"},
        {{"DIF", "IN"},
         "IN.DIF",
         "DATA\r\n0,0\r\n\"\"\r\n-1,0\r\nBOT\r\n1,0\r\n\"" + latin1Rows[0] +
             "\"\r\n1,0\r\n\"Istanbul\"\r\n0,1234.5\r\nV\r\n1,0\r\n\"EUR TL\"\r\n-1,0\r\nBOT\r\n1,0\r\n\"" +
             latin1Rows[3] + "\"\r\n1,0\r\n\"?????? ??\"\r\n0,-7\r\nV\r\n1,0\r\n\"\";\"\r\n-1,0\r\nEOD\r\n",
         true},
        // In code page 437: ó and é are there, and α among the Greek letters.
        {{"DB2", "IN"},
         "IN.DBF",
         " L\xA2"
         "dz Stefan             Istanbul              1234.50EUR TL  "
         " ????\xE0 \x82                 ?????? ??               -7.00\";      \x1A",
         true},
    };
    for (const UnicodeCase& c : cases) {
        std::string name;
        for (const std::string& p : c.parameters) name += p + " ";
        const UnicodeRun run = convertedUnicode(c.parameters, c.output);
        if (c.output.ends_with(".DB")) {
            EXPECT_EQ(run.sqliteRows, "Łódź Ștefan|İstanbul|1234.5|€ ₺\nΑθήνα é|Москва 東京|-7.0|\";\n");
            continue;
        }
        EXPECT_EQ(c.tail ? tailOf(run.output, c.expected.size()) : run.output, c.expected) << name;
        if (c.parameters[0] == "DB3") {
            // No language driver: the code page file beside it names the set.
            EXPECT_EQ(run.output.at(29), '\0');
            EXPECT_EQ(run.codePageFile, "UTF-8");
        } else {
            EXPECT_EQ(run.codePageFile, "") << name;
        }
        const bool singleBytes = c.parameters[0] == "SLK" || c.parameters[0] == "SIF" || c.parameters[0] == "DIF";
        const std::string told = singleBytes                ? "19 characters not in Latin-1 replaced"
                                 : c.parameters[0] == "DB2" ? "18 characters not in code page 437 replaced"
                                                            : "replaced";
        EXPECT_EQ(run.log.find(told) != std::string::npos, singleBytes || c.parameters[0] == "DB2") << name;
    }
}

// A code page file left beside a dBASE III file by a run of UTF-8 text
// would make GDAL read the code page 437 text of a later run as UTF-8: it
// is made to say 437. None is made where there was none.
TEST(ConversionOutputBytes, ACodePageFileLeftBesideADbaseFileNamesTheNewSet) {
    for (const bool left : {true, false}) {
        TestPlatform tp;
        tp.writeFile("IN.QVR", recordFileBytes({{"NAME", 'C', 4}}, {{"caf\x82"}}));
        if (left) tp.writeFile("IN.CPG", "UTF-8");
        Runtime rt(tp.platform, {"DB3", "IN"});
        EXPECT_EQ(runQvconv(rt), 0);
        EXPECT_EQ(tp.exists("IN.CPG"), left);
        if (left) {
            EXPECT_EQ(tp.readFile("IN.CPG"), "437");
        }
    }
}

// A kind 2 field stores the blanks that fill its columns in bytes; dBASE
// III gives it its columns or its longest text, whichever is more, so that
// it stays within the 255 bytes every reader takes where the text allows,
// and keeps a longer size's high byte in the decimals byte.
TEST(ConversionOutputBytes, DbaseSizesOfUnicodeTextFitTheirTexts) {
    std::string cyrillic100;
    for (int i = 0; i < 100; ++i) cyrillic100 += "Ж";
    const struct {
        std::string text;
        int size;
    } cases[] = {{cyrillic100, 200}, {"ab", 200}, {cyrillic100 + cyrillic100.substr(0, 100), 300}};
    for (const auto& c : cases) {
        TestPlatform tp;
        tp.writeFile("IN.QVR", unicodeRecordFile({{"DESC", 'C', 300}}, {200}, {{c.text}}));
        Runtime rt(tp.platform, {"DB3", "IN"});
        EXPECT_EQ(runQvconv(rt), 0);
        const std::string dbf = tp.readFile("IN.DBF");
        EXPECT_EQ(static_cast<unsigned char>(dbf[32 + 16]) | (static_cast<unsigned char>(dbf[32 + 17]) << 8), c.size);
        const std::string record = dbf.substr(32 * 2 + 1 + 1, static_cast<std::size_t>(c.size));
        EXPECT_EQ(record, c.text + std::string(static_cast<std::size_t>(c.size) - c.text.size(), ' '));
    }
}

// Text that is no UTF-8 (a lone follower, a cut character, an overlong
// form, a byte that UTF-8 never uses, a character cut by the field's end)
// gives "?" for each such byte, in every output and in the same byte
// width: no broken UTF-8 ever reaches an output that is read as UTF-8.
TEST(ConversionOutputBytes, BrokenUtf8InAUnicodeRecordFileIsAQuestionMark) {
    const std::vector<FieldSpec> fields = {{"A", 'C', 6}, {"B", 'C', 4}, {"N", 'N', 4, 0, 4}};
    const std::string broken = unicodeRecordFile(fields, {5, 3, 4}, {{"x\x80y\xC5", "\xC0\xAF\xFF\xE6", "1\xC5"}});
    const std::vector<std::pair<std::vector<std::string>, std::string>> cases = {
        {{"CSV", "IN", "SUP"}, "\"x?y?\",\"????\",1?\r\n"},
        {{"CSV", "IN"}, "\"x?y?  \",\"????\",  1?\r\n"},
        {{"JSONL", "IN"}, "{\"A\":\"x?y?\",\"B\":\"????\",\"N\":\"1?\"}\n"},
        {{"SLK", "IN"}, "ID;A\r\nC;Y1;X1;K\"x?y?\"\r\nC;X2;K\"????\"\r\nC;X3;K1?\r\nE\r\n"},
    };
    for (const auto& [parameters, expected] : cases) {
        const std::string output = "IN." + std::string(parameters[0] == "JSONL" ? "JSONL" : parameters[0]);
        EXPECT_EQ(convertedUnicode(parameters, output, broken).output, expected) << parameters[0];
    }
    EXPECT_EQ(convertedUnicode({"SQLITE", "IN"}, "IN.DB", broken).sqliteRows, "x?y?|????|1?\n");
    const std::string dbase = convertedUnicode({"DB3", "IN"}, "IN.DBF", broken).output;
    EXPECT_EQ(tailOf(dbase, 14), " x?y? ????  1?");
}

// As in a kind 1 file, 255 characters of a field count: here 510 bytes,
// and no character is cut in two.
TEST(ConversionOutputBytes, UnicodeTextCountsItsFirst255Characters) {
    std::string stored;
    for (int i = 0; i < 300; ++i) stored += i % 50 == 0 ? "\"" : "ж";
    const std::string file = unicodeRecordFile({{"LONG", 'C', 600}}, {300}, {{stored}});
    std::string kept = "\"";
    for (int i = 0; i < 255; ++i) kept += i % 50 == 0 ? "\"\"" : "ж";
    EXPECT_EQ(convertedUnicode({"CSV", "IN", "SUP"}, "IN.CSV", file).output, kept + "\"\r\n");
}

// A field's columns beyond its byte width make no sense in a kind 2 file:
// the file is refused as any other with wrong characteristics.
TEST(ConversionOutputBytes, UnicodeFieldOfMoreColumnsThanBytesIsRefused) {
    TestPlatform tp;
    tp.writeFile("IN.QVR", unicodeRecordFile({{"NAME", 'C', 4}}, {5}, {{"東"}}));
    Runtime rt(tp.platform, {"CSV", "IN"});
    runQvconv(rt);
    EXPECT_FALSE(tp.exists("IN.CSV"));
    EXPECT_NE(tp.readFile("QVRBATCH.MSG").find("Error in characteristics of field NAME"), std::string::npos)
        << tp.readFile("QVRBATCH.MSG");
}

}  // namespace
