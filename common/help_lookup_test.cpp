/*
 * Checks what the help switch prints on the console and where the help file is found. Both tests
 * start a program through startProgram, which returns false once the help is out, and then compare
 * the console text as a whole. The table test writes QVTEST.HLP through the test platform or
 * leaves it out; the other test puts it into the program's own directory. The banner comes from
 * bannerLine, so the expected texts do not depend on its wording.
 */
#include "common/help_lookup.h"

#include <filesystem>
#include <fstream>
#include <string>

#include "common/batch_log.h"
#include "common/program_error.h"
#include "common/startup.h"
#include "tests/support/test_runtime.h"

namespace {

using HelpLookupTest = RuntimeTest;

TEST_F(HelpLookupTest, ConsoleHelpPrintsTheHSection) {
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
            // A new platform for each switch: the console text is compared from its first
            // character, so output of an earlier run would spoil it.
            TestPlatform machine;
            if (c.file) machine.writeFile("QVTEST.HLP", c.file);
            Runtime run{machine.platform, {helpSwitch, "IGNORED"}};
            EXPECT_FALSE(startProgram(run, startupOptionsFor("QVTEST"))) << c.name;
            EXPECT_EQ(machine.console.text, c.printed) << c.name;
            EXPECT_FALSE(run.batchMode);
            EXPECT_FALSE(machine.exists(batchLogName())) << c.name;
            EXPECT_EQ(run.display.fullScreenWindow, nullptr);
            EXPECT_EQ(runProgram(run, [] {}), 0);
            EXPECT_TRUE(machine.console.errorText.empty());
        }
    }
}

TEST_F(HelpLookupTest, ConsoleHelpIsFoundBesideTheProgram) {
    std::filesystem::create_directory(tp.dir() / "bin");
    PosixFileSystem files((tp.dir() / "bin" / "qvtest").string());
    Platform platform{tp.screen, tp.keys, tp.clock, files, tp.console};
    Runtime run{platform, {"/H"}};
    {
        std::ofstream help(tp.dir() / "bin" / "QVTEST.HLP", std::ios::binary);
        // The lone # closes the section. Without it x would be the last line before the end of the
        // file, which is not printed, as the table above shows.
        help << "#H\r\nBeside the program\r\nx\r\n#\r\n";
    }
    EXPECT_FALSE(startProgram(run, startupOptionsFor("QVTEST")));
    EXPECT_EQ(tp.console.text, "\n<b>Beside the program</b>\n" + bannerLine() + "\nx\n");
}

}  // namespace
