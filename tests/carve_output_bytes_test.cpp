// The record files, definitions and batch logs of whole carving runs on
// UTF-8, code page 437 and ASCII reports, in mode A and mode T, compared
// byte for byte with the outputs kept in tests/carve_output_bytes/ (or,
// for the reports of several hundred kilobytes, with their length and
// hash). With VM_WRITE_CARVE_OUTPUTS=1 in the environment the outputs are
// written there instead.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "common/report_text.h"
#include "common/runtime.h"
#include "prepare/qvcarve.h"
#include "tests/support/record_file_bytes.h"
#include "tests/support/test_platform.h"

namespace {

std::string des(const std::string& name, char kind, int firstLine, int lastLine, int firstColumn, int lastColumn,
                bool last = false) {
    return descriptionRecordBytes(name, kind, firstLine, lastLine, firstColumn, lastColumn, 0, 0, !last);
}

// Mode A: every line a record, its 260 columns in four fields.
std::string descriptionA() {
    return des("Q&Vescrip.", 'A', 1, 1, 1, 260) + des("C1", 'N', 0, 0, 0, 63) + des("C2", 'N', 0, 0, 64, 127) +
           des("C3", 'N', 0, 0, 128, 191) + des("C4", 'N', 0, 0, 192, 259, true);
}

// Mode T: records of two lines from line 2 on, among the lines left once
// the selection file removed some.
std::string descriptionT() {
    return des("Q&Vescrip.", 'T', 2, 3, 1, 260) + des("TOP", 'N', 0, 0, 0, 129) + des("TOPEND", 'N', 0, 0, 130, 259) +
           des("LOW", 'N', 1, 1, 0, 129) + des("LOWEND", 'N', 1, 1, 130, 259, true);
}

std::string removed(const std::vector<std::pair<int, int>>& blocks) {
    std::string b;
    for (const auto& [first, last] : blocks) b += wordBytes(first) + wordBytes(last);
    return b;
}

const std::string e = "\xC3\xA9";  // é, two bytes
const std::string euro = "\xE2\x82\xAC";

// Lines with characters of one to four bytes, look-alikes and characters
// code page 437 lacks, zero-width marks, TABs, control bytes, every kind of
// line end, and lines of some hundred characters, with characters cut
// by the 255th and the 1280th byte.
std::string utf8Report() {
    std::string r;
    r += "\xEF\xBB\xBFName\tSize\tWhere\r\n";
    r += "jos" + e + "\t1,234\tM\xC3\xBCller.txt\n";
    r += "\xE2\x95\x94\xE2\x95\x90"
         "caf" +
         e +
         "\xE2\x95\x90\xE2\x95\x97 \xE2\x94\x80\xE2\x94\x82\xE2\x94\x8C"
         "\xE2\x95\xAD\xE2\x95\xAE\xE2\x94\x81\xE2\x94\x83\r";
    r += "\r\n";
    r += "\xC5\x81\xC3\xB3"
         "d\xC5\xBA " +
         euro +
         " \xE2\x80\x9Cq\xE2\x80\x9D \xE2\x80\x93 \xE2\x80\x94 \xE2\x80\xA6 "
         "\xE2\x84\xA2 \xE2\x86\x90\xE2\x86\x92 \xCE\xB1\xCE\xB2\xCE\xA3 \xC2\xB5\xC2\xB0\xC2\xB1\n\r";
    r += "a\xE2\x80\x8B"
         "b\xE2\x80\x8C"
         "c\xE2\x80\x8D"
         "d\xE2\x81\xA0"
         "e\xEF\xBB\xBF"
         "f e\xCC\x81 n\xCC\x83|\r\n";
    r += "\xE4\xB8\xAD\xE6\x96\x87 \xEF\xBC\xA1\xEF\xBC\xA2 \xED\x95\x9C \xF0\x9F\x98\x80\xF0\x9F\x8E\x89x\t" + e +
         "\xF0\x90\x8D\x88\r\n";
    r += "\x01\x02\x0B\x0C\x1B\x7F\xC3\xBC\x0E\x1F~\r\n";
    r += "\xE2\x80\x8B\xE2\x80\x8B\r\n";  // zero-width marks only
    std::string longLine;
    for (int i = 0; i < 150; ++i) longLine += (i % 3 == 0 ? e : "x");
    r += longLine + longLine + "\r\n";  // 300 characters
    r += std::string(10, 'a');
    for (int i = 0; i < 122; ++i) r += e;
    r += std::string(122, 'b') + "\r\n";  // 254 characters in 376 bytes
    r += std::string(200, 'c');
    for (int i = 0; i < 55; ++i) r += e;
    r += "\r\n";  // 255 characters
    for (int i = 0; i < 10; ++i) r += e;
    r += std::string(234, 'd') + euro + "D\r\n";  // euro on bytes 255-257
    r += std::string(253, 'f') +
         "\xE2\x94\x80"
         "F\r\n";
    r += std::string(254, 'g') +
         "\xF0\x9F\x98\x80"
         "G\r\n";  // four bytes from the 255th on
    r += std::string(1278, 'h') + e + "H\r\n";
    r += std::string(1277, 'i') + "\xF0\x9F\x98\x80\r\n";
    r += std::string(249, 'j') + e + "\tJ\r\n";  // the TAB goes past column 254
    r += std::string(5, 'k') + "\t" + e + "\t\t" + euro + "\tK\r\n";
    r += "l" + e + "\r\r\n";
    r += "last " + e + "\x1A\x1A";
    return r;
}

// Bytes beyond 0x7F as code page 437 shows them, among them UTF-8 that is
// broken (a lone lead byte, an overlong form, a surrogate, F5) and UTF-8
// that is whole: the report is read byte for byte.
std::string cp437Report() {
    std::string r;
    r += "jos\x82\t1,234\tM\x81ller.txt\r\n";
    r += "\xC9\xCD\xCD caf\x82 \xCD\xBB \xB0\xB1\xB2\xDB\n";
    r += "\xC3x \xC0\x80 \xED\xA0\x80 \xF5\x80\x80\x80 \xC3\xA9 \xE2\x82\xAC\r";
    r += "\n\n";
    r += "\x01\x02\x0B\x0C\x1B\x7F\x80\xFF\r\n";
    r += std::string(300, '\xB3') + "\r\n";
    r += std::string(254, '\xE9') + "\r\n";
    r += std::string(255, '\xE0') + "\r\n";
    r += std::string(249, 'j') + "\x82\tJ\r\n";
    r += "k\t\x82\t\tK\r\n";
    r += "\xAE\xAF\r\r\n";
    r += "end \x9C";
    return r;
}

std::string asciiReport() {
    std::string r;
    for (int i = 1; i <= 12; ++i) r += "line " + std::to_string(i) + std::string(i * 7, '.') + "|\r\n";
    r += std::string(254, 'w') + "\r\n" + "x\ty\r\n" + "last";
    return r;
}

// A report of about 300 KB, several pieces of the pass at opening and many
// blocks of the reading, from lines drawn by a fixed sequence: words of
// the kind the report holds, TABs, now and then a long line, the three
// line ends.
std::string largeReport(const std::vector<std::string>& words) {
    std::uint32_t state = 12345;
    auto next = [&state](std::uint32_t n) {
        state = state * 1103515245u + 12345u;
        return (state >> 16) % n;
    };
    const char* ends[] = {"\r\n", "\r\n", "\r\n", "\n", "\r"};
    std::string r;
    while (r.size() < 300000) {
        const int count = next(50) == 0 ? 120 : static_cast<int>(next(14));
        for (int k = 0; k < count; ++k) {
            r += words[next(static_cast<std::uint32_t>(words.size()))];
            r += next(9) == 0 ? "\t" : " ";
        }
        r += ends[next(5)];
    }
    return r;
}

const std::vector<std::string> asciiWords = {"NORTH", "SOUTH", "1,234.56", "MILL", "7", "RIVER", "OAK", "|"};
const std::vector<std::string> utf8Words = {
    "S\xC3\xBC"
    "D",
    "\xC5\x81\xC3\xB3"
    "D\xC5\xB9",
    "\xE2\x94\x80\xE2\x94\x80\xE2\x94\x80",
    "1,234.56",
    e,
    euro,
    "\xF0\x9F\x98\x80",
    "a\xCC\x81",
    "\xE4\xB8\xAD",
    "OAK"};
const std::vector<std::string> cp437Words = {
    "S\x9A"
    "D",
    "\xC4\xC4\xC4",
    "1,234.56",
    "\x82",
    "\xC3",
    "OAK",
    "\xED\xA0\x80",
    "\xFF"};

struct Outputs {
    std::string qvr, def, log;
};

// A batch run in a fresh folder: REPORT.TXT carved with R.DES into R.QVR.
Outputs carve(const std::string& report, const std::string& description, const std::string& selection) {
    TestPlatform tp;
    tp.writeFile("REPORT.TXT", report);
    tp.writeFile("R.DES", description);
    if (!selection.empty()) tp.writeFile("R.DEX", selection);
    Runtime rt(tp.platform, {"REPORT.TXT", "R"});
    const int status = runQvcarve(rt);
    EXPECT_EQ(status, 0) << tp.readFile("QVRBATCH.MSG");
    return {tp.readFile("R.QVR"), tp.readFile("R.DEF"), tp.readFile("QVRBATCH.MSG")};
}

const std::string keptFolder = "tests/carve_output_bytes/";
bool writingOutputs() {
    const char* v = std::getenv("VM_WRITE_CARVE_OUTPUTS");
    return v != nullptr && std::string(v) == "1";
}

void writeKept(const std::string& name, const std::string& bytes) {
    std::ofstream out(std::string(VM_SOURCE_DIR) + "/" + keptFolder + name, std::ios::binary);
    out << bytes;
}

struct Mode {
    const char* name;
    std::string description;
    std::string selection;
};

const Mode modes[] = {
    {"A", descriptionA(), ""},
    {"T", descriptionT(), removed({{1, 1}, {6, 7}, {12, 12}})},
};

TEST(CarveOutputBytes, SmallReportsGiveTheKeptOutputs) {
    const std::pair<const char*, std::string> reports[] = {
        {"UTF8", utf8Report()}, {"CP437", cp437Report()}, {"ASCII", asciiReport()}};
    for (const auto& [report, bytes] : reports) {
        for (const Mode& mode : modes) {
            const std::string base = std::string(report) + mode.name;
            const Outputs out = carve(bytes, mode.description, mode.selection);
            if (writingOutputs()) {
                writeKept(base + ".QVR", out.qvr);
                writeKept(base + ".DEF", out.def);
                writeKept(base + ".MSG", out.log);
                continue;
            }
            EXPECT_EQ(out.qvr, readSourceFile(keptFolder + base + ".QVR")) << base;
            EXPECT_EQ(out.def, readSourceFile(keptFolder + base + ".DEF")) << base;
            EXPECT_EQ(out.log, readSourceFile(keptFolder + base + ".MSG")) << base;
        }
    }
}

struct LargeCase {
    const char* name;
    std::string report;
    std::size_t size[2];  // the record file in mode A, in mode T
    std::uint64_t hash[2];
    std::string notice;  // the message of the batch log, if any
};

TEST(CarveOutputBytes, LargeReportsGiveTheKeptOutputs) {
    std::string broken = largeReport(utf8Words);
    broken[broken.size() - 100] = '\xFF';  // no UTF-8 from far beyond the first piece on
    const LargeCase cases[] = {
        {"UTF8",
         largeReport(utf8Words),
         {2830210, 2548472},
         {0xcaf7f1b7ee352e32ull, 0x27190470c1a8682full},
         "31259 characters beyond code page 437 kept as UTF-8, press any key"},
        {"UTF8, broken at the end", broken, {1549240, 1548200}, {0x18c4c3a92a053bedull, 0xac90108d997db0b9ull}, ""},
        {"CP437", largeReport(cp437Words), {2167780, 2167000}, {0x40931548054751e6ull, 0x700be3fa1e765613ull}, ""},
        {"ASCII", largeReport(asciiWords), {1700820, 1700040}, {0xf66db7eb747349aaull, 0xfd6e95c25e402cf9ull}, ""},
    };
    // Read 64 bytes at a time where the processor can, and the narrow way.
    for (const bool wide : {true, false}) {
        allowWideReportSteps(wide);
        for (const LargeCase& c : cases) {
            for (int m = 0; m < 2; ++m) {
                const Outputs out = carve(c.report, modes[m].description, modes[m].selection);
                if (writingOutputs()) {
                    std::printf("%s %s: %zu bytes, hash 0x%016llxull, log \"%s\"\n", c.name, modes[m].name,
                                out.qvr.size(), static_cast<unsigned long long>(fnv1aHash(out.qvr)), out.log.c_str());
                    continue;
                }
                EXPECT_EQ(out.qvr.size(), c.size[m]) << c.name << " " << modes[m].name << (wide ? "" : ", narrow");
                EXPECT_EQ(fnv1aHash(out.qvr), c.hash[m]) << c.name << " " << modes[m].name << (wide ? "" : ", narrow");
                EXPECT_EQ(out.log, "\r\n********* QVCARVE REPORT.TXT R *********\r\n" +
                                       (c.notice.empty() ? "" : c.notice + "\r\n"))
                    << c.name << " " << modes[m].name << (wide ? "" : ", narrow");
            }
        }
    }
    allowWideReportSteps(true);
}

}  // namespace
