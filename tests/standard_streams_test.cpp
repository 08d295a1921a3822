// Batch runs whose "-" is standard output (QVCONV) or standard input
// (QVCARVE), with the streams captured by the test platform.
#include <gtest/gtest.h>

#include <filesystem>
#include <set>

#include "common/runtime.h"
#include "common/startup.h"
#include "convert/qvconv.h"
#include "prepare/qvcarve.h"
#include "tests/support/param_names.h"
#include "tests/support/record_file_bytes.h"
#include "tests/support/test_platform.h"

namespace {

using Names = std::set<std::string>;

// Two records of 14 bytes each: NAME padded to 6, AMOUNT right-aligned in 8 with an integer width
// of 5, enough for "1,234". The count is passed apart from the data, so the two have to be changed
// together.
std::string sales() {
    return recordFileBytes({{"NAME", 'C', 6}, {"AMOUNT", 'N', 8, 2, 5}}, 2, "SMITH 1,234.50JONES     7.00");
}

// Enough records for an output of more than one block.
std::string manySales() {
    std::string data;
    for (int i = 0; i < 20000; ++i) data += "SMITH 1,234.50";
    // 20000 records of 14 bytes give 280000 bytes of data; the count here has to follow the loop's
    // bound.
    return recordFileBytes({{"NAME", 'C', 6}, {"AMOUNT", 'N', 8, 2, 5}}, 20000, data);
}

// One run in a folder of its own. Building a Machine moves the process's current folder into it,
// so a test with two of them finishes the first one's run before it builds the second. The first
// one's files stay readable afterwards, since they are reached through its stored folder.
struct Machine {
    TestPlatform tp;
    int qvconv(std::vector<std::string> args) {
        Runtime rt(tp.platform, std::move(args));
        return runQvconv(rt);
    }
    int qvcarve(std::vector<std::string> args) {
        Runtime rt(tp.platform, std::move(args));
        return runQvcarve(rt);
    }
    std::string log() const { return tp.readFile("QVRBATCH.MSG"); }
    // Bare names in a set: the order in which the folder is listed does not matter, and a stray
    // file makes the comparison fail.
    Names files() const {
        Names names;
        for (const auto& e : std::filesystem::directory_iterator(tp.dir())) names.insert(e.path().filename());
        return names;
    }
};

struct StreamCase {
    std::vector<std::string> toFile;  // the same conversion into a file
    std::string file;
    std::vector<std::string> toStream;
};

class QvconvToStandardOutput : public ::testing::TestWithParam<StreamCase> {};

// Each byte-by-byte format gives on standard output what it writes into
// its file, and nothing else; no file is left. The options follow the "-".
TEST_P(QvconvToStandardOutput, GivesTheBytesOfTheFile) {
    const StreamCase& c = GetParam();
    Machine file;
    file.tp.writeFile("SALES.QVR", sales());
    ASSERT_EQ(file.qvconv(c.toFile), 0);
    const std::string expected = file.tp.readFile(c.file);

    Machine stream;
    stream.tp.writeFile("SALES.QVR", sales());
    EXPECT_EQ(stream.qvconv(c.toStream), 0) << stream.tp.console.errorText;
    EXPECT_EQ(stream.tp.streams.output, expected);
    EXPECT_EQ(stream.files(), (Names{"QVRBATCH.MSG", "SALES.QVR"}));
    EXPECT_EQ(stream.tp.console.text, "");
}

// A "-" means standard output only in its place right after the report and format. In the fourth
// case the "-" after SUP belongs to the options: the file run has it too and still writes
// SALES.TXT, so the stream run carries two.
INSTANTIATE_TEST_SUITE_P(
    EveryStreamedFormat, QvconvToStandardOutput,
    ::testing::Values(StreamCase{{"CSV", "SALES"}, "SALES.CSV", {"CSV", "SALES", "-"}},
                      StreamCase{{"SALES", "CSV", "NAMES", "BOM"}, "SALES.CSV", {"SALES", "CSV", "-", "NAMES", "BOM"}},
                      StreamCase{{"TXT", "SALES", ";", "SUP"}, "SALES.TXT", {"TXT", "SALES", "-", ";", "SUP"}},
                      StreamCase{{"TXT", "SALES", "SUP", "-"}, "SALES.TXT", {"TXT", "SALES", "-", "SUP", "-"}},
                      StreamCase{{"DB2", "SALES"}, "SALES.DBF", {"DB2", "SALES", "-"}},
                      StreamCase{{"DB3", "SALES"}, "SALES.DBF", {"DB3", "SALES", "-"}},
                      StreamCase{{"SYLK", "SALES"}, "SALES.SLK", {"SYLK", "SALES", "-"}},
                      StreamCase{{"DIF", "SALES"}, "SALES.DIF", {"DIF", "SALES", "-"}},
                      StreamCase{{"SIF", "SALES"}, "SALES.SIF", {"SIF", "SALES", "-"}},
                      StreamCase{{"JSONL", "SALES"}, "SALES.JSONL", {"JSONL", "SALES", "-"}}),
    [](const ::testing::TestParamInfo<StreamCase>& info) {
        // Built from the stream arguments, so the first case becomes "0_CSV_SALES___". Signs such
        // as ";" turn into "_" as well; the index keeps the names distinct.
        std::string text;
        for (const std::string& a : info.param.toStream) text += a + " ";
        return caseName(info.index, text);
    });

TEST(QvconvToStandardOutputFails, XlsxAndSqliteAreRefusedWithNothingWritten) {
    for (const char* format : {"XLSX", "SQLITE"}) {
        Machine m;
        m.tp.writeFile("SALES.QVR", sales());
        EXPECT_EQ(m.qvconv({format, "SALES", "-"}), exitJobNotDone) << format;
        EXPECT_EQ(m.tp.streams.output, "") << format;
        EXPECT_NE(m.tp.console.errorText.find("is written to a file only, not to standard output"), std::string::npos)
            << m.tp.console.errorText;
        EXPECT_EQ(m.files(), (Names{"QVRBATCH.MSG", "SALES.QVR"})) << format;
    }
}

// As `| head -c 100`: the run stops at the first write that finds no
// reader, says nothing on either stream, fails, and leaves nothing.
TEST(QvconvToStandardOutputFails, AReaderThatGoesAwayEndsTheRunQuietly) {
    Machine file;
    file.tp.writeFile("BIG.QVR", manySales());
    ASSERT_EQ(file.qvconv({"CSV", "BIG"}), 0);
    Machine m;
    m.tp.writeFile("BIG.QVR", manySales());
    // The captured stream takes 100 bytes and then refuses more, so the output kept is the first
    // 100 bytes of what the file run wrote. Only the log tells why the run ended.
    m.tp.streams.readerLeavesAfter = 100;

    EXPECT_EQ(m.qvconv({"CSV", "BIG", "-"}), exitJobNotDone);

    EXPECT_EQ(m.tp.streams.output, file.tp.readFile("BIG.CSV").substr(0, 100));
    EXPECT_EQ(m.tp.console.text, "");
    EXPECT_EQ(m.tp.console.errorText, "");
    EXPECT_NE(m.log().find("Output stopped: standard output closed by its reader\r\n"), std::string::npos) << m.log();
    EXPECT_EQ(m.files(), (Names{"QVRBATCH.MSG", "BIG.QVR"}));
}

TEST(QvconvToStandardOutputFails, AnotherWriteErrorIsReportedAsForAFile) {
    Machine m;
    m.tp.writeFile("SALES.QVR", sales());
    m.tp.files.failFrom(FailingFileSystem::Op::Write, 1);

    EXPECT_EQ(m.qvconv({"CSV", "SALES", "-"}), exitJobNotDone);

    // Unlike a reader that has gone, this failure is told on the error stream, and the output is
    // named by the "-" from the command line.
    EXPECT_EQ(m.tp.console.errorText, "qvconv: Error writing file: -\n");
}

// Two two-line records: a name and an amount on the first line, a region
// on the second.
const std::string invoices =
    "ACME LTD        1,234.50\r\n"
    "  NORTH\r\n"
    "BOLT CO           750.00\r\n"
    "  SOUTH\r\n";

std::string invoiceDescription() {
    return descriptionRecordBytes("Q&Vescrip.", 'A', 1, 2, 1, 24) + descriptionRecordBytes("NAME", 'C', 0, 0, 0, 7) +
           descriptionRecordBytes("AMOUNT", 'N', 0, 0, 16, 23, 2, 5) +
           descriptionRecordBytes("REGION", 'C', 1, 1, 2, 6);
}

// The report as a file and as standard input gives the same files, but
// for the report itself; a report longer than a block is read through
// twice and backwards from its copy.
TEST(QvcarveFromStandardInput, GivesTheFilesOfTheReportAsAFile) {
    std::string longReport;
    // 3000 times 70 bytes, 210000 in all.
    for (int i = 0; i < 3000; ++i) longReport += invoices;
    for (const std::string& report : {invoices, longReport}) {
        Machine file;
        file.tp.writeFile("REPORT.TXT", report);
        file.tp.writeFile("LAYOUT.DES", invoiceDescription());
        ASSERT_EQ(file.qvcarve({"REPORT.TXT", "LAYOUT"}), 0) << file.tp.console.errorText;

        Machine stream;
        stream.tp.streams.input = report;
        stream.tp.writeFile("LAYOUT.DES", invoiceDescription());
        EXPECT_EQ(stream.qvcarve({"-", "LAYOUT"}), 0) << stream.tp.console.errorText;

        const std::string records = stream.tp.readFile("LAYOUT.QVR");
        // The header and three field descriptors take 4 * 32 = 128 bytes, so a larger file holds
        // record data. This also keeps the next check from passing on two absent files, for which
        // readFile gives the same short "<missing ...>" text.
        EXPECT_GT(records.size(), 4u * 32);
        EXPECT_EQ(records, file.tp.readFile("LAYOUT.QVR"));
        EXPECT_EQ(stream.tp.readFile("LAYOUT.DEF"), file.tp.readFile("LAYOUT.DEF"));
        // The report exists as a file in one run only. A copy of standard input left behind would
        // show up here as an extra name.
        Names fileRun = file.files();
        fileRun.erase("REPORT.TXT");
        EXPECT_EQ(stream.files(), fileRun);
    }
}

TEST(QvcarveFromStandardInput, FailuresEndTheRunWithTheirMessage) {
    struct Case {
        const char* what;
        std::vector<std::string> args;
        // Any stands for no injected failure.
        FailingFileSystem::Op failing;
        const char* message;
    };
    const Case cases[] = {
        {"no description",
         {"-"},
         FailingFileSystem::Op::Any,
         "qvcarve: A report from standard input needs a description file\n"},
        {"input unreadable",
         {"-", "LAYOUT"},
         FailingFileSystem::Op::Read,
         "qvcarve: Error reading file: standard input\n"},
        {"no room for the copy",
         {"-", "LAYOUT"},
         FailingFileSystem::Op::Create,
         "qvcarve: Error reading file: standard input\n"},
    };
    for (const Case& c : cases) {
        Machine m;
        m.tp.streams.input = invoices;
        m.tp.writeFile("LAYOUT.DES", invoiceDescription());
        // The first operation of the kind fails, whichever file it is for. The expected texts name
        // standard input, so they hold only while taking in the report comes before other reads
        // and creations.
        if (c.failing != FailingFileSystem::Op::Any) m.tp.files.failNth(c.failing, 1);
        EXPECT_EQ(m.qvcarve(c.args), exitJobNotDone) << c.what;
        EXPECT_EQ(m.tp.console.errorText, c.message) << c.what;
        EXPECT_EQ(m.files(), (Names{"QVRBATCH.MSG", "LAYOUT.DES"})) << c.what;
    }
}

}  // namespace
