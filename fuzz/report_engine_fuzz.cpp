// The report reader and the extraction engine on arbitrary reports, layouts
// and selection files, with no window. The reader must hold the same lines
// whichever way it reaches them (UTF-8 decoded when the whole report is UTF-8, TABs expanded,
// long lines cut, as the pass at opening said); a report read as Unicode
// has well-formed cells with one code page 437 character for each column;
// and a run that ends normally must leave a record file whose header
// matches its data.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "common/report_text.h"
#include "common/unicode_text.h"
#include "fuzz/fuzz_support.h"
#include "prepare/description_file.h"
#include "prepare/extraction_engine.h"
#include "prepare/report_reader.h"
#include "prepare/selection.h"

namespace {

namespace fs = std::filesystem;

struct Stopped {};

// The reader of a run; the run stops where the program would end.
struct ReaderRun : FuzzRun {
    ReportReader reader{rt};
    const EndPreparation end = [] { throw Stopped{}; };
};

// Only Ctrl-Z bytes at the very end go; one followed by other text stays part of its line.
std::string withoutTrailingCtrlZ(std::string bytes) {
    while (!bytes.empty() && bytes.back() == '\x1a') bytes.pop_back();
    return bytes;
}

// The lines of a report as plainly as they can be told: CR LF, CR and LF
// each end a line.
std::vector<std::string> linesOf(const std::string& bytes) {
    std::vector<std::string> lines;
    std::string line;
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        const char c = bytes[i];
        if (c == '\r' || c == '\n') {
            // Skipping the LF of a pair keeps CR LF from counting as two ends: "a\r\n\nb" gives
            // "a", "" and "b".
            if (c == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n') ++i;
            lines.push_back(line);
            line.clear();
        } else {
            line.push_back(c);
        }
    }
    // Text after the last line end is a line of its own, but a final line end adds no empty one,
    // and an empty report has no lines.
    if (!line.empty()) lines.push_back(line);
    return lines;
}

// UTF-8 as the standard has it: shortest forms, no surrogates, nothing
// beyond U+10FFFF.
bool validUtf8(const std::string& s, bool& nonAscii) {
    // Indexed by the number of continuation bytes: the smallest code point that needs that many.
    // C0 80 decodes to 0, below 0x80, and is refused as an overlong form.
    static const char32_t least[] = {0, 0x80, 0x800, 0x10000};
    nonAscii = false;
    for (std::size_t i = 0; i < s.size();) {
        const auto c = static_cast<unsigned char>(s[i]);
        if (c < 0x80) {
            ++i;
            continue;
        }
        nonAscii = true;
        // The count of continuation bytes that the lead byte announces; -1 marks a stray
        // continuation byte (80 to BF) or a lead of F8 and above.
        const int n = c >= 0xF8 ? -1 : c >= 0xF0 ? 3 : c >= 0xE0 ? 2 : c >= 0xC0 ? 1 : -1;
        // The test for a negative n comes first, because i + n is unsigned; the second test
        // catches a sequence cut off by the end of the text.
        if (n < 0 || i + n >= s.size()) return false;
        // The mask keeps the payload bits of the lead byte: 1F, 0F or 07 for n of 1, 2 or 3. E2 82
        // AC starts with 2, then becomes 0x82 and finally 0x20AC.
        char32_t cp = c & (0x3Fu >> n);
        for (int k = 1; k <= n; ++k) {
            const auto d = static_cast<unsigned char>(s[i + k]);
            if ((d & 0xC0) != 0x80) return false;
            cp = (cp << 6) | (d & 0x3Fu);
        }
        if (cp < least[n] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return false;
        i += static_cast<std::size_t>(n) + 1;
    }
    return true;
}

// A line as shown: its characters, each TAB to the next multiple of 8,
// then its first longestReportLine.
std::string shown(const std::string& raw, bool utf8, bool& cut) {
    std::string characters;
    if (utf8) {
        Utf8ToCp437 decoder;
        auto put = [&characters](std::uint8_t c) { characters.push_back(static_cast<char>(c)); };
        for (char c : raw) decoder.feed(static_cast<std::uint8_t>(c), put);
        decoder.finish(put);
    } else {
        characters = raw;
    }
    std::string line;
    for (char c : characters) {
        if (c == '\t')
            line.resize((line.size() / 8 + 1) * 8, ' ');
        else
            line.push_back(c);
    }
    cut = line.size() > static_cast<std::size_t>(longestReportLine);
    if (cut) line.resize(longestReportLine);
    return line;
}

// Deals out the input front to back without owning it, so the bytes must outlive the object. Past
// the end byte() gives 0 and take() gives what is left, so any input length works.
class FuzzBytes {
public:
    FuzzBytes(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}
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

// The bytes of a line without the characters of no width it begins with.
std::string withoutLeadingMarks(const std::string& raw) {
    const auto* p = reinterpret_cast<const std::uint8_t*>(raw.data());
    std::size_t i = 0;
    while (i < raw.size()) {
        const DecodedChar c = decodeUtf8Char(p + i, raw.size() - i);
        if (!c.valid || terminalColumns(c.codePoint) != 0) break;
        i += static_cast<std::size_t>(c.length);
    }
    return raw.substr(i);
}

// A line read as Unicode: its cells are well formed and its code page 437
// line has a character for each column, the same in both halves of a wide
// one. When nothing in the raw line is changed on the way (no TAB, not
// cut), the cells hold its very bytes.
void checkCells(const LineCells& cells, const std::string& line, const std::string& raw) {
    require(!cells.starts.empty() && cells.starts.front() == 0);
    for (std::size_t k = 1; k < cells.starts.size(); ++k) require(cells.starts[k - 1] <= cells.starts[k]);
    require(cells.starts.back() == cells.text.size());
    require(isValidUtf8(cells.text));
    require(cells.columns() == static_cast<std::int32_t>(line.size()));
    require(cells.columns() <= longestReportLine);
    require(!cells.secondHalf(1));
    for (std::int32_t c = 2; c <= cells.columns(); ++c) {
        if (!cells.secondHalf(c)) continue;
        require(!cells.secondHalf(c - 1));
        require(line[c - 1] == line[c - 2]);
    }
    if (raw.find('\t') == std::string::npos && cells.columns() < longestReportLine)
        require(cells.text == withoutLeadingMarks(raw));
}

void checkReader(const std::string& report, const std::string& visits) {
    const std::string text = withoutTrailingCtrlZ(report);
    bool nonAscii = false;
    const bool utf8 = validUtf8(text, nonAscii) && nonAscii;
    const std::vector<std::string> rawLines = linesOf(text);
    std::vector<std::string> lines = rawLines;
    std::int64_t cutLines = 0;
    for (std::string& line : lines) {
        bool cut = false;
        line = shown(line, utf8, cut);
        cutLines += cut;
    }
    ReaderRun run;
    require(run.reader.openReport("R.TXT"));
    require(run.reader.scan().utf8 == utf8);
    require(run.reader.scan().cutLines == cutLines);
    require(run.reader.scan().binary == (text.find('\0') != std::string::npos));
    const bool unicode = utf8 && run.reader.scan().replaced > 0;
    require(run.reader.unicode() == unicode);
    try {
        run.reader.reset();
        if (unicode) {
            // Read in order first: what the lines are, to be read alike from anywhere after.
            for (std::size_t k = 0; k < lines.size(); ++k) {
                const auto line = static_cast<std::int32_t>(k + 1);
                lines[k] = run.reader.lineAt(line);
                checkCells(run.reader.cellsAt(line), lines[k], rawLines[k]);
            }
            run.reader.reset();
        }
        const std::int32_t shown = std::min<std::int32_t>(15, static_cast<std::int32_t>(lines.size()));
        require(run.reader.initialPastEnd() == 15 - shown);
        for (unsigned char v : visits) {
            const std::int32_t line = 1 + v % (static_cast<std::int32_t>(lines.size()) + 20);
            const std::string expected = line <= static_cast<std::int32_t>(lines.size()) ? lines[line - 1] : "";
            require(run.reader.lineAt(line) == expected);
            require(run.reader.top() <= line && line <= run.reader.bottom());
            if (unicode && line <= static_cast<std::int32_t>(lines.size()))
                checkCells(run.reader.cellsAt(line), expected, rawLines[line - 1]);
            else
                require(run.reader.cellsAt(line).columns() == 0);
        }
    } catch (const Stopped&) {
        require(false);  // no report ends the program any more
    }
}

void checkEngine(FuzzBytes& in, const std::string& selectionBytes) {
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

    ReaderRun run;
    require(run.reader.openReport("R.TXT"));
    require(run.rt.bufferedOutput.openOutput("R.QVR", true));
    SelectionList selection;
    const PreparationFiles files{"R.TXT", "R.DES", "R.DEX", "R.QVR"};
    bool completed = false;
    try {
        completed = runPreparation(run.rt, run.reader, layout, selection, files, run.end);
    } catch (const Stopped&) {
    } catch (const ProgramExit&) {
    }
    run.rt.bufferedOutput.closeQuietly();
    if (!completed) return;
    const std::string qvr = readFile("R.QVR");
    require(qvr.size() >= 32);
    auto word = [&qvr](std::size_t at) {
        return static_cast<std::int16_t>(static_cast<std::uint8_t>(qvr[at]) |
                                         (static_cast<std::uint8_t>(qvr[at + 1]) << 8));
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
    FuzzBytes in(data, size);
    const std::string layoutBytes = in.take(4 + 4 * 8);
    const std::string visits = in.take(in.byte() % 32);
    const std::string selectionBytes = in.take(in.byte() % 64);
    const std::string report = in.rest();
    writeFile("R.TXT", report);
    checkReader(report, visits);
    FuzzBytes layoutInput(reinterpret_cast<const std::uint8_t*>(layoutBytes.data()), layoutBytes.size());
    checkEngine(layoutInput, selectionBytes);
    return 0;
}
