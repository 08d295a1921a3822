// QVSHEET batch runs that cannot do their job: the message in the batch
// log, status 2 and the same line on standard error, and every file that
// was there left byte for byte, with nothing of the run's own left behind.
// Then a whole run with each of its file operations failing in turn.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "common/program_error.h"
#include "common/runtime.h"
#include "tests/support/folder_snapshot.h"
#include "tests/support/record_file_bytes.h"
#include "tests/support/test_platform.h"
#include "transfer/qvsheet.h"

namespace fs = std::filesystem;

namespace {

std::string word(int v) { return wordBytes(v); }
std::string record(int op, const std::string& body) { return word(op) + word(static_cast<int>(body.size())) + body; }
std::string cell(int col, int row) { return std::string(1, '\xFF') + word(col) + word(row); }
std::string bof(int version = 0x0406) { return record(0, word(version)); }
std::string eof() { return record(1, ""); }
std::string range(int c1, int r1, int c2, int r2) { return record(6, word(c1) + word(r1) + word(c2) + word(r2)); }
std::string label(int col, int row, const std::string& text) {
    return record(15, cell(col, row) + "'" + text + std::string(1, '\0'));
}
std::string integer(int col, int row, int v) { return record(13, cell(col, row) + word(v)); }
std::string blank(int col, int row) { return record(12, cell(col, row)); }

// SALES.QVR: NAME (C 6) and AMOUNT (N 8, two decimals), two records.
std::string sales() {
    return recordFileBytes({{"NAME", 'C', 6}, {"AMOUNT", 'N', 8, 2, 5}}, 2, "SMITH 1,234.50JONES     7.00");
}

// A worksheet with a command, cells around it and a blank merged into it.
std::string budget() {
    return bof() + range(0, 0, 0, 0) + label(0, 0, "Sales") + label(1, 2, "QVR:SALES/F1:2") + blank(1, 3) +
           integer(3, 3, 12) + eof();
}

int run(TestPlatform& tp, const std::vector<std::string>& args) {
    Runtime rt(tp.platform, args);
    return runQvsheet(rt);
}

struct FailedRun {
    const char* what;
    std::function<void(TestPlatform&)> setUp;
    std::string message;  // in the batch log and on standard error
    bool logged = true;   // false when the disk is too full for the log too
};

TEST(QvsheetFailures, BatchRunsThatCannotDoTheirJobLeaveEveryFileAndSayWhy) {
    const FailedRun cases[] = {
        {"no worksheet", [](TestPlatform&) {}, "File BUDGET not found"},
        {"only a file of another extension", [](TestPlatform& tp) { tp.writeFile("BUDGET.XLS", budget()); },
         "File BUDGET not found"},
        {"five bytes", [](TestPlatform& tp) { tp.writeFile("BUDGET.WK1", bof().substr(0, 5)); }, "Wrong file format"},
        {"empty", [](TestPlatform& tp) { tp.writeFile("BUDGET.WKS", ""); }, "Wrong file format"},
        {"a label first", [](TestPlatform& tp) { tp.writeFile("BUDGET.WK1", label(0, 0, "x") + eof()); },
         "Wrong file format"},
        {"unknown version", [](TestPlatform& tp) { tp.writeFile("BUDGET.WK1", bof(0x0408) + eof()); },
         "Wrong file format"},
        {"BOF of another length",
         [](TestPlatform& tp) { tp.writeFile("BUDGET.WK1", record(0, word(0x0406) + std::string(2, '\0')) + eof()); },
         "Wrong file format"},
        {"command copy of the wrong format beside a good worksheet",
         [](TestPlatform& tp) {
             tp.writeFile("BUDGET.CMD", "not a worksheet");
             tp.writeFile("BUDGET.WK1", budget());
         },
         "Wrong file format"},
        {"command copy cannot be made",
         [](TestPlatform& tp) {
             tp.writeFile("BUDGET.WK1", budget());
             tp.files.failFrom(FailingFileSystem::Op::Create, 1);
         },
         "Cannot create file BUDGET.CMD"},
        {"output cannot be created",
         [](TestPlatform& tp) {
             tp.writeFile("BUDGET.WK1", budget());
             tp.files.failFrom(FailingFileSystem::Op::Create, 2);
         },
         "Cannot create file BUDGET.WK1"},
        {"output beside a command copy cannot be created",
         [](TestPlatform& tp) {
             tp.writeFile("BUDGET.CMD", budget());
             tp.writeFile("BUDGET.WK1", "old");
             tp.files.failFrom(FailingFileSystem::Op::Create, 1);
         },
         "Cannot create file BUDGET.WK1"},
        {"command copy cannot be put in place",
         [](TestPlatform& tp) {
             tp.writeFile("BUDGET.WK1", budget());
             tp.files.failNth(FailingFileSystem::Op::Change, 1);
         },
         "Cannot create file BUDGET.CMD"},
        {"output cannot replace the worksheet after the command copy was put in place",
         [](TestPlatform& tp) {
             tp.writeFile("BUDGET.WK1", budget());
             tp.files.failNth(FailingFileSystem::Op::Change, 2);
         },
         "Error writing file: BUDGET.WK1"},
        {"output cannot replace the old worksheet",
         [](TestPlatform& tp) {
             tp.writeFile("BUDGET.CMD", budget());
             tp.writeFile("BUDGET.WK1", "old");
             tp.files.failNth(FailingFileSystem::Op::Change, 1);
         },
         "Error writing file: BUDGET.WK1"},
        {"disk full while writing",
         [](TestPlatform& tp) {
             tp.writeFile("BUDGET.CMD", budget());
             tp.files.fullDiskAfterBytes(static_cast<std::int64_t>(budget().size()) + 20);
         },
         "Error writing file: BUDGET.WK1", false},
        {"read error in the command copy",
         [](TestPlatform& tp) {
             tp.writeFile("BUDGET.CMD", budget());
             tp.files.failNth(FailingFileSystem::Op::Read, 2);
         },
         "Error reading file: BUDGET.CMD"},
        {"record cut short",
         [](TestPlatform& tp) { tp.writeFile("BUDGET.WK1", budget().substr(0, budget().size() - 9)); },
         "BUDGET.WK1 ends inside a record"},
        {"header cut short", [](TestPlatform& tp) { tp.writeFile("BUDGET.WK1", bof() + label(0, 0, "x") + "\x0F"); },
         "BUDGET.WK1 ends inside a record"},
        {"a length past the end",
         [](TestPlatform& tp) {
             tp.writeFile("BUDGET.WK1", bof() + label(0, 0, "x") + word(15) + word(0xFFFF) + cell(1, 1) + "'y" +
                                            std::string(1, '\0') + integer(2, 2, 5) + eof());
         },
         "BUDGET.WK1 ends inside a record"},
        {"read-only worksheet beside its command copy",
         [](TestPlatform& tp) {
             tp.writeFile("BUDGET.CMD", budget());
             tp.writeFile("BUDGET.WK1", "old");
             fs::permissions(tp.dir() / "BUDGET.WK1", fs::perms::owner_read);
         },
         "Cannot create file BUDGET.WK1"},
    };
    for (const FailedRun& c : cases) {
        SCOPED_TRACE(c.what);
        TestPlatform tp;
        tp.writeFile("SALES.QVR", sales());
        c.setUp(tp);
        auto before = folderOf(tp);
        const fs::perms permissionsBefore = fs::status(tp.dir() / "BUDGET.WK1").permissions();
        EXPECT_EQ(run(tp, {"BUDGET"}), exitJobNotDone);
        EXPECT_EQ(tp.console.errorText, "qvsheet: " + c.message + "\n");
        auto after = folderOf(tp);
        EXPECT_EQ(fs::status(tp.dir() / "BUDGET.WK1").permissions(),
                  fs::exists(tp.dir() / "BUDGET.WK1") ? permissionsBefore : fs::perms::unknown);
        ASSERT_TRUE(after.contains("QVRBATCH.MSG"));
        const std::string log = after["QVRBATCH.MSG"];
        if (c.logged) {
            EXPECT_NE(log.find("\r\n" + c.message + ", press any key\r\n"), std::string::npos) << log;
        }
        EXPECT_EQ(log.find("Cell(s) transferred."), std::string::npos) << log;
        after.erase("QVRBATCH.MSG");
        EXPECT_EQ(differences(after, before), "");
    }
}

// A read-only worksheet is no obstacle to its first run, which only takes
// its name away (its commands move to the command copy), and nothing of
// the run is left behind.
TEST(QvsheetFailures, AFirstRunOnAReadOnlyWorksheetLeavesNothingHidden) {
    TestPlatform tp;
    tp.writeFile("SALES.QVR", sales());
    tp.writeFile("BUDGET.WK1", budget());
    fs::permissions(tp.dir() / "BUDGET.WK1", fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
    EXPECT_EQ(run(tp, {"BUDGET"}), 0) << tp.console.errorText;
    auto after = folderOf(tp);
    EXPECT_EQ(after["BUDGET.CMD"], budget());
    after.erase("QVRBATCH.MSG");
    after.erase("BUDGET.CMD");
    after.erase("BUDGET.WK1");
    EXPECT_EQ(differences(after, {{"SALES.QVR", sales()}}), "");
}

// The run once as it goes, counting the file operations; then once for
// each of them failing. A run that fails changes no file that was there and
// leaves none of its own; a run that gets past the failure is complete, or,
// when the source could not be read, has its command left in place.
TEST(QvsheetFailures, AFailureAtAnyFileOperationLosesNothing) {
    const struct {
        const char* what;
        std::map<std::string, std::string> files;
    } runs[] = {
        {"first run", {{"BUDGET.WK1", budget()}, {"SALES.QVR", sales()}}},
        {"run from the command copy", {{"BUDGET.CMD", budget()}, {"BUDGET.WK1", "old"}, {"SALES.QVR", sales()}}},
    };
    for (const auto& r : runs) {
        SCOPED_TRACE(r.what);
        std::map<std::string, std::string> good, sourceUnread;
        int operations = 0;
        {
            TestPlatform tp;
            for (const auto& [name, bytes] : r.files) tp.writeFile(name, bytes);
            tp.files.failNth(FailingFileSystem::Op::Any, 0);
            ASSERT_EQ(run(tp, {"BUDGET"}), 0);
            operations = tp.files.operationsCounted();
            good = withoutLogAndBackups(folderOf(tp));
        }
        {
            TestPlatform tp;
            for (const auto& [name, bytes] : r.files)
                if (name != "SALES.QVR") tp.writeFile(name, bytes);
            ASSERT_EQ(run(tp, {"BUDGET"}), exitJobNotDone);
            sourceUnread = withoutLogAndBackups(folderOf(tp));
            sourceUnread["SALES.QVR"] = sales();
        }
        ASSERT_GT(operations, 10);
        for (int n = 1; n <= operations; ++n) {
            SCOPED_TRACE(n);
            TestPlatform tp;
            for (const auto& [name, bytes] : r.files) tp.writeFile(name, bytes);
            tp.files.failNth(FailingFileSystem::Op::Any, n);
            const int code = run(tp, {"BUDGET"});
            auto after = withoutLogAndBackups(folderOf(tp));
            const std::string log = tp.readFile("QVRBATCH.MSG");
            // A command whose source could not be read stays in the new
            // worksheet as a label, and the run says so by its status.
            const bool unread = log.find("Cannot read data in file") != std::string::npos;
            if (code == 0 || unread) {
                EXPECT_EQ(code, unread ? exitJobNotDone : 0);
                // A saved copy of the old worksheet whose removal failed stays
                // (as a temporary file, removed by a later run once this one is gone).
                std::erase_if(after, [&](const auto& e) {
                    const bool saved = e.first.starts_with(".BUDGET.WK1.") && e.first.ends_with(".tmp") &&
                                       e.second == r.files.at("BUDGET.WK1");
                    return saved;
                });
                EXPECT_EQ(differences(after, unread ? sourceUnread : good), "") << "completed\n" << log;
            } else {
                EXPECT_EQ(code, exitJobNotDone);
                EXPECT_NE(tp.console.errorText, "");
                EXPECT_EQ(differences(after, r.files), "") << tp.console.errorText;
            }
        }
    }
}

// Runs a whole second run of its own just before the nth look-up, open or
// change of a name that the run it serves makes.
class AnotherRunBefore : public FailingFileSystem {
public:
    AnotherRunBefore(DosFileSystem& inner, int n, std::function<void()> otherRun)
        : FailingFileSystem(inner), at_(n), otherRun_(std::move(otherRun)) {}
    int steps() const { return count_; }

    std::unique_ptr<DosFile> open(const std::string& p, OpenMode m) override {
        step();
        return FailingFileSystem::open(p, m);
    }
    bool isFile(const std::string& p) override {
        step();
        return FailingFileSystem::isFile(p);
    }
    bool remove(const std::string& p) override {
        step();
        return FailingFileSystem::remove(p);
    }
    bool rename(const std::string& f, const std::string& t) override {
        step();
        return FailingFileSystem::rename(f, t);
    }
    bool replace(const std::string& f, const std::string& t) override {
        step();
        return FailingFileSystem::replace(f, t);
    }
    bool keepBackup(const std::string& p, const std::string& b) override {
        step();
        return FailingFileSystem::keepBackup(p, b);
    }

private:
    void step() {
        if (++count_ == at_) otherRun_();
    }
    int at_;
    int count_ = 0;
    std::function<void()> otherRun_;
};

// A batch run on BUDGET with a screen, keys and console of its own.
struct BatchRun {
    explicit BatchRun(DosFileSystem& files) : platform{screen, keys, clock, files, console} {}
    int operator()() {
        Runtime rt(platform, {"BUDGET"});
        return runQvsheet(rt);
    }
    MemoryScreen screen;
    VirtualClock clock;
    ScriptKeyboard keys{&clock};
    CapturedConsole console;
    Platform platform;
};

std::vector<int> cellCountsLogged(const std::string& log) {
    std::vector<int> counts;
    const std::string line = " Cell(s) transferred.\r\n";
    for (std::size_t at = log.find(line); at != std::string::npos; at = log.find(line, at + 1)) {
        const std::size_t start = log.rfind('\n', at) + 1;
        counts.push_back(std::stoi(log.substr(start, at - start)));
    }
    return counts;
}

// A first run, and another whole run on the same worksheet slipped in at
// each of its steps in turn: the commands stay in the command copy, and
// each run either transfers from them or fails with status 2; none ends
// with 0 having done nothing.
TEST(QvsheetFailures, AnotherRunAtAnyStepOfAFirstRunLeavesTheCommandsInTheCommandCopy) {
    std::string filled;
    int cells = 0;
    int steps = 0;
    {
        TestPlatform tp;
        tp.writeFile("SALES.QVR", sales());
        tp.writeFile("BUDGET.WK1", budget());
        AnotherRunBefore files(tp.files, 0, [] {});
        ASSERT_EQ(BatchRun(files)(), 0);
        steps = files.steps();
        filled = tp.readFile("BUDGET.WK1");
        const std::vector<int> logged = cellCountsLogged(tp.readFile("QVRBATCH.MSG"));
        ASSERT_EQ(logged.size(), 1u);
        cells = logged[0];
        ASSERT_GT(cells, 0);
        ASSERT_NE(filled, budget());
    }
    for (int n = 1; n <= steps; ++n) {
        SCOPED_TRACE(n);
        TestPlatform tp;
        tp.writeFile("SALES.QVR", sales());
        tp.writeFile("BUDGET.WK1", budget());
        BatchRun other(tp.files);
        int otherCode = -1;
        AnotherRunBefore files(tp.files, n, [&] { otherCode = other(); });
        BatchRun first(files);
        const int code = first();
        ASSERT_NE(otherCode, -1) << "the other run never came";
        EXPECT_EQ(tp.readFile("BUDGET.CMD"), budget());
        int done = 0;
        for (const auto& [c, console] : {std::pair{code, &first.console}, std::pair{otherCode, &other.console}}) {
            if (c == 0) {
                ++done;
            } else {
                EXPECT_EQ(c, exitJobNotDone);
                EXPECT_NE(console->errorText, "");
            }
        }
        const std::string log = tp.readFile("QVRBATCH.MSG");
        EXPECT_EQ(cellCountsLogged(log), std::vector<int>(done, cells)) << log;
        auto after = withoutLogAndBackups(folderOf(tp));
        const std::map<std::string, std::string> expected{
            {"BUDGET.CMD", budget()}, {"BUDGET.WK1", done > 0 ? filled : budget()}, {"SALES.QVR", sales()}};
        EXPECT_EQ(differences(after, expected), "") << first.console.errorText << other.console.errorText;
    }
    EXPECT_GT(steps, 10);
}

}  // namespace
