// Byte-by-byte reading and writing through BufferedFile beside a plain copy
// in 16 KB blocks of the same 5 MB file, on the real file system.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <random>
#include <string>

#include "common/buffered_file.h"
#include "common/runtime.h"
#include "platform/platform.h"
#include "platform/testing/captured_console.h"
#include "platform/testing/script_keyboard.h"
#include "platform/testing/virtual_clock.h"

namespace {

namespace fs = std::filesystem;

constexpr int fileSize = 5 * 1024 * 1024;
const char* const inputName = "INPUT.BIN";
const char* const outputName = "OUTPUT.BIN";

// A fresh directory as the current directory, holding the input file.
class BenchDirectory {
public:
    // The old directory is noted before the change, so that the destructor can go back to it. The
    // input is created by its bare name and so must come after the change; the random number keeps
    // the directories of different runs apart.
    BenchDirectory() {
        oldCwd_ = fs::current_path();
        dir_ = fs::temp_directory_path() / ("qvbench-" + std::to_string(std::random_device{}()));
        fs::create_directories(dir_);
        fs::current_path(dir_);
        std::string data(fileSize, '\0');
        // Letters A to W in turn: i = 22 gives W and i = 23 starts again at A.
        for (int i = 0; i < fileSize; ++i) data[i] = static_cast<char>('A' + i % 23);
        // The unnamed stream is destroyed at the end of this statement, which flushes and closes
        // the file before a benchmark opens it.
        std::ofstream(inputName, std::ios::binary) << data;
    }
    // Goes back first, so that the process does not stand in the directory being removed. The
    // error_code forms report file errors without throwing, which a destructor must not do.
    ~BenchDirectory() {
        std::error_code ec;
        fs::current_path(oldCwd_, ec);
        fs::remove_all(dir_, ec);
    }

private:
    fs::path dir_;
    fs::path oldCwd_;
};

// Members are built in this order and destroyed in reverse: the directory comes first so that the
// rest lives inside it, and clock precedes keys, which takes its address.
struct BenchRun {
    BenchDirectory directory;
    MemoryScreen screen;
    VirtualClock clock;
    ScriptKeyboard keys{&clock};
    PosixFileSystem files;
    CapturedConsole console;
    Platform platform{screen, keys, clock, files, console};
    Runtime rt{platform, {}};
};

class Files : public benchmark::Fixture {
public:
    // Runs before the timed loop, so writing the 5 MB input is not measured.
    void SetUp(benchmark::State&) override { run_ = std::make_unique<BenchRun>(); }
    void TearDown(benchmark::State& state) override {
        // A copy counts each byte once, not as read and written, so all four rates stand for 5 MB
        // an iteration.
        state.SetBytesProcessed(state.iterations() * std::int64_t{fileSize});
        run_.reset();
    }

protected:
    BenchRun& run() { return *run_; }

private:
    std::unique_ptr<BenchRun> run_;
};

BENCHMARK_DEFINE_F(Files, ReadByteByByte)(benchmark::State& state) {
    BufferedFile& in = run().rt.bufferedInput;
    for (auto _ : state) {
        in.openInput(inputName, true);
        unsigned sum = 0;
        for (;;) {
            std::uint8_t b = in.readByte();
            // The flag is set by the read itself, so it is tested before the byte is used.
            if (in.atEnd) break;
            sum += b;
        }
        benchmark::DoNotOptimize(sum);
        in.closeInput();
    }
}

BENCHMARK_DEFINE_F(Files, WriteByteByByte)(benchmark::State& state) {
    BufferedFile& out = run().rt.bufferedOutput;
    for (auto _ : state) {
        out.openOutput(outputName, true);
        for (int i = 0; i < fileSize; ++i) out.writeByte(static_cast<std::uint8_t>(i));
        out.closeOutput();
    }
}

BENCHMARK_DEFINE_F(Files, CopyByteByByte)(benchmark::State& state) {
    BufferedFile& in = run().rt.bufferedInput;
    BufferedFile& out = run().rt.bufferedOutput;
    for (auto _ : state) {
        in.openInput(inputName, true);
        out.openOutput(outputName, true);
        for (;;) {
            std::uint8_t b = in.readByte();
            if (in.atEnd) break;
            out.writeByte(b);
        }
        out.closeOutput();
        in.closeInput();
    }
}

// The same block size as BufferedFile, but straight on the file system: 5 MB makes 320 blocks of
// 16 KB, and the loop ends on the first read that gives no bytes.
BENCHMARK_DEFINE_F(Files, CopyInBlocks)(benchmark::State& state) {
    DosFileSystem& files = run().files;
    std::string block(BufferedFile::blockSize, '\0');
    for (auto _ : state) {
        auto in = files.open(inputName, OpenMode::Read);
        auto out = files.open(outputName, OpenMode::Create);
        for (;;) {
            long n = in->read(block.data(), static_cast<long>(block.size()));
            if (n <= 0) break;
            out->write(block.data(), n);
        }
        out->close();
        in->close();
    }
}

BENCHMARK_REGISTER_F(Files, ReadByteByByte)->Unit(benchmark::kMillisecond);
BENCHMARK_REGISTER_F(Files, WriteByteByByte)->Unit(benchmark::kMillisecond);
BENCHMARK_REGISTER_F(Files, CopyByteByByte)->Unit(benchmark::kMillisecond);
BENCHMARK_REGISTER_F(Files, CopyInBlocks)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
