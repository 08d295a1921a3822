// The report reader and the extraction engine on arbitrary reports, layouts
// and selection files. The window must show the same lines whichever way it
// reaches them, and a run that ends normally must leave a record file whose
// header matches its data.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "fuzz/fuzz_support.h"
#include "prepare/description_file.h"
#include "prepare/extraction_engine.h"
#include "prepare/report_window.h"
#include "prepare/selection.h"

namespace {

namespace fs = std::filesystem;

struct Stopped {};

// The window stops a run where the program would end.
struct WindowRun : FuzzRun {
    ReportWindow window{rt};
    WindowRun() { window.endPreparation = [] { throw Stopped{}; }; }
};

// The lines of a report as plainly as they can be told: CR LF, CR and LF
// each end a line; trailing Ctrl-Z bytes are no part of it.
std::vector<std::string> linesOf(std::string bytes, bool& tooLong) {
    while (!bytes.empty() && bytes.back() == '\x1a') bytes.pop_back();
    std::vector<std::string> lines;
    std::string line;
    tooLong = false;
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        const char c = bytes[i];
        if (c == '\r' || c == '\n') {
            if (c == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n') ++i;
            lines.push_back(line);
            line.clear();
        } else {
            line.push_back(c);
        }
        if (line.size() > 254) tooLong = true;
    }
    if (!line.empty()) lines.push_back(line);
    return lines;
}

class Input {
public:
    Input(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}
    std::uint8_t byte() { return at_ < size_ ? data_[at_++] : 0; }
    std::string rest() { return std::string(reinterpret_cast<const char*>(data_ + at_), size_ - at_); }
    std::string take(std::size_t n) {
        n = std::min(n, size_ - at_);
        std::string s(reinterpret_cast<const char*>(data_ + at_), n);
        at_ += n;
        return s;
    }

private:
    const std::uint8_t* data_;
    std::size_t size_;
    std::size_t at_ = 0;
};

void checkWindow(const std::string& report, const std::string& visits) {
    bool tooLong = false;
    const std::vector<std::string> lines = linesOf(report, tooLong);
    WindowRun run;
    require(run.rt.bufferedInput.openInput("R.TXT", false));
    try {
        run.window.reset();
        const std::int32_t shown = std::min<std::int32_t>(15, static_cast<std::int32_t>(lines.size()));
        require(run.window.initialPastEnd() == 15 - shown);
        for (unsigned char v : visits) {
            const std::int32_t line = 1 + v % (static_cast<std::int32_t>(lines.size()) + 20);
            const std::string expected = line <= static_cast<std::int32_t>(lines.size()) ? lines[line - 1] : "";
            require(run.window.lineAt(line) == expected);
            require(run.window.top() <= line && line <= run.window.bottom());
        }
    } catch (const Stopped&) {
        require(tooLong);
    }
}

void checkEngine(Input& in, const std::string& selectionBytes) {
    static const PreparationMode modes[] = {PreparationMode::automatic, PreparationMode::selectRecords,
                                            PreparationMode::selectAndSave, PreparationMode::removeLines,
                                            PreparationMode::removeAndSave};
    RecordLayout layout;
    layout.mode = modes[in.byte() % 5];
    layout.header = newDescriptionHeader(layout.mode);
    const int height = static_cast<std::int8_t>(in.byte()) % 40;  // may be 0 or negative
    layout.header.firstLine = 1;
    layout.header.lastLine = static_cast<std::int16_t>(height);
    layout.header.firstColumn = static_cast<std::int16_t>(static_cast<std::int8_t>(in.byte()));
    layout.header.lastColumn = static_cast<std::int16_t>(layout.header.firstColumn + 40);
    const int fieldCount = in.byte() % 9;
    for (int i = 0; i < fieldCount; ++i) {
        DescriptionRecord f;
        f.name = "F" + std::to_string(i + 1);
        f.firstLine = static_cast<std::int16_t>(static_cast<std::int8_t>(in.byte()) % 8);
        f.lastLine = static_cast<std::int16_t>(f.firstLine + static_cast<std::int8_t>(in.byte()) % 4);
        f.firstColumn = static_cast<std::int16_t>(static_cast<std::int8_t>(in.byte()));
        f.lastColumn = static_cast<std::int16_t>(f.firstColumn + static_cast<std::int8_t>(in.byte()) % 70);
        layout.fields.push_back(f);
    }
    layout.recount();
    writeFile("R.DEX", selectionBytes);
    fs::remove("R.QVR");
    fs::remove("R.DEF");

    WindowRun run;
    require(run.rt.bufferedInput.openInput("R.TXT", false));
    require(run.rt.bufferedOutput.openOutput("R.QVR", true));
    SelectionList selection;
    const PreparationFiles files{"R.TXT", "R.DES", "R.DEX", "R.QVR"};
    bool completed = false;
    try {
        completed = runPreparation(run.rt, run.window, layout, selection, PreparationKind::processExisting, files);
    } catch (const Stopped&) {
    } catch (const ProgramExit&) {
    }
    run.rt.bufferedOutput.closeQuietly();
    if (!completed) return;
    const std::string qvr = readFile("R.QVR");
    require(qvr.size() >= 32);
    auto word = [&qvr](std::size_t at) {
        return static_cast<std::int16_t>(static_cast<std::uint8_t>(qvr[at]) | (static_cast<std::uint8_t>(qvr[at + 1]) << 8));
    };
    const std::int16_t recordLength = word(10), recordCount = word(12), fields = word(14);
    require(qvr.compare(0, 3, "QVR") == 0 && fields == static_cast<std::int16_t>(layout.fields.size()));
    require(recordLength > 0 && recordCount >= 1);
    require(qvr.size() == 32u * (fields + 1) + static_cast<std::size_t>(recordCount) * recordLength);
    require(fs::exists("R.DEF"));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fs::current_path(scratchFolder("qvcarve-fuzz-"));
    Input in(data, size);
    const std::string layoutBytes = in.take(4 + 4 * 8);
    const std::string visits = in.take(in.byte() % 32);
    const std::string selectionBytes = in.take(in.byte() % 64);
    const std::string report = in.rest();
    writeFile("R.TXT", report);
    checkWindow(report, visits);
    Input layoutInput(reinterpret_cast<const std::uint8_t*>(layoutBytes.data()), layoutBytes.size());
    checkEngine(layoutInput, selectionBytes);
    return 0;
}
