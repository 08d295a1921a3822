/*
 * Checks how a program run ends: its exit code, the report on the console and in the batch log,
 * and the failure line on standard error. Most tests pass a small body to runProgram and then look
 * at what the test platform recorded. Keys are queued before the run, because the program error
 * report waits for one.
 */
#include "common/program_error.h"

#include <cstdint>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "common/batch_log.h"
#include "common/prompts.h"
#include "common/startup.h"
#include "tests/support/test_runtime.h"

namespace {

using ProgramErrorTest = RuntimeTest;

// Builds the expected report apart from the code under test. It has no serial line, so it fits
// only runs without a copy identification; lineEnd is "\r\n" for the log and "\n" for the console.
std::string reportLinesFor(const char* programName, const ProgramError& e, const char* lineEnd) {
    const char* digits = "0123456789ABCDEF";
    auto hex = [&](std::uint16_t n) {
        // The top digit needs no mask as n has 16 bits: 0x1A2B gives '1', 'A', '2', 'B'.
        return std::string{digits[n >> 12], digits[(n >> 8) & 15], digits[(n >> 4) & 15], digits[n & 15]};
    };
    std::string s;
    for (std::string line :
         {std::string("Program error; please note the following"),
          std::string("messages and contact technical support."),
          "Version: VELTRAMOND 3.01 - program " + std::string(programName), "Number : " + std::to_string(e.number),
          "Address: " + hex(e.segment) + ":" + hex(e.offset)})
        s += line + lineEnd;
    return s;
}

// Each case gets its own machine and runtime, since a noted failure or pending error would
// otherwise carry over to the next. The program error case expects no line on standard error,
// because its code is already 1.
TEST_F(ProgramErrorTest, ABatchRunThatFailsSaysSoByItsStatusAndOneLineOnStandardError) {
    struct Case {
        const char* what;
        std::vector<std::string> args;
        std::function<void(Runtime&)> body;
        int code;
        std::string error;
    } cases[] = {
        {"done", {"X"}, [](Runtime& r) { r.jobDone = true; }, 0, ""},
        {"noted failure",
         {"X"},
         [](Runtime& r) { noteFailure(r, "File A.DES not found"); },
         exitJobNotDone,
         "qvconv: File A.DES not found\n"},
        {"the first failure counts",
         {"X"},
         [](Runtime& r) {
             noteFailure(r, "first");
             noteFailure(r, "second");
             // Claiming the job done afterwards does not take back a noted failure.
             r.jobDone = true;
         },
         exitJobNotDone,
         "qvconv: first\n"},
        {"gave up after a message",
         {"X"},
         [](Runtime& r) { pressAnyKey(r, "Bad\r\nname", ","); },
         exitJobNotDone,
         "qvconv: Bad\u266A\u25D9name\n"},
        {"a name holding escape sequences",
         {"X"},
         [](Runtime& r) { noteFailure(r, "File A\x1b]0;X\a\x1b[2J.TXT not found"); },
         exitJobNotDone,
         "qvconv: File A\u2190]0;X\u2022\u2190[2J.TXT not found\n"},
        {"interactive", {}, [](Runtime& r) { noteFailure(r, "why"); }, 0, ""},
        {"program error", {"X"}, [](Runtime&) { programError(201); }, 1, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TestPlatform machine;
        Runtime run{machine.platform, c.args};
        // The program error case reads this key at the end of its report.
        machine.keys.add(' ');
        const int code = runProgram(run, [&] {
            startProgram(run, startupOptionsFor("QVCONV"));
            c.body(run);
        });
        EXPECT_EQ(code, c.code);
        EXPECT_EQ(machine.console.errorText, c.error);
    }
}

TEST_F(ProgramErrorTest, ProgramErrorInBatchModeIsLoggedAndWaitsForAKey) {
    rt.args = {"DB3", "REPORT"};
    tp.press({'k'});
    // Declared outside the body so that the line number taken inside it can be compared after the
    // run.
    SourcePlace where;
    int code = runProgram(rt, [&] {
        // A failed assertion here leaves only the lambda; runProgram still finishes and the checks
        // below still run.
        ASSERT_TRUE(startProgram(rt, startupOptionsFor("QVCONV")));
        where = SourcePlace::here();
        throw programErrorAt(errorRange, where);
    });
    EXPECT_EQ(code, 1);
    ASSERT_TRUE(rt.pendingError);
    const ProgramError& e = *rt.pendingError;
    EXPECT_EQ(e.number, errorRange);
    EXPECT_EQ(e.offset, where.line);
    EXPECT_EQ(e.where, "common/program_error_test.cpp:" + std::to_string(where.line));

    // The log gets the report without the source line and the key prompt, which go to the console
    // alone.
    EXPECT_EQ(tp.readFile("QVRBATCH.MSG"),
              "\r\n*********  QVCONV DB3 REPORT  *********\r\n" + reportLinesFor("QVCONV", e, "\r\n"));
    EXPECT_EQ(tp.console.text,
              reportLinesFor("QVCONV", e, "\n") + "Source : " + e.where + "\nProgram error, press any key.\n");
    // The queued key was used up by the report, even in batch mode.
    EXPECT_EQ(tp.keys.remaining(), 0u);
    EXPECT_TRUE(rt.exitHooks.hooks.empty());
    EXPECT_EQ(rt.display.fullScreenWindow, nullptr);
}

TEST_F(ProgramErrorTest, CopyIdentificationAddsTheSerialLine) {
    tp.press({Key::Enter});
    int code = runProgram(rt, [&] {
        startProgram(rt, startupOptionsFor("QVCARVE"));
        // Set before the error is thrown, as the report reads it only when the exit hook runs.
        rt.copyIdentification = "VM-0042";
        programError(errorRange);
    });
    EXPECT_EQ(code, 1);
    EXPECT_NE(tp.console.text.find("program QVCARVE\nSerial #: VM-0042\nNumber : 201\n"), std::string::npos)
        << tp.console.text;
    // Without batch mode the report goes to the console only, and no log file appears.
    EXPECT_FALSE(tp.exists(batchLogName()));
}

TEST_F(ProgramErrorTest, RunProgramEndsEveryWayThroughTheHooksInReverse) {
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
        // Registered first and so run last, after the hooks that write to order.
        installErrorHandler(run);
        registerExitHook(run, [&] { order += "1"; });
        int removed = registerExitHook(run, [&] { order += "x"; });
        registerExitHook(run, [&] { order += "2"; });
        removeExitHook(run, removed);
        EXPECT_EQ(runProgram(run, c.body), c.code) << c.name;
        // The hooks ran last registered first, and the removed one left no "x".
        EXPECT_EQ(order, "21") << c.name;
        // Ends without an error number must print nothing, and so wait for no key.
        if (c.errorNumber) {
            EXPECT_NE(machine.console.text.find("Number : " + std::to_string(c.errorNumber) + "\n"), std::string::npos)
                << c.name;
            EXPECT_EQ(machine.keys.remaining(), 0u) << c.name;
        } else {
            EXPECT_TRUE(machine.console.text.empty()) << c.name;
        }
    }
}

TEST_F(ProgramErrorTest, ErrorInAHookIsStillReported) {
    tp.press({'k'});
    installErrorHandler(rt);
    // The body ends normally and the error comes from a hook. The error handler is still on the
    // list at that moment, so it finds the error pending and reports it.
    registerExitHook(rt, [] { programError(42); });
    EXPECT_EQ(runProgram(rt, [] {}), 1);
    EXPECT_NE(tp.console.text.find("Number : 42\n"), std::string::npos);
}

}  // namespace
