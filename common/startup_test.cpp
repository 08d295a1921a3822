/*
 * Runs startProgram inside runProgram on an in-memory machine and checks its three outcomes: an
 * interactive screen, a printed version and a batch run. Exit code, console text and the presence
 * of the batch log tell them apart.
 */
#include "common/startup.h"

#include <string>
#include <vector>

#include "common/batch_log.h"
#include "common/program_error.h"
#include "tests/support/test_runtime.h"

namespace {

using StartupTest = RuntimeTest;

TEST_F(StartupTest, InteractiveStartDrawsTheFrameAndTheEndGivesTheScreenBack) {
    StartupOptions options = startupOptionsFor("QVCONV");
    // Byte 2 repeats the character after the count, here 0x50 = 80 times, so the double line fills
    // the whole top row.
    options.titleTemplate = {{TemplateEntry::Kind::Text, "\x02\x50\xCD", 0}};
    std::vector<std::string> rowsDuringRun;
    int code = runProgram(rt, [&] {
        ASSERT_TRUE(startProgram(rt, options));
        // Copied during the run, because the screen has been given back by the time runProgram
        // returns.
        rowsDuringRun = tp.screenRows();
        EXPECT_EQ(tp.screen.cursorShape(), 0);
    });
    EXPECT_EQ(code, 0);
    EXPECT_FALSE(rt.batchMode);
    EXPECT_FALSE(tp.exists(batchLogName()));

    ASSERT_EQ(rowsDuringRun.size(), 25u);
    // Six bytes are two glyphs of three bytes each.
    EXPECT_EQ(rowsDuringRun[0].substr(0, 6), "══");
    EXPECT_EQ(rowsDuringRun[1].substr(0, 14), " Mon 12/19/88 ");
    EXPECT_EQ(rowsDuringRun[1].substr(71, 8), "10:30:00");
    const std::string banner = bannerLine();
    // The centred text starts in column (80 - length + 1) / 2, and one less is the number of
    // blanks before it: a banner of 53 characters gets 28 / 2 - 1 = 13.
    const std::size_t lead = (80 - banner.size() + 1) / 2 - 1;
    EXPECT_EQ(rowsDuringRun[23], std::string(lead, ' ') + banner + std::string(80 - lead - banner.size(), ' '));

    EXPECT_EQ(tp.screenRows(), std::vector<std::string>(25, std::string(80, ' ')));
    EXPECT_EQ(tp.screen.cursorShape(), 1);
    EXPECT_TRUE(rt.exitHooks.hooks.empty());
    EXPECT_TRUE(tp.console.text.empty());
}

TEST_F(StartupTest, VersionIsPrintedWithoutABatchRun) {
    rt.args = {"--version", "X"};
    EXPECT_EQ(runProgram(rt, [&] { EXPECT_FALSE(startProgram(rt, startupOptionsFor("QVCONV"))); }), 0);
    EXPECT_EQ(tp.console.text, "VELTRAMOND 3.01 - program QVCONV\n");
    EXPECT_FALSE(rt.batchMode);
    EXPECT_FALSE(tp.exists(batchLogName()));
}

TEST_F(StartupTest, OtherParametersStartABatchRun) {
    // Near misses of the switches: other case, a switch in second place, an extra character, one
    // dash too few. None of them may print anything.
    const std::vector<std::string> cases[] = {{"/HELP"}, {"-H"}, {"--HELP"}, {"X", "--help"}, {"/H2"}, {"-version"}};
    for (const auto& args : cases) {
        TestPlatform machine;
        Runtime run{machine.platform, args};
        int code = runProgram(run, [&] { EXPECT_TRUE(startProgram(run, startupOptionsFor("QVCONV"))); });
        EXPECT_EQ(code, exitJobNotDone) << "a batch run that did nothing has failed";
        EXPECT_TRUE(run.batchMode) << args[0];
        EXPECT_TRUE(machine.console.text.empty()) << args[0];
        EXPECT_TRUE(machine.exists(batchLogName())) << args[0];
    }
}

}  // namespace
