// Batch runs of QVCONV as a script starts them: no terminal, and several
// runs at once in one folder sharing the batch log.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <latch>
#include <map>
#include <thread>

#include "common/runtime.h"
#include "convert/format_writer.h"
#include "convert/qvconv.h"
#include "tests/support/test_platform.h"

namespace {

// The lines of a log as written, CR LF ended; a last line without a line end
// is kept as it is so that it shows in a failure.
std::vector<std::string> logLines(const std::string& log) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    for (std::size_t end; (end = log.find("\r\n", start)) != std::string::npos; start = end + 2)
        lines.push_back(log.substr(start, end - start));
    if (start < log.size()) lines.push_back(log.substr(start) + "<no line end>");
    return lines;
}

// One run of its own: memory screen, no keys, a virtual clock, the real
// file system in the current directory.
struct Machine {
    explicit Machine(bool nobodyWatches) { platform.nobodyWatches = nobodyWatches; }
    MemoryScreen screen;
    VirtualClock clock;
    ScriptKeyboard keys{&clock};
    PosixFileSystem files{std::string(VM_BINARY_DIR) + "/qvtest"};
    CapturedConsole console;
    Platform platform{screen, keys, clock, files, console};

    int run(const std::vector<std::string>& args) {
        Runtime rt{platform, args};
        return runQvconv(rt);
    }
};

TEST(BatchRunTest, WithNobodyWatchingNothingWaitsAndTheLogIsTheSame) {
    std::string logs[2];
    std::int32_t elapsed[2];
    for (bool nobodyWatches : {false, true}) {
        TestPlatform folder;
        folder.writeFile("SALES.QVR", readSourceFile("samples/SALES.QVR"));
        folder.writeFile("SALES.CSV", "an older output\r\n");  // adds the overwrite question
        Machine m(nobodyWatches);
        const std::int32_t start = m.clock.timeOfDay();
        EXPECT_EQ(m.run({"CSV", "SALES"}), 0) << m.console.errorText;
        elapsed[nobodyWatches] = m.clock.timeOfDay() - start;
        logs[nobodyWatches] = folder.readFile("QVRBATCH.MSG");
        EXPECT_NE(folder.readFile("SALES.CSV"), "an older output\r\n");
    }
    // Watched, every menu, field and question pauses.
    EXPECT_GE(elapsed[false], 300);
    EXPECT_EQ(elapsed[true], 0);
    EXPECT_EQ(logs[true], logs[false]);
    EXPECT_NE(logs[true].find("Overwrite existing file"), std::string::npos) << logs[true];
}

// At a terminal, VELTRAMOND_NO_PAUSES takes the pauses away from batch runs.
TEST(BatchRunTest, PausesSkippedAtATerminalLeaveNothingWaitingInABatchRun) {
    TestPlatform folder;
    folder.writeFile("SALES.QVR", readSourceFile("samples/SALES.QVR"));
    Machine batch(false);
    batch.platform.batchPausesSkipped = true;
    std::int32_t start = batch.clock.timeOfDay();
    EXPECT_EQ(batch.run({"CSV", "SALES"}), 0) << batch.console.errorText;
    EXPECT_EQ(batch.clock.timeOfDay() - start, 0);
    EXPECT_FALSE(folder.readFile("SALES.CSV").empty());
}

// Runs started at the same moment in one folder, each from a folder without a
// log, so that they race to create it as well as to append to it.
TEST(BatchRunTest, ConcurrentRunsShareTheLogWithoutLosingOrMixingLines) {
    constexpr int runs = 4;
    constexpr int rounds = 40;
    TestPlatform folder;
    const std::string sales = readSourceFile("samples/SALES.QVR");
    std::vector<std::string> names;
    for (int i = 1; i <= runs; ++i) {
        names.push_back("S" + std::to_string(i));
        folder.writeFile(names.back() + ".QVR", sales);
    }
    const auto freshFolder = [&] {
        for (const auto& entry : std::filesystem::directory_iterator(folder.dir()))
            if (entry.path().extension() != ".QVR") std::filesystem::remove(entry.path());
    };

    // What each run writes when it runs alone.
    std::map<std::string, int> expected;
    for (const std::string& name : names) {
        freshFolder();
        ASSERT_EQ(Machine(true).run({"CSV", name}), 0);
        for (const std::string& line : logLines(folder.readFile("QVRBATCH.MSG"))) ++expected[line];
    }
    ASSERT_GE(expected.size(), 3u);

    for (int round = 0; round < rounds; ++round) {
        freshFolder();
        std::latch ready(runs);
        std::vector<int> codes(runs, -1);
        std::vector<std::thread> threads;
        for (int i = 0; i < runs; ++i)
            threads.emplace_back([&, i] {
                Machine m(true);
                ready.arrive_and_wait();
                codes[i] = m.run({"CSV", names[i]});
            });
        for (std::thread& t : threads) t.join();
        EXPECT_EQ(codes, std::vector<int>(runs, 0));

        const std::string log = folder.readFile("QVRBATCH.MSG");
        std::map<std::string, int> found;
        for (const std::string& line : logLines(log)) ++found[line];
        ASSERT_EQ(found, expected) << "round " << round << ":\n" << log;
    }
}

// Runs writing one output at the same moment: each writes its own temporary
// file, so the output is one whole run's, and nothing else is left.
TEST(BatchRunTest, ConcurrentRunsWritingOneOutputLeaveOneCompleteFile) {
    constexpr int runs = 4;
    TestPlatform folder;
    folder.writeFile("SALES.QVR", readSourceFile("samples/SALES.QVR"));
    ASSERT_EQ(Machine(true).run({"CSV", "SALES"}), 0);
    const std::string complete = folder.readFile("SALES.CSV");
    for (int round = 0; round < 20; ++round) {
        std::latch ready(runs);
        std::vector<int> codes(runs, -1);
        std::vector<std::string> errors(runs);
        std::vector<std::thread> threads;
        for (int i = 0; i < runs; ++i)
            threads.emplace_back([&, i] {
                Machine m(true);
                ready.arrive_and_wait();
                codes[i] = m.run({"CSV", "SALES"});
                errors[i] = m.console.errorText;
            });
        for (std::thread& t : threads) t.join();
        EXPECT_EQ(codes, std::vector<int>(runs, 0)) << errors[0] << errors[1] << errors[2] << errors[3];
        ASSERT_EQ(folder.readFile("SALES.CSV"), complete) << "round " << round;
        for (const auto& entry : std::filesystem::directory_iterator(folder.dir()))
            EXPECT_NE(entry.path().filename().string()[0], '.') << entry.path();
    }
}

// Without libxlsxwriter (here: looked for by a name nothing has), XLSX
// ends the run saying so, with the loader's reason in the log, and writes
// nothing; the other formats do not need it.
TEST(BatchRunTest, WithoutTheXlsxLibraryOnlyXlsxFails) {
    TestPlatform folder;
    folder.writeFile("SALES.QVR", readSourceFile("samples/SALES.QVR"));
    ASSERT_EQ(Machine(true).run({"CSV", "SALES"}), 0);
    const std::string csvWithLibrary = folder.readFile("SALES.CSV");
    std::filesystem::remove(folder.dir() / "SALES.CSV");
    std::filesystem::remove(folder.dir() / "QVRBATCH.MSG");

    struct MissingLibrary {
        const char* installed = std::exchange(xlsxLibrarySoname, "libxlsxwriter.so.0.missing");
        ~MissingLibrary() { xlsxLibrarySoname = installed; }
    } missing;
    Machine xlsx(true);
    EXPECT_EQ(xlsx.run({"XLSX", "SALES"}), 2);
    EXPECT_EQ(xlsx.console.errorText, "qvconv: XLSX needs libxlsxwriter.so.0.missing, which cannot be loaded\n");
    const std::string log = folder.readFile("QVRBATCH.MSG");
    EXPECT_NE(log.find("libxlsxwriter.so.0.missing: cannot open shared object file"), std::string::npos) << log;
    std::vector<std::string> left;
    for (const auto& entry : std::filesystem::directory_iterator(folder.dir()))
        left.push_back(entry.path().filename().string());
    std::sort(left.begin(), left.end());
    EXPECT_EQ(left, (std::vector<std::string>{"QVRBATCH.MSG", "SALES.QVR"})) << "no workbook, no temporary file";

    Machine csv(true);
    EXPECT_EQ(csv.run({"CSV", "SALES"}), 0) << csv.console.errorText;
    EXPECT_EQ(folder.readFile("SALES.CSV"), csvWithLibrary);
}

}  // namespace
