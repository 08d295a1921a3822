// Whatever goes wrong in a batch run, the files that were there stay as they
// were, nothing half-written is left, and the run says why: status 2 and one
// line on standard error.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "common/program_error.h"
#include "common/runtime.h"
#include "convert/qvconv.h"
#include "prepare/qvcarve.h"
#include "tests/support/folder_snapshot.h"
#include "tests/support/test_platform.h"

namespace fs = std::filesystem;

namespace {

// Runs the two programs in batch on folders holding the sample files and looks at what is in the
// folder afterwards. One table covers runs that must be refused; further tests cover outputs that
// replace an older file and the names the backups get. The last test counts the file operations of
// a good run, then repeats the run with one chosen operation failing. The state lives in a
// TestPlatform: the folder, the console text and a file system that can be told to fail. Where two
// snapshots are compared, the first is taken after the set-up, so only what the run did shows.
enum class Program { carve, convert };

// Each call builds a new Runtime, so two runs in one test share only what tp holds, such as the
// files and the console text. The value returned is the program's exit status, 0 for a job done.
int run(TestPlatform& tp, Program program, const std::vector<std::string>& args) {
    Runtime rt(tp.platform, args);
    return program == Program::carve ? runQvcarve(rt) : runQvconv(rt);
}

void putSamples(TestPlatform& tp) {
    tp.writeFile("ORDERS.TXT", readSourceFile("samples/ORDERS.TXT"));
    tp.writeFile("ORDERS.DES", readSourceFile("samples/ORDERS.DES"));
    tp.writeFile("SALES.QVR", readSourceFile("samples/SALES.QVR"));
}

// The target is stored with the test folder in front, not as a bare name. It need not exist: a
// mistyped name gives a dangling link and no error here.
void link(TestPlatform& tp, const std::string& to, const std::string& name) {
    fs::create_symlink(tp.dir() / to, tp.dir() / name);
}
// A hard link is a second name for the same file and has no target to read, so comparing names or
// following links does not reveal the clash. Here the first name must exist, or the call throws.
void hardLink(TestPlatform& tp, const std::string& to, const std::string& name) {
    fs::create_hard_link(tp.dir() / to, tp.dir() / name);
}

// One row of the table. What setUp does to the folder comes before the first snapshot, so files it
// makes, links included, must survive the run as well.
struct RefusedRun {
    const char* what;
    std::function<void(TestPlatform&)> setUp;
    Program program;
    std::vector<std::string> args;
    // Held without its line end, which the check adds. The whole error text is compared, so a
    // second line would fail the case.
    std::string error;  // the line on standard error
};

// The expected messages also show how names are completed: SALES is read as SALES.QVR and written
// as SALES.CSV, and a link called sales.csv still counts as SALES.CSV.
TEST(NothingLost, RefusedBatchRunsLeaveEveryFileAndSayWhy) {
    const RefusedRun cases[] = {
        {"output is the record file by name",
         [](TestPlatform& tp) { tp.writeFile("X.CSV", tp.readFile("SALES.QVR")); },
         Program::convert,
         {"CSV", "X.CSV"},
         "qvconv: Output file X.CSV is the input file"},
        {"output a hard link to the record file",
         [](TestPlatform& tp) { hardLink(tp, "SALES.QVR", "SALES.CSV"); },
         Program::convert,
         {"CSV", "SALES"},
         "qvconv: Output file SALES.CSV is the input file"},
        {"output a symbolic link to the record file",
         [](TestPlatform& tp) { link(tp, "SALES.QVR", "sales.csv"); },
         Program::convert,
         {"CSV", "SALES"},
         "qvconv: Output file SALES.CSV is the input file"},
        {"record file cut short",
         [](TestPlatform& tp) { tp.writeFile("SALES.QVR", tp.readFile("SALES.QVR").substr(0, 700)); },
         Program::convert,
         {"CSV", "SALES"},
         "qvconv: SALES.QVR ends inside its records"},
        {"record file claiming 32767 records",
         [](TestPlatform& tp) {
             std::string bytes = tp.readFile("SALES.QVR");
             // Bytes 12 and 13 hold the record count, low byte first: 0xFF + 0x7F * 256 = 32767.
             // The file keeps its length, so the count promises records that are not there.
             bytes[12] = '\xFF';
             bytes[13] = '\x7F';
             tp.writeFile("SALES.QVR", bytes);
         },
         Program::convert,
         {"CSV", "SALES"},
         "qvconv: SALES.QVR ends inside its records"},
        {"missing record file",
         [](TestPlatform&) {},
         Program::convert,
         {"CSV", "NONE"},
         "qvconv: File NONE.QVR not found"},
        {"no format", [](TestPlatform&) {}, Program::convert, {"SALES"}, "qvconv: Output format missing"},
        {"an option mistyped",
         [](TestPlatform&) {},
         Program::convert,
         {"TXT", "SALES", ";", "SUP", "CP473"},
         "qvconv: Parameter CP473 not known"},
        {"record file a link to the report",
         [](TestPlatform& tp) { link(tp, "ORDERS.TXT", "ORDERS.QVR"); },
         Program::carve,
         {"ORDERS.TXT"},
         "qvcarve: Cannot create file ORDERS.QVR"},
        {"record file a hard link to the description",
         [](TestPlatform& tp) { hardLink(tp, "ORDERS.DES", "ORDERS.QVR"); },
         Program::carve,
         {"ORDERS.TXT"},
         "qvcarve: Cannot create file ORDERS.QVR"},
        {"report named like its information file",
         [](TestPlatform& tp) { fs::rename(tp.dir() / "ORDERS.TXT", tp.dir() / "ORDERS.DEF"); },
         Program::carve,
         {"ORDERS.DEF"},
         "qvcarve: Cannot create file ORDERS.DEF"},
        {"no description",
         [](TestPlatform& tp) { fs::remove(tp.dir() / "ORDERS.DES"); },
         Program::carve,
         {"ORDERS.TXT"},
         "qvcarve: File ORDERS.DES not found"},
        {"missing report", [](TestPlatform&) {}, Program::carve, {"NONE.TXT"}, "qvcarve: File NONE.TXT not found"},
        {"missing report with a long name",
         [](TestPlatform&) {},
         Program::carve,
         {"ubuntu-1.04_sizes.txt"},
         "qvcarve: File ubuntu-1.04_sizes.txt not found"},
        {"output a link to the batch log",
         [](TestPlatform& tp) {
             // The log is made first so that the link leads to a real file. The run writes its own
             // messages to that file, so it cannot be the output too.
             tp.writeFile("QVRBATCH.MSG", "");
             link(tp, "QVRBATCH.MSG", "SALES.CSV");
         },
         Program::convert,
         {"CSV", "SALES"},
         "qvconv: Cannot create file SALES.CSV"},
        {"record file a link to the batch log",
         [](TestPlatform& tp) {
             tp.writeFile("QVRBATCH.MSG", "");
             link(tp, "QVRBATCH.MSG", "ORDERS.QVR");
         },
         Program::carve,
         {"ORDERS.TXT"},
         "qvcarve: Cannot create file ORDERS.QVR"},
    };
    for (const RefusedRun& c : cases) {
        SCOPED_TRACE(c.what);
        TestPlatform tp;
        putSamples(tp);
        c.setUp(tp);
        // Taken after setUp, so that links, shortened files and removed files belong to the state
        // that must not change.
        auto before = folderOf(tp);
        EXPECT_EQ(run(tp, c.program, c.args), exitJobNotDone);
        EXPECT_EQ(tp.console.errorText, c.error + "\n");
        auto after = folderOf(tp);
        // erase returns how many entries it removed, so this also checks that the refused run left
        // a log. The log is then out of the comparison, since a run may write to it.
        EXPECT_EQ(after.erase("QVRBATCH.MSG"), 1u);
        // Not checked for a count: only the cases that link to the log have one before the run.
        before.erase("QVRBATCH.MSG");
        // Names and contents both count, so a leftover temporary file fails this as surely as a
        // changed one.
        EXPECT_EQ(after, before);
    }
}

// A link is refused when it leads to the input; one that leads to an unrelated file is no
// obstacle. The new file takes the link's own name instead of being written through it.
TEST(NothingLost, AnOutputThatIsALinkIsReplacedAndWhatItPointedToStays) {
    TestPlatform tp;
    putSamples(tp);
    tp.writeFile("OTHER.TXT", "somebody else's file");
    link(tp, "OTHER.TXT", "SALES.CSV");
    EXPECT_EQ(run(tp, Program::convert, {"CSV", "SALES"}), 0);
    EXPECT_EQ(tp.readFile("OTHER.TXT"), "somebody else's file");
    // is_symlink looks at the name itself and does not follow it, so a link left in place would be
    // seen.
    EXPECT_FALSE(fs::is_symlink(tp.dir() / "SALES.CSV"));
    EXPECT_NE(tp.readFile("SALES.CSV").find("Hartley"), std::string::npos);
}

// The README's own examples one after the other: the converted text takes
// the report's name, and the report is kept beside it.
TEST(NothingLost, ABatchRunKeepsTheFileItReplacesWithoutAsking) {
    TestPlatform tp;
    putSamples(tp);
    // Kept in memory because the name will soon hold the converted text.
    const std::string report = tp.readFile("ORDERS.TXT");
    // This run makes ORDERS.QVR, which the next one reads to write ORDERS.TXT.
    EXPECT_EQ(run(tp, Program::carve, {"ORDERS.TXT"}), 0);
    EXPECT_EQ(run(tp, Program::convert, {"TXT", "ORDERS", ";"}), 0);
    EXPECT_EQ(tp.readFile("ORDERS.TXT~"), report);
    EXPECT_NE(tp.readFile("ORDERS.TXT"), report);
    const std::string log = tp.readFile("QVRBATCH.MSG");
    EXPECT_NE(log.find("Old file ORDERS.TXT kept as ORDERS.TXT~"), std::string::npos) << log;
}

// Run again, nothing is overwritten: the first backup stays, the next one
// is numbered, and the log names each.
TEST(NothingLost, BackupsAreNeverOverwritten) {
    TestPlatform tp;
    putSamples(tp);
    const std::string report = tp.readFile("ORDERS.TXT");
    ASSERT_EQ(run(tp, Program::carve, {"ORDERS.TXT"}), 0);
    ASSERT_EQ(run(tp, Program::convert, {"TXT", "ORDERS", ";"}), 0);
    // Read between the two conversions: the second one moves these bytes to ORDERS.TXT.~1~, the
    // plain ~ name being taken by the report.
    const std::string converted = tp.readFile("ORDERS.TXT");
    ASSERT_EQ(run(tp, Program::convert, {"TXT", "ORDERS", ";"}), 0);
    EXPECT_EQ(tp.readFile("ORDERS.TXT~"), report);
    EXPECT_EQ(tp.readFile("ORDERS.TXT.~1~"), converted);
    tp.writeFile("SALES.DBF", "a user's own SALES.DBF");
    ASSERT_EQ(run(tp, Program::convert, {"DB3", "SALES"}), 0);
    // The first DB3 run has moved the user's file to SALES.DBF~. What it wrote itself is read now,
    // before the next run moves that to the numbered name.
    const std::string firstDbf = tp.readFile("SALES.DBF");
    ASSERT_EQ(run(tp, Program::convert, {"DB3", "SALES"}), 0);
    EXPECT_EQ(tp.readFile("SALES.DBF~"), "a user's own SALES.DBF");
    EXPECT_EQ(tp.readFile("SALES.DBF.~1~"), firstDbf);
    const std::string log = tp.readFile("QVRBATCH.MSG");
    for (const char* line : {"Old file ORDERS.TXT kept as ORDERS.TXT~", "Old file ORDERS.TXT kept as ORDERS.TXT.~1~",
                             "Old file SALES.DBF kept as SALES.DBF~", "Old file SALES.DBF kept as SALES.DBF.~1~"})
        EXPECT_NE(log.find(line), std::string::npos) << line << "\n" << log;
}

// Carving again replaces the record file and its information file: both
// are kept.
TEST(NothingLost, CarvingAgainKeepsTheRecordFileAndItsInformationFile) {
    TestPlatform tp;
    putSamples(tp);
    ASSERT_EQ(run(tp, Program::carve, {"ORDERS.TXT"}), 0);
    // Read before the second run. The first finds nothing to replace and makes no backup, so the
    // second still gets the plain ~ names.
    const std::string records = tp.readFile("ORDERS.QVR");
    const std::string information = tp.readFile("ORDERS.DEF");
    ASSERT_EQ(run(tp, Program::carve, {"ORDERS.TXT"}), 0);
    EXPECT_EQ(tp.readFile("ORDERS.QVR~"), records);
    EXPECT_EQ(tp.readFile("ORDERS.DEF~"), information);
    const std::string log = tp.readFile("QVRBATCH.MSG");
    EXPECT_NE(log.find("Old file ORDERS.DEF kept as ORDERS.DEF~"), std::string::npos) << log;
}

// Temporary files left by earlier runs, however many, take no name away.
TEST(NothingLost, LeftoverTemporariesBlockNoOutput) {
    TestPlatform tp;
    putSamples(tp);
    for (int i = 0; i < 1000; ++i) {
        std::string n = std::to_string(i);
        // Pads the number to three digits, 7 giving .SALES.CSV.007.tmp. The loop ends at 999, so 3
        // - n.size() cannot fall below zero.
        tp.writeFile(".SALES.CSV." + std::string(3 - n.size(), '0') + n + ".tmp", "");
    }
    EXPECT_EQ(run(tp, Program::convert, {"CSV", "SALES"}), 0) << tp.console.errorText;
    EXPECT_NE(tp.readFile("SALES.CSV").find("Hartley"), std::string::npos);
}

// No two renames are one step: the record file and its information file
// share one modification time, which a pair put in place by halves lacks.
TEST(NothingLost, TheRecordFileAndItsInformationFileShareOneTime) {
    TestPlatform tp;
    putSamples(tp);
    // With an older file in place, the run has to replace one of the pair and create the other.
    tp.writeFile("ORDERS.DEF", "an older information file");
    ASSERT_EQ(run(tp, Program::carve, {"ORDERS.TXT"}), 0);
    EXPECT_EQ(fs::last_write_time(tp.dir() / "ORDERS.QVR"), fs::last_write_time(tp.dir() / "ORDERS.DEF"));
}

// One program run that succeeds on the samples, used both for counting and for the failures.
struct WholeRun {
    const char* what;
    Program program;
    std::vector<std::string> args;
    std::vector<std::string> outputs;  // written by a run that succeeds
};

// The run once as it goes, counting the file operations; then once for each
// of them failing. A run that fails changes no file that was there and
// leaves none of its own; a run that gets past the failure is complete.
TEST(NothingLost, AFailureAtAnyFileOperationLosesNothing) {
    const WholeRun runs[] = {
        {"carving", Program::carve, {"ORDERS.TXT"}, {"ORDERS.QVR", "ORDERS.DEF"}},
        {"converting", Program::convert, {"CSV", "SALES"}, {"SALES.CSV"}},
        {"converting to dBASE III", Program::convert, {"DB3", "SALES"}, {"SALES.DBF"}},
    };
    for (const WholeRun& r : runs) {
        SCOPED_TRACE(r.what);
        std::map<std::string, std::string> good;
        int operations = 0;
        {
            TestPlatform tp;
            putSamples(tp);
            // Operation numbers start at 1 in the loop below, so 0 lets the run go through while
            // its operations are counted.
            tp.files.failNth(FailingFileSystem::Op::Any, 0);
            ASSERT_EQ(run(tp, r.program, r.args), 0);
            operations = tp.files.operationsCounted();
            for (const std::string& name : r.outputs) good[name] = tp.readFile(name);
        }
        // With a count of zero the loop below would test nothing and still pass.
        ASSERT_GT(operations, 5);
        for (int n = 1; n <= operations; ++n) {
            SCOPED_TRACE(n);
            TestPlatform tp;
            putSamples(tp);
            // Puts an old file under each output name, so that a failing run has something to
            // lose.
            for (const std::string& name : r.outputs) tp.writeFile(name, "old " + name);
            const auto before = folderOf(tp);
            // Set just before the run, once the folder is filled and recorded.
            tp.files.failNth(FailingFileSystem::Op::Any, n);
            const int code = run(tp, r.program, r.args);
            // The log and the backups are expected to differ, so they are left out before
            // comparing.
            const auto after = withoutLogAndBackups(folderOf(tp));
            // A failed operation need not fail the job, but status 0 then obliges the run to have
            // written the same bytes as the good run.
            if (code == 0) {
                auto expected = before;
                for (const auto& [name, bytes] : good) expected[name] = bytes;
                // Its bytes differ from run to run, so the file is compared with itself. at()
                // throws if it is missing, so its presence is still checked.
                if (r.program == Program::carve) expected["ORDERS.DEF"] = after.at("ORDERS.DEF");  // holds the time
                EXPECT_EQ(differences(after, expected), "") << "completed";
            } else {
                EXPECT_EQ(code, exitJobNotDone);
                EXPECT_FALSE(tp.console.errorText.empty());
                // Compared with the folder holding the old outputs: neither a new output nor a
                // temporary file may remain.
                EXPECT_EQ(differences(after, before), "") << tp.console.errorText;
            }
        }
    }
}

}  // namespace
