#include "prepare/extraction_engine.h"

#include <cstdint>

#include "common/buffered_file.h"
#include "common/file_names.h"
#include "common/keyboard_clock.h"
#include "common/prompts.h"
#include "common/record_file.h"
#include "common/runtime.h"
#include "common/screen.h"
#include "prepare/description_file.h"
#include "prepare/number_recognizer.h"
#include "prepare/report_window.h"
#include "prepare/selection.h"

namespace {
constexpr int questionRow = 22;
constexpr int counterRow = 22;
constexpr int counterColour = 10;
constexpr int counterDigits = 5;
const ShortString counterLabel = " records in QVR file";
const ShortString processingStatus = "Press [ESC] at anytime to stop processing";
const CharSet yesNo = charSetOf("\x1bNYny");

bool isYes(KeyCode k) { return k == 'Y' || k == 'y'; }

// The label sits centred on the 80 columns; the count ends just before it.
constexpr int counterLabelColumn = (TextScreen::columns - 20) / 2 + 3;

// Text placed so that it ends in column endColumn (1-based), blanks before.
void placeRight(ShortString& line, const ShortString& text, int endColumn) {
    const int startColumn = endColumn - static_cast<int>(text.size()) + 1;
    while (static_cast<int>(line.size()) < startColumn - 1) line.push_back(' ');
    line += text;
}

ShortString informationText(const RecordLayout& layout, const ShortString& target, int recordCount) {
    ShortString text;
    auto line = [&text](const ShortString& s) { text += s + "\r\n"; };
    line(" ***** Information on file: " + target + " *****");
    line("Number of records: " + intText(recordCount));
    line("Number of fields : " + intText(static_cast<long>(layout.fields.size())));
    line("Field   Name         Type   Length       Decimals");
    int n = 0;
    for (const auto& f : layout.fields) {
        ++n;
        ShortString row;
        placeRight(row, intText(n), 4);
        placeRight(row, f.name, 9 + static_cast<int>(f.name.size()));
        placeRight(row, ShortString(1, f.kind), 25);
        placeRight(row, intText(f.length()), 33);
        placeRight(row, intText(f.decimals), 47);
        line(row);
    }
    return text;
}

class Extraction {
public:
    Extraction(Runtime& rt, ReportWindow& window, RecordLayout& layout, SelectionList& selection,
               PreparationKind kind, const PreparationFiles& files)
        : rt_(rt), window_(window), layout_(layout), selection_(selection), kind_(kind), files_(files),
          removes_(removesLines(layout.mode)), selects_(selectsRecords(layout.mode)) {}

    bool run();

private:
    bool kept(std::int32_t line) { return !removes_ || !selection_.lineRemoved(line); }
    std::int32_t nextKeptLine(std::int32_t line) {
        do ++line;
        while (!kept(line));
        return line;
    }
    void checkLayout();
    void settleSelection();
    void cutRecord(std::int32_t recordLine, std::int32_t recordColumn);
    void showCount();
    bool askToStop();
    void writeInformationFile();
    [[noreturn]] void refuse(const ShortString& message) {
        pressAnyKey(rt_, message, ",");
        window_.endProgram();
    }

    Runtime& rt_;
    ReportWindow& window_;
    RecordLayout& layout_;
    SelectionList& selection_;
    PreparationKind kind_;
    const PreparationFiles& files_;
    const bool removes_;
    const bool selects_;
    NumberRecognizer recognizer_;
    std::int32_t recordCount_ = 0;
};

// A description is outside input: nothing in it may make a record that the
// record file cannot describe.
void Extraction::checkLayout() {
    if (layout_.fields.empty()) window_.endProgram();
    if (layout_.header.height() < 1 || layout_.header.width() < 1)
        refuse("Error : wrong description file format");
    std::int64_t length = 0;
    for (const auto& f : layout_.fields) {
        if (f.height() < 1 || f.width() < 1) refuse("Error : wrong description file format");
        length += static_cast<std::int64_t>(f.height()) * f.width();
    }
    if (length > longestRecord) refuse("Records longer than 32767 characters cannot be written");
}

void Extraction::settleSelection() {
    if (layout_.mode == PreparationMode::automatic) return;
    if (kind_ != PreparationKind::createNew &&
        !loadSelection(rt_, files_.selection, layout_.mode == PreparationMode::removeAndSave, selection_))
        window_.endProgram();
    if (kind_ != PreparationKind::processExisting) {
        if (selects_)
            selectRecords(rt_, window_, layout_, selection_);
        else
            removeLines(rt_, window_, layout_, selection_);
        window_.reset();
    }
    if (selects_ && selection_.empty()) refuse("No record selected in " + fileBaseName(files_.selection));
}

void Extraction::cutRecord(std::int32_t recordLine, std::int32_t recordColumn) {
    BufferedFile& out = rt_.bufferedOutput;
    for (auto& f : layout_.fields) {
        std::int32_t line = recordLine;
        for (int k = 0; k < f.firstLine; ++k) line = nextKeptLine(line);
        const bool numeric = f.kind == 'N';
        recognizer_.reset();
        const std::int32_t firstColumn = recordColumn + f.firstColumn;
        const std::int32_t lastColumn = recordColumn + f.lastColumn;
        for (int l = 0; l < f.height(); ++l) {
            const ShortString& text = window_.lineAt(line);
            const std::int32_t length = static_cast<std::int32_t>(text.size());
            for (std::int32_t c = firstColumn; c <= lastColumn; ++c) {
                const std::uint8_t ch = c >= 1 && c <= length ? static_cast<std::uint8_t>(text[c - 1]) : ' ';
                if (numeric) recognizer_.feed(ch);
                out.writeByte(ch);
            }
            line = nextKeptLine(line);
        }
        if (!numeric) continue;
        // Widths that a field descriptor cannot hold make the field text.
        if (recognizer_.accepts() && recognizer_.intWidth() <= 255 && recognizer_.decimals() <= 255) {
            if (recognizer_.decimals() > f.decimals) f.decimals = static_cast<std::uint8_t>(recognizer_.decimals());
            if (recognizer_.intWidth() > f.integerWidth)
                f.integerWidth = static_cast<std::uint8_t>(recognizer_.intWidth());
        } else {
            f.kind = 'C';
        }
    }
    ++recordCount_;
    showCount();
}

void Extraction::showCount() {
    writeAt(rt_, counterLabelColumn - counterDigits, counterRow, intTextPadded(recordCount_, counterDigits, ' '),
            counterColour, false);
}

bool Extraction::askToStop() {
    if (!keyPressed(rt_)) return false;
    if (readKey(rt_) != Key::Esc) return false;
    const KeyCode answer =
        ask(rt_, questionRow, "Stop processing " + fileBaseName(files_.report) + " (Y/N) ? ", yesNo, 5, 'N');
    if (isYes(answer)) return true;
    window_.showStatus(processingStatus);
    return false;
}

void Extraction::writeInformationFile() {
    const ShortString name = withoutExtension(files_.description) + ".DEF";
    auto file = rt_.platform.files.open(name, OpenMode::Create);
    if (!file) refuse("Disk write error");
    for (auto& f : layout_.fields) trim(f.name);
    FieldList descriptors;
    for (const auto& f : layout_.fields) {
        FieldDescriptor d;
        d.name = f.name;
        d.type = f.kind;
        d.length = static_cast<std::int16_t>(f.length());
        d.decimals = f.decimals;
        d.integerWidth = f.integerWidth;
        descriptors.push_back(d);
    }
    finishRecordFile(rt_.bufferedOutput, descriptors, recordCount_);
    const ShortString text = informationText(layout_, files_.target, recordCount_);
    const bool written = file->write(text.data(), static_cast<long>(text.size()));
    if (!file->close() || !written) refuse("Disk write error");
}

bool Extraction::run() {
    checkLayout();
    for (auto& f : layout_.fields) {
        f.kind = 'N';
        f.decimals = 0;
        f.integerWidth = 0;
    }
    window_.reset();
    settleSelection();

    beginRecordFile(rt_.bufferedOutput, static_cast<int>(layout_.fields.size()));
    window_.showing = false;

    const std::int32_t height = layout_.header.height();
    const auto& chosen = selection_.entries();
    std::size_t chosenIndex = 0;
    std::int32_t recordLine = 1;
    while (!kept(recordLine)) ++recordLine;

    window_.showStatus(processingStatus);
    writeAt(rt_, counterLabelColumn, counterRow, counterLabel, counterColour, false);

    bool stop = false;
    for (;;) {
        std::int32_t recordColumn = layout_.header.firstColumn;
        if (selects_) {
            recordLine = chosen[chosenIndex].first;
            recordColumn = chosen[chosenIndex].second;
        }
        cutRecord(recordLine, recordColumn);

        bool endReached;
        if (selects_) {
            endReached = chosenIndex + 1 >= chosen.size();
            if (!endReached) ++chosenIndex;
        } else {
            for (std::int32_t k = 0; k < height; ++k) recordLine = nextKeptLine(recordLine);
            window_.charAt(recordLine, 1);
            endReached = window_.initialPastEnd() > 0
                             ? recordLine > ReportWindow::height - window_.initialPastEnd()
                             : window_.pastEndLines() > 0;
        }
        stop = askToStop();
        if (endReached || stop) break;
        if (recordCount_ >= mostRecords) {
            pressAnyKey(rt_, "A record file holds at most 32767 records", ",");
            stop = true;
            break;
        }
    }

    if ((layout_.mode == PreparationMode::selectAndSave || layout_.mode == PreparationMode::removeAndSave) &&
        kind_ != PreparationKind::processExisting && !saveSelection(rt_, files_.selection, selection_))
        window_.endProgram();
    selection_.release();

    if (stop) {
        const KeyCode answer = ask(rt_, questionRow, "Save records already processed (Y/N) ? ", yesNo, 2, 'N');
        if (!isYes(answer)) {
            rt_.bufferedOutput.closeOutput();
            rt_.platform.files.remove(files_.target);
            return false;
        }
    }
    writeInformationFile();
    rt_.bufferedOutput.closeOutput();
    return true;
}
}  // namespace

bool runPreparation(Runtime& rt, ReportWindow& window, RecordLayout& layout, SelectionList& selection,
                    PreparationKind kind, const PreparationFiles& files) {
    return Extraction(rt, window, layout, selection, kind, files).run();
}
