#include "common/startup.h"

#include <filesystem>
#include <functional>
#include <fstream>
#include <stdexcept>

#include "common/prompts.h"
#include "tests/support/test_runtime.h"

namespace {

using StartupTest = RuntimeTest;

StartupOptions optionsFor(const char* programName) {
    StartupOptions options;
    options.programName = programName;
    options.usesBufferedFiles = false;
    return options;
}

std::string reportLinesFor(const char* programName, const ProgramError& e, const char* lineEnd) {
    const char* digits = "0123456789ABCDEF";
    auto hex = [&](std::uint16_t n) {
        return std::string{digits[n >> 12], digits[(n >> 8) & 15], digits[(n >> 4) & 15], digits[n & 15]};
    };
    std::string s;
    for (std::string line : {std::string("Program error; please note the following"),
                             std::string("messages and contact technical support."),
                             "Version: VELTRAMOND 3.01 - program " + std::string(programName),
                             "Number : " + std::to_string(e.number), "Address: " + hex(e.segment) + ":" + hex(e.offset)})
        s += line + lineEnd;
    return s;
}

TEST_F(StartupTest, InteractiveStartDrawsTheFrameAndTheEndGivesTheScreenBack) {
    StartupOptions options = optionsFor("QVCONV");
    options.titleTemplate = {{TemplateEntry::Kind::Text, "\x02\x50\xCD", 0}};
    std::vector<std::string> rowsDuringRun;
    int code = runProgram(rt, [&] {
        ASSERT_TRUE(startProgram(rt, options));
        rowsDuringRun = tp.screenRows();
        EXPECT_EQ(tp.screen.cursorShape(), 0);
    });
    EXPECT_EQ(code, 0);
    EXPECT_FALSE(rt.batchMode);
    EXPECT_FALSE(tp.exists(batchLogName()));

    ASSERT_EQ(rowsDuringRun.size(), 25u);
    EXPECT_EQ(rowsDuringRun[0].substr(0, 6), "══");
    EXPECT_EQ(rowsDuringRun[1].substr(0, 14), " Mon 12/19/88 ");
    EXPECT_EQ(rowsDuringRun[1].substr(71, 8), "10:30:00");
    const std::string banner = bannerLine();
    const std::size_t lead = (80 - banner.size() + 1) / 2 - 1;
    EXPECT_EQ(rowsDuringRun[23], std::string(lead, ' ') + banner + std::string(80 - lead - banner.size(), ' '));

    EXPECT_EQ(tp.screenRows(), std::vector<std::string>(25, std::string(80, ' ')));
    EXPECT_EQ(tp.screen.cursorShape(), 1);
    EXPECT_TRUE(rt.exitHooks.hooks.empty());
    EXPECT_TRUE(tp.console.text.empty());
}

TEST_F(StartupTest, ConsoleHelpPrintsTheHSection) {
    struct HelpCase {
        const char* name;
        const char* file;  // nullptr: no help file
        std::string printed;
    };
    const std::string banner = bannerLine();
    const HelpCase cases[] = {
        {"section between others",
         "intro\r\n#1\r\nnot this\r\n  #h  \r\nQVTEST command line\r\nqvtest FILE\r\n\r\n  options\r\n#2\r\nother\r\n",
         "\n<b>QVTEST command line</b>\n" + banner + "\nqvtest FILE\n\n  options\n"},
        {"last line before the end is not printed", "#H\r\nTitle\r\nshown\r\nlast\r\n",
         "\n<b>Title</b>\n" + banner + "\nshown\n"},
        {"Ctrl-Z ends the file", "#H\r\nTitle\r\nshown\r\nlast\r\n\x1A\x1A", "\n<b>Title</b>\n" + banner + "\nshown\n"},
        {"no section", "a\r\nb\r\n", "\n<b></b>\n" + banner + "\n"},
        {"control bytes are shown, not obeyed", "#H\r\nT\x1b]0;PWNED\a\x1b[2J\r\nask \x1b[6n\b\x7f\x8e\r\n#1\r\n",
         "\n<b>T\u2190]0;PWNED\u2022\u2190[2J</b>\n" + banner + "\nask \u2190[6n\u25D8\u2302\u00C4\n"},
        {"no help file", nullptr, "Sorry, no help available\nI cannot find file QVTEST.HLP\n"},
    };
    for (const HelpCase& c : cases) {
        for (const char* helpSwitch : {"/H", "/h", "--help", "-h"}) {
            TestPlatform machine;
            if (c.file) machine.writeFile("QVTEST.HLP", c.file);
            Runtime run{machine.platform, {helpSwitch, "IGNORED"}};
            EXPECT_FALSE(startProgram(run, optionsFor("QVTEST"))) << c.name;
            EXPECT_EQ(machine.console.text, c.printed) << c.name;
            EXPECT_FALSE(run.batchMode);
            EXPECT_FALSE(machine.exists(batchLogName())) << c.name;
            EXPECT_EQ(run.display.fullScreenWindow, nullptr);
            EXPECT_EQ(runProgram(run, [] {}), 0);
            EXPECT_TRUE(machine.console.errorText.empty());
        }
    }
}

TEST_F(StartupTest, VersionIsPrintedWithoutABatchRun) {
    rt.args = {"--version", "X"};
    EXPECT_EQ(runProgram(rt, [&] { EXPECT_FALSE(startProgram(rt, optionsFor("QVCONV"))); }), 0);
    EXPECT_EQ(tp.console.text, "VELTRAMOND 3.01 - program QVCONV\n");
    EXPECT_FALSE(rt.batchMode);
    EXPECT_FALSE(tp.exists(batchLogName()));
}

TEST_F(StartupTest, ConsoleHelpIsFoundBesideTheProgram) {
    std::filesystem::create_directory(tp.dir() / "bin");
    PosixFileSystem files((tp.dir() / "bin" / "qvtest").string());
    Platform platform{tp.screen, tp.keys, tp.clock, files, tp.console};
    Runtime run{platform, {"/H"}};
    {
        std::ofstream help(tp.dir() / "bin" / "QVTEST.HLP", std::ios::binary);
        help << "#H\r\nBeside the program\r\nx\r\n#\r\n";
    }
    EXPECT_FALSE(startProgram(run, optionsFor("QVTEST")));
    EXPECT_EQ(tp.console.text, "\n<b>Beside the program</b>\n" + bannerLine() + "\nx\n");
}

TEST_F(StartupTest, OtherParametersStartABatchRun) {
    const std::vector<std::string> cases[] = {{"/HELP"}, {"-H"}, {"--HELP"}, {"X", "--help"}, {"/H2"}, {"-version"}};
    for (const auto& args : cases) {
        TestPlatform machine;
        Runtime run{machine.platform, args};
        int code = runProgram(run, [&] { EXPECT_TRUE(startProgram(run, optionsFor("QVCONV"))); });
        EXPECT_EQ(code, exitJobNotDone) << "a batch run that did nothing has failed";
        EXPECT_TRUE(run.batchMode) << args[0];
        EXPECT_TRUE(machine.console.text.empty()) << args[0];
        EXPECT_TRUE(machine.exists(batchLogName())) << args[0];
    }
}

TEST_F(StartupTest, EveryProgramAppendsItsHeaderToTheOneLog) {
    struct Start {
        const char* program;
        std::vector<std::string> args;
    };
    const Start starts[] = {{"QVSHEET", {"A.WK1", "B"}}, {"QVCARVE", {"X"}}, {"QVCONV", {"DB3", "REPORT"}}};
    for (const Start& s : starts) {
        Runtime run{tp.platform, s.args};
        EXPECT_EQ(runProgram(run, [&] {
                      startProgram(run, optionsFor(s.program));
                      run.jobDone = true;
                  }),
                  0);
    }
    EXPECT_EQ(tp.readFile("QVRBATCH.MSG"),
              "\r\n*********  QVSHEET A.WK1 B  *********\r\n"
              "\r\n********* QVCARVE X *********\r\n"
              "\r\n*********  QVCONV DB3 REPORT  *********\r\n");
}

TEST_F(StartupTest, ABatchRunThatFailsSaysSoByItsStatusAndOneLineOnStandardError) {
    struct Case {
        const char* what;
        std::vector<std::string> args;
        std::function<void(Runtime&)> body;
        int code;
        std::string error;
    } cases[] = {
        {"done", {"X"}, [](Runtime& r) { r.jobDone = true; }, 0, ""},
        {"noted failure", {"X"}, [](Runtime& r) { noteFailure(r, "File A.DES not found"); }, exitJobNotDone,
         "qvconv: File A.DES not found\n"},
        {"the first failure counts", {"X"},
         [](Runtime& r) {
             noteFailure(r, "first");
             noteFailure(r, "second");
             r.jobDone = true;
         },
         exitJobNotDone, "qvconv: first\n"},
        {"gave up after a message", {"X"}, [](Runtime& r) { pressAnyKey(r, "Bad\r\nname", ","); }, exitJobNotDone,
         "qvconv: Bad\u266A\u25D9name\n"},
        {"a name holding escape sequences", {"X"},
         [](Runtime& r) { noteFailure(r, "File A\x1b]0;X\a\x1b[2J.TXT not found"); }, exitJobNotDone,
         "qvconv: File A\u2190]0;X\u2022\u2190[2J.TXT not found\n"},
        {"interactive", {}, [](Runtime& r) { noteFailure(r, "why"); }, 0, ""},
        {"program error", {"X"}, [](Runtime&) { programError(201); }, 1, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TestPlatform machine;
        Runtime run{machine.platform, c.args};
        machine.keys.add(' ');
        const int code = runProgram(run, [&] {
            startProgram(run, optionsFor("QVCONV"));
            c.body(run);
        });
        EXPECT_EQ(code, c.code);
        EXPECT_EQ(machine.console.errorText, c.error);
    }
}

TEST_F(StartupTest, ReadOnlyLogIsLeftAsItIsAndTheRunGoesOnWithoutIt) {
    struct ReadOnlyCase {
        const char* name;
        bool throughLink;
    };
    for (const ReadOnlyCase c : {ReadOnlyCase{"the log", false}, ReadOnlyCase{"a link to a read-only file", true}}) {
        TestPlatform machine;
        const std::string target = c.throughLink ? "ELSEWHERE.TXT" : "QVRBATCH.MSG";
        machine.writeFile(target, "earlier run\r\n");
        std::filesystem::permissions(machine.dir() / target, std::filesystem::perms::owner_read |
                                                                std::filesystem::perms::group_read);
        if (c.throughLink) std::filesystem::create_symlink(target, machine.dir() / "QVRBATCH.MSG");
        Runtime run{machine.platform, {"X"}};
        runProgram(run, [&] {
            ASSERT_TRUE(startProgram(run, optionsFor("QVCARVE")));
            EXPECT_TRUE(run.batchMode) << c.name;
            logLine(run, "a line of the program");
        });
        EXPECT_EQ(machine.readFile(target), "earlier run\r\n") << c.name;
        EXPECT_EQ(std::filesystem::status(machine.dir() / target).permissions(),
                  std::filesystem::perms::owner_read | std::filesystem::perms::group_read)
            << c.name;
    }
}

TEST_F(StartupTest, ALogThatIsALinkIsLeftAloneAndTheRunGoesOnWithoutIt) {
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
            ASSERT_TRUE(startProgram(run, optionsFor("QVCARVE")));
            logLine(run, "a line of the program");
            run.jobDone = true;
        });
        EXPECT_EQ(code, 0);
        EXPECT_FALSE(run.batchLog.isOpen());
        EXPECT_EQ(machine.readFile("VICTIM.TXT"), c.targetExists ? "victim\r\n" : "<missing VICTIM.TXT>");
        EXPECT_EQ(fs::is_symlink(machine.dir() / "QVRBATCH.MSG"), c.symbolic);
        EXPECT_EQ(machine.console.errorText, c.notice);
    }
}

TEST_F(StartupTest, ControlCharactersOfParametersStayOnTheHeaderLine) {
    rt.args = {"A\r\nB", "\tC\x1A"};
    runProgram(rt, [&] {
        startProgram(rt, optionsFor("QVCARVE"));
        logLine(rt, "field NAME\r\n");
    });
    EXPECT_EQ(tp.readFile("QVRBATCH.MSG"), "\r\n********* QVCARVE A  B  C  *********\r\nfield NAME  \r\n");
}

TEST_F(StartupTest, AFailedHeaderLeavesTheLogOpenForTheRun) {
    rt.args = {"A.WK1", "B"};
    tp.files.failNth(FailingFileSystem::Op::Write, 1);
    runProgram(rt, [&] {
        startProgram(rt, optionsFor("QVSHEET"));
        logLine(rt, "a line of the program");
    });
    EXPECT_EQ(tp.readFile("QVRBATCH.MSG"), "a line of the program\r\n");
}

TEST_F(StartupTest, ProgramErrorInBatchModeIsLoggedAndWaitsForAKey) {
    rt.args = {"DB3", "REPORT"};
    tp.press({'k'});
    SourcePlace where;
    int code = runProgram(rt, [&] {
        ASSERT_TRUE(startProgram(rt, optionsFor("QVCONV")));
        where = SourcePlace::here();
        throw programErrorAt(errorRange, where);
    });
    EXPECT_EQ(code, 1);
    ASSERT_TRUE(rt.pendingError);
    const ProgramError& e = *rt.pendingError;
    EXPECT_EQ(e.number, errorRange);
    EXPECT_EQ(e.offset, where.line);
    EXPECT_EQ(e.where, "common/startup_test.cpp:" + std::to_string(where.line));

    EXPECT_EQ(tp.readFile("QVRBATCH.MSG"),
              "\r\n*********  QVCONV DB3 REPORT  *********\r\n" + reportLinesFor("QVCONV", e, "\r\n"));
    EXPECT_EQ(tp.console.text, reportLinesFor("QVCONV", e, "\n") + "Source : " + e.where +
                                   "\nProgram error, press any key.\n");
    EXPECT_EQ(tp.keys.remaining(), 0u);
    EXPECT_TRUE(rt.exitHooks.hooks.empty());
    EXPECT_EQ(rt.display.fullScreenWindow, nullptr);
}

TEST_F(StartupTest, CopyIdentificationAddsTheSerialLine) {
    tp.press({Key::Enter});
    int code = runProgram(rt, [&] {
        startProgram(rt, optionsFor("QVCARVE"));
        rt.copyIdentification = "VM-0042";
        programError(errorRange);
    });
    EXPECT_EQ(code, 1);
    EXPECT_NE(tp.console.text.find("program QVCARVE\nSerial #: VM-0042\nNumber : 201\n"), std::string::npos)
        << tp.console.text;
    EXPECT_FALSE(tp.exists(batchLogName()));
}

TEST_F(StartupTest, RunProgramEndsEveryWayThroughTheHooksInReverse) {
    struct EndCase {
        const char* name;
        std::function<void()> body;
        int code;
        int errorNumber;  // 0: no report
    };
    const EndCase cases[] = {
        {"normal end", [] {}, 0, 0},
        {"end request", [] { endProgram(3); }, 3, 0},
        {"program error", [] { programError(77); }, 1, 77},
        {"heap shortage", [] { throw std::bad_alloc(); }, 1, errorHeapShortage},
        {"anything else", [] { throw std::out_of_range("index"); }, 1, errorUnexpected},
    };
    for (const EndCase& c : cases) {
        TestPlatform machine;
        machine.press({'k'});
        Runtime run{machine.platform, {}};
        std::string order;
        installErrorHandler(run);
        registerExitHook(run, [&] { order += "1"; });
        int removed = registerExitHook(run, [&] { order += "x"; });
        registerExitHook(run, [&] { order += "2"; });
        removeExitHook(run, removed);
        EXPECT_EQ(runProgram(run, c.body), c.code) << c.name;
        EXPECT_EQ(order, "21") << c.name;
        if (c.errorNumber) {
            EXPECT_NE(machine.console.text.find("Number : " + std::to_string(c.errorNumber) + "\n"), std::string::npos)
                << c.name;
            EXPECT_EQ(machine.keys.remaining(), 0u) << c.name;
        } else {
            EXPECT_TRUE(machine.console.text.empty()) << c.name;
        }
    }
}

TEST_F(StartupTest, ErrorInAHookIsStillReported) {
    tp.press({'k'});
    installErrorHandler(rt);
    registerExitHook(rt, [] { programError(42); });
    EXPECT_EQ(runProgram(rt, [] {}), 1);
    EXPECT_NE(tp.console.text.find("Number : 42\n"), std::string::npos);
}

}  // namespace
