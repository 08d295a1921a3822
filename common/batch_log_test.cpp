/*
 * Checks the batch log through whole program starts, by comparing file contents afterwards. Each
 * test sets up files or parameters, then calls startProgram inside runProgram, which opens the log
 * and writes the header; some add a line with logLine. Tests that need several starting states
 * build a new TestPlatform for each, so one case's files cannot reach the next.
 */
#include "common/batch_log.h"

#include <filesystem>
#include <string>
#include <vector>

#include "common/program_error.h"
#include "common/startup.h"
#include "tests/support/test_runtime.h"

namespace {

using BatchLogTest = RuntimeTest;

TEST_F(BatchLogTest, EveryProgramAppendsItsHeaderToTheOneLog) {
    struct Start {
        const char* program;
        std::vector<std::string> args;
    };
    const Start starts[] = {{"QVSHEET", {"A.WK1", "B"}}, {"QVCARVE", {"X"}}, {"QVCONV", {"DB3", "REPORT"}}};
    for (const Start& s : starts) {
        // All three runs share one platform, so each header must land after the earlier ones
        // instead of replacing them.
        Runtime run{tp.platform, s.args};
        EXPECT_EQ(runProgram(run,
                             [&] {
                                 startProgram(run, startupOptionsFor(s.program));
                                 run.jobDone = true;
                             }),
                  0);
    }
    EXPECT_EQ(tp.readFile("QVRBATCH.MSG"),
              "\r\n*********  QVSHEET A.WK1 B  *********\r\n"
              "\r\n********* QVCARVE X *********\r\n"
              "\r\n*********  QVCONV DB3 REPORT  *********\r\n");
}

TEST_F(BatchLogTest, ReadOnlyLogIsLeftAsItIsAndTheRunGoesOnWithoutIt) {
    struct ReadOnlyCase {
        const char* name;
        bool throughLink;
    };
    for (const ReadOnlyCase c : {ReadOnlyCase{"the log", false}, ReadOnlyCase{"a link to a read-only file", true}}) {
        TestPlatform machine;
        const std::string target = c.throughLink ? "ELSEWHERE.TXT" : "QVRBATCH.MSG";
        machine.writeFile(target, "earlier run\r\n");
        // The write permission is taken away only after the text is in the file, as writing needs
        // it.
        std::filesystem::permissions(machine.dir() / target,
                                     std::filesystem::perms::owner_read | std::filesystem::perms::group_read);
        if (c.throughLink) std::filesystem::create_symlink(target, machine.dir() / "QVRBATCH.MSG");
        Runtime run{machine.platform, {"X"}};
        runProgram(run, [&] {
            ASSERT_TRUE(startProgram(run, startupOptionsFor("QVCARVE")));
            EXPECT_TRUE(run.batchMode) << c.name;
            logLine(run, "a line of the program");
        });
        EXPECT_EQ(machine.readFile(target), "earlier run\r\n") << c.name;
        // status follows a link, so in both cases this looks at the file itself: its permissions
        // must not have been changed to get at it.
        EXPECT_EQ(std::filesystem::status(machine.dir() / target).permissions(),
                  std::filesystem::perms::owner_read | std::filesystem::perms::group_read)
            << c.name;
    }
}

TEST_F(BatchLogTest, ALogThatIsALinkIsLeftAloneAndTheRunGoesOnWithoutIt) {
    namespace fs = std::filesystem;
    struct LinkCase {
        const char* name;
        bool symbolic;
        bool targetExists;
        std::string notice;
    };
    const LinkCase cases[] = {
        {"symbolic link", true, true, ""},
        {"symbolic link to no file", true, false, ""},
        {"hard link", false, true, "qvcarve: QVRBATCH.MSG has other names (hard links); this run keeps no log\n"},
    };
    for (const LinkCase& c : cases) {
        SCOPED_TRACE(c.name);
        TestPlatform machine;
        if (c.targetExists) machine.writeFile("VICTIM.TXT", "victim\r\n");
        if (c.symbolic)
            fs::create_symlink("VICTIM.TXT", machine.dir() / "QVRBATCH.MSG");
        else
            fs::create_hard_link(machine.dir() / "VICTIM.TXT", machine.dir() / "QVRBATCH.MSG");
        Runtime run{machine.platform, {"X"}};
        const int code = runProgram(run, [&] {
            ASSERT_TRUE(startProgram(run, startupOptionsFor("QVCARVE")));
            logLine(run, "a line of the program");
            run.jobDone = true;
        });
        EXPECT_EQ(code, 0);
        EXPECT_FALSE(run.batchLog.isOpen());
        // For the link to no file, the missing text shows that opening the log did not create the
        // link's target.
        EXPECT_EQ(machine.readFile("VICTIM.TXT"), c.targetExists ? "victim\r\n" : "<missing VICTIM.TXT>");
        // The name itself must survive too: a symbolic link may not have been replaced by a plain
        // file.
        EXPECT_EQ(fs::is_symlink(machine.dir() / "QVRBATCH.MSG"), c.symbolic);
        EXPECT_EQ(machine.console.errorText, c.notice);
    }
}

TEST_F(BatchLogTest, ControlCharactersOfParametersStayOnTheHeaderLine) {
    // Each control character becomes one blank, and each parameter is followed by one more: CR LF
    // gives the two blanks between A and B, while the blank after B and the tab give the two
    // before C.
    rt.args = {"A\r\nB", "\tC\x1A"};
    runProgram(rt, [&] {
        startProgram(rt, startupOptionsFor("QVCARVE"));
        logLine(rt, "field NAME\r\n");
    });
    EXPECT_EQ(tp.readFile("QVRBATCH.MSG"), "\r\n********* QVCARVE A  B  C  *********\r\nfield NAME  \r\n");
}

TEST_F(BatchLogTest, AFailedHeaderLeavesTheLogOpenForTheRun) {
    rt.args = {"A.WK1", "B"};
    // The header goes out in one write, so failing the first write loses the empty line and the
    // header together; the second write is the line logged below.
    tp.files.failNth(FailingFileSystem::Op::Write, 1);
    runProgram(rt, [&] {
        startProgram(rt, startupOptionsFor("QVSHEET"));
        logLine(rt, "a line of the program");
    });
    EXPECT_EQ(tp.readFile("QVRBATCH.MSG"), "a line of the program\r\n");
}

}  // namespace
