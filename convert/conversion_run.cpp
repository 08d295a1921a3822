#include <algorithm>
#include <array>

#include "common/buffered_file.h"
#include "common/file_names.h"
#include "common/keyboard_clock.h"
#include "common/prompts.h"
#include "common/runtime.h"
#include "common/screen.h"
#include "convert/conversion.h"
#include "convert/format_writer.h"

namespace {

constexpr int statusRow = 24;
constexpr int counterRow = 17;
constexpr int questionRow = 22;
constexpr int textColour = 10;
constexpr int counterColour = 25;
constexpr const char* statusText = "Press [ESC] at anytime to stop conversion";
constexpr const char* counterText = "Number of records processed: _____";
constexpr int counterOffset = 29;  // the first "_"
constexpr std::size_t maxText = 255;
constexpr int chunkSize = 256;

using CleanTable = std::array<std::uint8_t, 256>;

CleanTable cleanTableOf(const FormatWriter& writer, const ConversionSettings& settings) {
    CleanTable table;
    for (int c = 0; c < 256; ++c) {
        auto b = static_cast<std::uint8_t>(c);
        table[c] = writer.cleanCharacter ? writer.cleanCharacter(settings, b) : b;
    }
    return table;
}

bool keepsBlanks(const FormatWriter& writer, const ConversionSettings& settings) {
    switch (writer.blanks) {
        case BlankHandling::Keep: return true;
        case BlankHandling::Strip: return false;
        case BlankHandling::AsSettings: break;
    }
    return settings.keepBlanks;
}

void skipBytes(BufferedFile& in, int n) {
    std::uint8_t scratch[chunkSize];
    while (n > 0) {
        int k = std::min(n, chunkSize);
        in.readBytes(scratch, k);
        n -= k;
    }
}

// The first 255 bytes of the next n; the rest is read and dropped.
void readText(BufferedFile& in, int n, ShortString& text) {
    int kept = std::min(n, static_cast<int>(maxText));
    text.resize(static_cast<std::size_t>(kept));
    in.readBytes(text.data(), kept);
    skipBytes(in, n - kept);
}

void doubleApostrophes(ShortString& text) {
    if (text.find('\'') == ShortString::npos) return;
    ShortString doubled;
    for (char c : text) {
        doubled += c;
        if (c == '\'') doubled += c;
    }
    text = cutTo(doubled, maxText);
}

class RunLoop {
public:
    RunLoop(ConversionRun& run, const FormatWriter& writer)
        : run_(run), writer_(writer), clean_(cleanTableOf(writer, run.settings)) {}

    void step(FormatWriter::Step s) {
        if (s) s(run_);
    }

    // Reads the current field's stored bytes and writes its output text.
    void convertFieldText() {
        const FieldDescriptor& f = run_.field();
        BufferedFile& in = run_.rt.bufferedInput;
        const int length = std::max<int>(f.length, 0);
        if (f.type == 'N') {
            readText(in, length, text_);
            if (run_.keepBlanks)
                formatNumberText(text_, f.width, f.decimals);
            else
                normaliseNumberText(text_);
            run_.out.writeText(text_);
        } else if (run_.keepBlanks) {
            copyCleaned(in, length);
        } else {
            readText(in, length, text_);
            trim(text_);
            for (char& c : text_) c = static_cast<char>(clean_[static_cast<std::uint8_t>(c)]);
            if (writer_.doublesApostrophes) doubleApostrophes(text_);
            run_.out.writeText(text_);
        }
    }

    void convertRecord() {
        step(writer_.beginRecord);
        const int fieldCount = static_cast<int>(run_.recordFile.fields.size());
        for (int i = 0; i < fieldCount; ++i) {
            run_.fieldIndex = i;
            step(writer_.writeFieldPrefix);
            convertFieldText();
            step(writer_.writeFieldSuffix);
            if (i + 1 < fieldCount) step(writer_.writeFieldSeparator);
        }
        step(writer_.endRecord);
    }

private:
    void copyCleaned(BufferedFile& in, int n) {
        std::uint8_t chunk[chunkSize];
        while (n > 0) {
            int k = std::min(n, chunkSize);
            in.readBytes(chunk, k);
            for (int i = 0; i < k; ++i) chunk[i] = clean_[chunk[i]];
            run_.out.writeBytes(chunk, k);
            n -= k;
        }
    }

    ConversionRun& run_;
    const FormatWriter& writer_;
    const CleanTable clean_;
    ShortString text_;
};

const CharSet yesNoAnswers = charSetOf("\x1bNYny");

bool isYes(KeyCode k) { return k == 'Y' || k == 'y'; }

// Polls the keyboard once; Esc offers to abandon the run, any other key is
// swallowed.
void checkForAbandon(ConversionRun& run) {
    Runtime& rt = run.rt;
    if (!keyPressed(rt)) return;
    if (readKey(rt) != Key::Esc) return;
    KeyCode answer = ask(rt, questionRow,
                         "Abandon processing file " + fileBaseName(run.settings.inputFileName) + " (Y/N) ? ",
                         yesNoAnswers, 4, 'N');
    run.abandoned = isYes(answer);
}

// Everything from the header to the closed output. A failure that ends the
// program on the way leaves no half-written output behind.
void writeOutput(ConversionRun& run, const FormatWriter& writer, int counterCol) {
    Runtime& rt = run.rt;
    RunLoop loop(run, writer);
    try {
        loop.step(writer.writeHeader);
        const std::int16_t recordCount = run.recordFile.header.recordCount;
        while (run.recordsConverted < recordCount && !run.abandoned) {
            loop.convertRecord();
            ++run.recordsConverted;
            writeAt(rt, counterCol, counterRow, intText(run.recordsConverted), counterColour, true);
            checkForAbandon(run);
        }
        loop.step(writer.writeTrailer);
        if (run.abandoned) loop.step(writer.recountRecords);
        run.out.closeOutput();
    } catch (...) {
        run.out.closeQuietly();
        rt.platform.files.remove(run.settings.outputFileName);
        throw;
    }
}

}  // namespace

const char* defaultExtension(OutputFormat f) {
    switch (f) {
        case OutputFormat::ASCII: return "TXT";
        case OutputFormat::DBASE2:
        case OutputFormat::DBASE3: return "DBF";
        case OutputFormat::CSV: return "CSV";
        case OutputFormat::SYLK: return "SLK";
        case OutputFormat::SIF: return "SIF";
        case OutputFormat::DIF: return "DIF";
    }
    return "TXT";
}

const FormatWriter& formatWriterOf(OutputFormat f) {
    switch (f) {
        case OutputFormat::ASCII: return asciiWriter;
        case OutputFormat::DBASE2: return dbase2Writer;
        case OutputFormat::DBASE3: return dbase3Writer;
        case OutputFormat::CSV: return csvWriter;
        case OutputFormat::SYLK: return sylkWriter;
        case OutputFormat::SIF: return sifWriter;
        case OutputFormat::DIF: return difWriter;
    }
    return asciiWriter;
}

void writeRecountableCount(ConversionRun& run, int count) {
    ShortString text = intText(count);
    run.countPosition = run.out.position;
    run.countWidth = static_cast<int>(text.size());
    run.out.writeText(text);
}

// The count can only have shrunk, so leading zeros keep its width.
void rewriteCount(ConversionRun& run, int count) {
    run.out.seekOutput(run.countPosition);
    run.out.writeText(intTextPadded(count, run.countWidth, '0'));
}

int runConversion(Runtime& rt, const ConversionSettings& settings, const RecordFileInfo& recordFile) {
    const FormatWriter& writer = formatWriterOf(settings.outputFormat);
    ConversionRun run{rt, rt.bufferedOutput, settings, recordFile};
    run.keepBlanks = keepsBlanks(writer, settings);
    if (writer.canHold && !writer.canHold(run)) return stateFileNames;
    if (!rt.bufferedOutput.openOutput(settings.outputFileName, true)) {
        pressAnyKey(rt, "Cannot create file " + fileBaseName(settings.outputFileName), ",");
        return stateFileNames;
    }

    Window* status = makeWindow(rt, 2, statusRow, 79, statusRow, false);
    fillArea(rt, ' ', textColour, 2, statusRow, 79, statusRow, false);
    writeAt(rt, 3, statusRow, statusText, textColour, false);
    setCursorShape(rt, 0);
    const int col = std::max((areaWidth(rt) - 34) / 2, 1);
    writeAt(rt, col, counterRow, counterText, textColour, true);

    writeOutput(run, writer, col + counterOffset);
    closeWindow(rt, status);

    if (!run.abandoned) return stateOptions;
    KeyCode keep = ask(rt, questionRow, "Save records already processed (Y/N) ? ", yesNoAnswers, 1, 'Y');
    if (isYes(keep)) return stateOptions;
    rt.platform.files.remove(settings.outputFileName);
    return stateFormatSelection;
}
