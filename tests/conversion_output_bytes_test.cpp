// Every output format's bytes for two record files, held fixed: a small one
// of awkward values, whose outputs are kept whole, and one of 3000 made-up
// records, whose outputs cross many blocks and are kept as size and hash.
// Work on the conversion's speed must leave all of them as they are.
// VM_FREEZE_OUTPUTS=1 writes the expected files anew from the current code.
#include <gtest/gtest.h>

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

}  // namespace
