#include "prepare/extraction_engine.h"

#include <algorithm>
#include <cstdint>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

#include "common/buffered_file.h"
#include "common/file_names.h"
#include "common/file_replacement.h"
#include "common/keyboard_clock.h"
#include "common/program_error.h"
#include "common/prompts.h"
#include "common/record_file.h"
#include "common/runtime.h"
#include "common/screen.h"
#include "common/startup.h"
#include "prepare/description_file.h"
#include "prepare/drift.h"
#include "prepare/field_form.h"
#include "prepare/layout_file.h"
#include "prepare/number_recognizer.h"
#include "prepare/record_finder.h"
#include "prepare/report_reader.h"
#include "prepare/report_window.h"
#include "prepare/selection.h"
#include "prepare/unicode_records.h"

namespace {
constexpr int questionRow = 22;
constexpr int counterRow = 22;
constexpr int counterDigits = 5;
const ShortString counterLabel = " records in QVR file";
const ShortString processingStatus = "Press [ESC] at anytime to stop processing";
// Esc is among the accepted answers and counts as no, since isYes knows only the two forms of Y.
const CharSet yesNo = charSetOf("\x1bNYny");

bool isYes(KeyCode k) { return k == 'Y' || k == 'y'; }

// The label sits centred on the 80 columns; the count ends just before it.
constexpr int counterLabelColumn = (TextScreen::columns - 20) / 2 + 3;

// Text placed so that it ends in column endColumn (1-based), blanks before.
void placeRight(ShortString& line, const ShortString& text, int endColumn) {
    // For "12" ending in column 4 the start is column 3, so the line is filled to two characters.
    // A line already longer is not cut; the text just follows it.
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
        placeRight(row, ShortString(1, f.form.kind == FieldForm::date ? 'D' : f.kind), 25);
        placeRight(row, intText(f.length()), 33);
        placeRight(row, intText(f.decimals), 47);
        if (const ShortString form = formDescription(f.form); !form.empty()) row += "   " + form;
        line(row);
    }
    return text;
}

class Extraction {
public:
    // The window, for the selection dialogs, is needed unless the kind is processExisting.
    Extraction(Runtime& rt, ReportReader& reader, ReportWindow* window, EndPreparation end, RecordLayout& layout,
               SelectionList& selection, PreparationKind kind, const PreparationFiles& files,
               const LayoutPatterns* patterns)
        : rt_(rt), reader_(reader), window_(window), end_(std::move(end)), layout_(layout), selection_(selection),
          kind_(kind), files_(files), patterns_(patterns && !patterns->empty() ? patterns : nullptr),
          tellsDrift_(patterns_ || !rt.batchMode), removes_(removesLines(layout.mode) && !patterns_),
          selects_(selectsRecords(layout.mode) && !patterns_) {}

    bool run();
    std::int32_t recordCount() const { return recordCount_; }

private:
    bool kept(std::int32_t line) { return !removes_ || !selection_.lineRemoved(line); }
    std::int32_t nextKeptLine(std::int32_t line) {
        do ++line;
        while (!kept(line));
        return line;
    }
    // The report line of the record's line i (from 0), lines not kept left
    // out; cutRecord starts the list anew.
    std::int32_t keptLineOfRecord(std::size_t i) {
        if (finder_) return recordLines_[i];
        if (!removes_) return recordStart_ + static_cast<std::int32_t>(i);
        while (recordLines_.size() <= i) recordLines_.push_back(nextKeptLine(recordLines_.back()));
        return recordLines_[i];
    }
    void checkLayout();
    void resetReport() {
        if (window_)
            window_->reset();
        else
            reader_.reset();
    }
    void settleSelection();
    bool cutRecords();
    void cutRecord(std::int32_t recordLine, std::int32_t recordColumn);
    void cutColumns(const ShortString& text, std::int32_t firstColumn, std::int32_t lastColumn, bool numeric);
    void cutCells(std::size_t k, const LineCells& cells, std::int32_t firstColumn, std::int32_t lastColumn);
    void writeUnicodeRecords(FieldList& descriptors);
    void judgeValue(std::size_t k, std::size_t firstLine, std::int32_t firstColumn, std::int32_t lastColumn,
                    const ShortString* heading);
    // Out of line, so that the plain values, judged in every record, need
    // none of what the other forms need.
    [[gnu::noinline]] void judgeOtherForms(std::size_t k, std::size_t firstLine, std::int32_t firstColumn,
                                           std::int32_t lastColumn, const ShortString* heading);
    std::string_view fieldText(const DescriptionRecord& f, std::size_t firstLine, std::int32_t firstColumn,
                               std::int32_t lastColumn, const ShortString* heading);
    [[gnu::noinline]] std::string_view joinedFieldText(const DescriptionRecord& f, std::size_t firstLine,
                                                       std::int32_t firstColumn, std::int32_t lastColumn,
                                                       const ShortString* heading);
    void settleForms();
    void showCount();
    void addHeadingFields();
    void tellDrift();
    bool askToStop();
    void finishFiles();
    [[noreturn]] void endProgram() { endPreparation(rt_, end_); }
    [[noreturn]] void refuse(const ShortString& message) {
        pressAnyKey(rt_, message, ",");
        endProgram();
    }

    Runtime& rt_;
    ReportReader& reader_;
    ReportWindow* window_;
    const EndPreparation end_;
    RecordLayout& layout_;
    SelectionList& selection_;
    PreparationKind kind_;
    const PreparationFiles& files_;
    const LayoutPatterns* patterns_;  // set when the layout finds records, removes lines or carries headings
    // Batch runs of the modes by position say what they always said, so
    // they need not count the drift.
    const bool tellsDrift_;
    const bool removes_;
    const bool selects_;
    NumberRecognizer recognizer_;
    std::vector<FieldFormFinder> finders_;  // one per field
    ShortString joinedValue_;               // joinedFieldText's text
    std::optional<RecordFinder> finder_;
    // A report read as Unicode: the records wait here for their widths.
    std::optional<UnicodeRecords> unicodeRecords_;
    std::size_t recordFields_ = 0;  // the fields after these come from heading lines
    DriftCount drift_;
    std::int32_t recordCount_ = 0;
    std::int32_t recordStart_ = 0;
    std::vector<std::int32_t> recordLines_;  // with lines removed: the kept lines of the record so far
    ShortString countText_ = ShortString(counterDigits - 1, ' ') + '0';  // recordCount_ as shown
    bool countOverdrawn_ = true;                                         // the next count is written whole
};

// A description is outside input: nothing in it may make a record that the
// record file cannot describe.
void Extraction::checkLayout() {
    if (layout_.fields.empty()) {
        noteFailure(rt_, "No field in " + fileBaseName(files_.description));
        endProgram();
    }
    if (layout_.header.height() < 1 || layout_.header.width() < 1) refuse("Error : wrong description file format");
    std::int64_t length = 0;
    for (const auto& f : layout_.fields) {
        if (f.height() < 1 || f.width() < 1) refuse("Error : wrong description file format");
        length += static_cast<std::int64_t>(f.height()) * f.width();
    }
    if (length > longestRecord) refuse("Records longer than 32767 characters cannot be written");
}

void Extraction::settleSelection() {
    if (layout_.mode == PreparationMode::automatic || patterns_) return;
    if (kind_ != PreparationKind::createNew &&
        !loadSelection(rt_, files_.selection, layout_.mode == PreparationMode::removeAndSave, selection_))
        endProgram();
    if (kind_ != PreparationKind::processExisting) {
        if (selects_)
            selectRecords(rt_, *window_, layout_, selection_);
        else
            removeLines(rt_, *window_, layout_, selection_);
        window_->reset();
    }
    if (selects_ && selection_.empty()) refuse("No record selected in " + fileBaseName(files_.selection));
}

void Extraction::cutRecord(std::int32_t recordLine, std::int32_t recordColumn) {
    recordStart_ = recordLine;
    if (removes_) recordLines_.assign(1, recordLine);
    for (std::size_t k = 0; k < layout_.fields.size(); ++k) {
        DescriptionRecord& f = layout_.fields[k];
        const std::size_t firstLine = static_cast<std::size_t>(std::max<int>(f.firstLine, 0));
        const bool plain = f.kind == 'N' && finders_[k].plainReads();
        if (plain) recognizer_.reset();
        if (k >= recordFields_) {
            const ShortString& heading = finder_->headingLine(k - recordFields_);
            cutColumns(heading, f.firstColumn, f.lastColumn, plain);
            if (unicodeRecords_) cutCells(k, finder_->headingCells(k - recordFields_), f.firstColumn, f.lastColumn);
            if (tellsDrift_) drift_.look(k, heading, f.firstColumn, f.lastColumn, recordLine);
            if (f.kind == 'N') judgeValue(k, firstLine, f.firstColumn, f.lastColumn, &heading);
            continue;
        }
        const std::int32_t firstColumn = recordColumn + f.firstColumn;
        const std::int32_t lastColumn = recordColumn + f.lastColumn;
        for (int l = 0; l < f.height(); ++l) {
            const std::int32_t line = keptLineOfRecord(firstLine + l);
            const ShortString& text = reader_.lineAt(line);
            cutColumns(text, firstColumn, lastColumn, plain);
            if (unicodeRecords_) cutCells(k, reader_.cellsAt(line), firstColumn, lastColumn);
            if (tellsDrift_) drift_.look(k, text, firstColumn, lastColumn, line);
        }
        if (f.kind == 'N') judgeValue(k, firstLine, firstColumn, lastColumn, nullptr);
    }
    drift_.endRecord();
    if (unicodeRecords_ && !unicodeRecords_->endRecord()) refuse("Disk write error");
    ++recordCount_;
    showCount();
}

// Whether the field's value of this record keeps it a number or a date.
void Extraction::judgeValue(std::size_t k, std::size_t firstLine, std::int32_t firstColumn, std::int32_t lastColumn,
                            const ShortString* heading) {
    DescriptionRecord& f = layout_.fields[k];
    FieldFormFinder& finder = finders_[k];
    if (finder.plainReads()) {
        // Widths that a field descriptor cannot hold make the field text;
        // a value the plain reading turns down is left to the other forms.
        if (recognizer_.accepts() && (recognizer_.intWidth() > 255 || recognizer_.decimals() > 255)) {
            f.kind = 'C';
            return;
        }
        if (recognizer_.accepts()) {
            if (recognizer_.decimals() > f.decimals) f.decimals = static_cast<std::uint8_t>(recognizer_.decimals());
            if (recognizer_.intWidth() > f.integerWidth)
                f.integerWidth = static_cast<std::uint8_t>(recognizer_.intWidth());
            if (!finder.plainAccepted(recognizer_)) f.kind = 'C';
            return;
        }
    }
    judgeOtherForms(k, firstLine, firstColumn, lastColumn, heading);
}

// A value the plain reading turned down (the finder learns so first), or
// any value once one was.
void Extraction::judgeOtherForms(std::size_t k, std::size_t firstLine, std::int32_t firstColumn,
                                 std::int32_t lastColumn, const ShortString* heading) {
    DescriptionRecord& f = layout_.fields[k];
    FieldFormFinder& finder = finders_[k];
    if (finder.plainReads()) finder.plainRejected();
    if (!finder.see(fieldText(f, firstLine, firstColumn, lastColumn, heading))) f.kind = 'C';
}

// The field's characters in the current record, as cutColumns wrote them
// (at most 255); a field of a heading line has its line given. The blanks
// before and after a value do not change how it reads, so a field of one
// line is its characters in the line; those of several lines are joined.
std::string_view Extraction::fieldText(const DescriptionRecord& f, std::size_t firstLine, std::int32_t firstColumn,
                                       std::int32_t lastColumn, const ShortString* heading) {
    if (f.height() != 1) return joinedFieldText(f, firstLine, firstColumn, lastColumn, heading);
    const ShortString& line = heading ? *heading : reader_.lineAt(keptLineOfRecord(firstLine));
    const std::int32_t from = std::max<std::int32_t>(firstColumn, 1);
    const std::int32_t to = std::min<std::int32_t>(lastColumn, static_cast<std::int32_t>(line.size()));
    const std::size_t before = static_cast<std::size_t>(from - firstColumn);
    if (from > to || before >= 255) return {};
    const std::size_t length = std::min(static_cast<std::size_t>(to - from + 1), 255 - before);
    return std::string_view(line.data() + (from - 1), length);
}

std::string_view Extraction::joinedFieldText(const DescriptionRecord& f, std::size_t firstLine,
                                             std::int32_t firstColumn, std::int32_t lastColumn,
                                             const ShortString* heading) {
    const auto width = static_cast<std::size_t>(std::int64_t{lastColumn} - firstColumn + 1);
    ShortString& text = joinedValue_;
    text.clear();
    for (int l = 0; l < f.height() && text.size() < 255; ++l) {
        const ShortString& line = heading ? *heading
                                          : reader_.lineAt(keptLineOfRecord(firstLine + static_cast<std::size_t>(l)));
        const std::size_t end = text.size() + width;
        const std::int32_t from = std::max<std::int32_t>(firstColumn, 1);
        const std::int32_t to = std::min<std::int32_t>(lastColumn, static_cast<std::int32_t>(line.size()));
        text.append(static_cast<std::size_t>(from - firstColumn), ' ');
        if (from <= to) text.append(line, static_cast<std::size_t>(from - 1), static_cast<std::size_t>(to - from + 1));
        text.resize(end, ' ');
    }
    if (text.size() > 255) text.resize(255);
    return text;
}

// Columns before column 1 and beyond the end of the line are blanks.
void Extraction::cutColumns(const ShortString& text, std::int32_t firstColumn, std::int32_t lastColumn, bool numeric) {
    BufferedFile& out = rt_.bufferedOutput;
    const std::int32_t from = std::max<std::int32_t>(firstColumn, 1);
    const std::int32_t to = std::min<std::int32_t>(lastColumn, static_cast<std::int32_t>(text.size()));
    const std::int32_t blanksBefore = from > to ? lastColumn - firstColumn + 1 : from - firstColumn;
    const std::int32_t blanksAfter = from > to ? 0 : lastColumn - to;
    const std::int32_t length = from > to ? 0 : to - from + 1;
    const char* chars = length > 0 ? text.data() + (from - 1) : text.data();
    // A rejected text stays rejected, so it need not see the rest.
    if (numeric) {
        recognizer_.feedBlanks(blanksBefore);
        recognizer_.feedRun(chars, length);
        recognizer_.feedBlanks(blanksAfter);
    }
    if (unicodeRecords_) return;
    out.writeRepeated(blanksBefore, ' ');
    out.writeBytes(chars, length);
    out.writeRepeated(blanksAfter, ' ');
}

// The same columns of a line read as Unicode, as UTF-8: a wide character
// whose first column lies before the field gives a blank.
void Extraction::cutCells(std::size_t k, const LineCells& cells, std::int32_t firstColumn, std::int32_t lastColumn) {
    const std::int32_t from = std::max<std::int32_t>(firstColumn, 1);
    const std::int32_t to = std::min<std::int32_t>(lastColumn, cells.columns());
    if (from > to) {
        unicodeRecords_->put(k, static_cast<std::size_t>(std::int64_t{lastColumn} - firstColumn + 1), {}, 0);
        return;
    }
    const bool half = cells.secondHalf(from);
    const auto before = static_cast<std::size_t>(from - firstColumn) + (half ? 1 : 0);
    const std::string_view text = cells.columnsText(half ? from + 1 : from, to);
    unicodeRecords_->put(k, before, text, static_cast<std::size_t>(lastColumn - to));
}

// An increment changes the last digit and those its carry reaches; only
// those are written again, unless something may have drawn over the count.
void Extraction::showCount() {
    int changed = counterDigits - 1;
    while (changed > 0 && countText_[changed] == '9') countText_[changed--] = '0';
    countText_[changed] = countText_[changed] == ' ' ? '1' : static_cast<char>(countText_[changed] + 1);
    if (countOverdrawn_) {
        countOverdrawn_ = false;
        changed = 0;
    }
    writeAt(rt_, counterLabelColumn - counterDigits + changed, counterRow, countText_.substr(changed), Palette::Label,
            Origin::Screen);
}

bool Extraction::askToStop() {
    if (!keyPressed(rt_)) return false;
    if (readKey(rt_) != Key::Esc) return false;
    countOverdrawn_ = true;
    const KeyCode answer = ask(rt_, questionRow, "Stop processing " + fileBaseName(files_.report) + " (Y/N) ? ", yesNo,
                               5, 'N');
    if (isYes(answer)) return true;
    showStatus(rt_, processingStatus);
    return false;
}

// What the values of each field turned out to be; the order of dates that
// no value decides is asked.
void Extraction::settleForms() {
    for (std::size_t k = 0; k < layout_.fields.size(); ++k) {
        DescriptionRecord& f = layout_.fields[k];
        FieldForm form = finders_[k].result(f.integerWidth, f.decimals);
        if (f.kind == 'C') {
            const bool noted = form.code || f.setType == 'C';
            f.form = FieldForm{};
            if (noted) f.form.kind = FieldForm::text;
            f.form.code = form.code;
            continue;
        }
        f.form = form;
        if (form.kind == FieldForm::number) {
            f.integerWidth = static_cast<std::uint8_t>(std::min({form.integerWidth, f.length(), 255}));
            f.decimals = static_cast<std::uint8_t>(std::min({form.decimals, f.length(), 255}));
        } else if (form.kind == FieldForm::date || form.kind == FieldForm::text) {
            f.kind = 'C';
            f.decimals = f.integerWidth = 0;
        }
        if (form.kind == FieldForm::date && form.dateForm == slashedDate && form.dateOrders == 3) {
            ShortString name = f.name;
            trim(name);
            const KeyCode answer = ask(rt_, questionRow, "Dates in " + name + ": day or month first (D/M) ? ",
                                       charSetOf("\x1b"
                                                 "DMdm"),
                                       2, 'D');
            f.form.dateOrders = answer == 'M' || answer == 'm' ? 2 : 1;
        }
    }
}

// The record file's header and the information file are written first;
// then both take their names, the record file first.
void Extraction::finishFiles() {
    ReplacementFile information(rt_, informationFileName(files_.description));
    if (!information.file()) refuse("Disk write error");
    for (auto& f : layout_.fields) trim(f.name);
    FieldList descriptors;
    for (const auto& f : layout_.fields) {
        FieldDescriptor d;
        d.name = f.name;
        d.type = f.kind;
        d.length = static_cast<std::int16_t>(f.length());
        d.decimals = f.decimals;
        d.integerWidth = f.integerWidth;
        if (f.form.kind == FieldForm::number) {
            d.form = 'N';
            d.formDetail = f.form.convention.decimal;
            d.formGroup = f.form.convention.group;
        } else if (f.form.kind == FieldForm::date) {
            d.form = 'D';
            d.formDetail = (f.form.dateOrders & 1) != 0 ? 'D' : 'M';
        }
        descriptors.push_back(d);
    }
    if (unicodeRecords_)
        writeUnicodeRecords(descriptors);
    else
        finishRecordFile(rt_.bufferedOutput, descriptors, recordCount_);
    const ShortString text = informationText(layout_, files_.target, recordCount_);
    if (!information.file()->write(text.data(), static_cast<long>(text.size()))) refuse("Disk write error");
    ReplacementFile records(rt_, PendingFile{rt_.bufferedOutput.finishOutput(), files_.target});
    if (!information.close()) refuse("Disk write error");
    if (!putInPlaceTogether(rt_, {records.release(), information.release()})) refuse("Disk write error");
}

// Each field as wide as its longest text in bytes; the descriptors then
// give bytes as lengths and the fields' columns beside them.
void Extraction::writeUnicodeRecords(FieldList& descriptors) {
    std::vector<std::int32_t> widths;
    std::int64_t recordLength = 0;
    for (std::size_t k = 0; k < descriptors.size(); ++k) {
        FieldDescriptor& d = descriptors[k];
        const std::int32_t width = std::max<std::int32_t>(unicodeRecords_->longest(k), d.length);
        recordLength += width;
        if (recordLength > longestRecord) refuse("Records longer than 32767 bytes cannot be written");
        widths.push_back(width);
        d.columns = d.length;
        d.length = static_cast<std::int16_t>(width);
    }
    if (!unicodeRecords_->writeTo(rt_.bufferedOutput, widths)) refuse("Disk write error");
    finishRecordFile(rt_.bufferedOutput, descriptors, recordCount_, RecordFileKind::unicode);
}

// The record file from its reserved header on, record by record, until the
// report ends; true when the user asked to stop (or a record file could
// hold no more and there is someone to ask what to keep).
bool Extraction::cutRecords() {
    beginRecordFile(rt_.bufferedOutput, static_cast<int>(layout_.fields.size()));

    const std::int32_t height = layout_.header.height();
    const auto& chosen = selection_.entries();
    std::size_t chosenIndex = 0;
    std::int32_t recordLine = 1;
    while (!kept(recordLine)) ++recordLine;
    if (finder_) {
        if (!finder_->next(recordLines_)) {
            const ShortString report = fileBaseName(files_.report);
            refuse(patterns_->findsRecords ? "No line of " + report + " looks like a record's first line"
                                           : "No record in " + report);
        }
        recordLine = recordLines_[0];
    }

    showStatus(rt_, processingStatus);
    writeAt(rt_, counterLabelColumn, counterRow, counterLabel, Palette::Label, Origin::Screen);

    for (;;) {
        std::int32_t recordColumn = layout_.header.firstColumn;
        if (selects_) {
            recordLine = chosen[chosenIndex].first;
            recordColumn = chosen[chosenIndex].second;
        }
        cutRecord(recordLine, recordColumn);

        bool endReached;
        if (finder_) {
            endReached = !finder_->next(recordLines_);
            recordLine = recordLines_[0];
        } else if (selects_) {
            endReached = chosenIndex + 1 >= chosen.size();
            if (!endReached) ++chosenIndex;
        } else {
            recordLine = keptLineOfRecord(static_cast<std::size_t>(height));
            endReached = reader_.endedBefore(recordLine);
        }
        const bool stop = askToStop();
        if (endReached || stop) return stop;
        if (recordCount_ >= mostRecords) {
            pressAnyKey(rt_, "A record file holds at most 32767 records", ",");
            // Nobody to ask in a batch run: the records cut are kept, and the
            // run says the report held more.
            if (rt_.batchMode) {
                noteFailure(rt_, "The report holds more than 32767 records; the first 32767 were kept");
                return false;
            }
            return true;
        }
    }
}

bool Extraction::run() {
    addHeadingFields();
    checkLayout();
    drift_.prepare(layout_.fields, recordFields_);
    const int thisYear = rt_.platform.clock.now().year;
    finders_.assign(layout_.fields.size(), FieldFormFinder{});
    for (std::size_t k = 0; k < layout_.fields.size(); ++k) {
        DescriptionRecord& f = layout_.fields[k];
        f.kind = f.setType == 'C' ? 'C' : 'N';
        f.decimals = 0;
        f.integerWidth = 0;
        f.form = FieldForm{};
        finders_[k].start(f, thisYear);
    }
    if (reader_.unicode()) unicodeRecords_.emplace(rt_.platform.files, layout_.fields.size());
    resetReport();
    settleSelection();
    const bool stop = cutRecords();
    settleForms();
    tellDrift();
    showBanner(rt_);

    if ((layout_.mode == PreparationMode::selectAndSave || layout_.mode == PreparationMode::removeAndSave) &&
        kind_ != PreparationKind::processExisting && !saveSelection(rt_, files_.selection, selection_))
        endProgram();
    selection_.release();

    if (stop) {
        const KeyCode answer = ask(rt_, questionRow, "Save records already processed (Y/N) ? ", yesNo, 2, 'N');
        noteFailure(rt_, "Stopped after " + intText(recordCount_) + " records");
        if (!isYes(answer)) {
            rt_.bufferedOutput.discardOutput();
            return false;
        }
    }
    finishFiles();
    layout_.fields.resize(recordFields_);
    layout_.recount();
    return true;
}

// The heading fields are cut as the last fields of every record, from the
// heading line kept for each.
void Extraction::addHeadingFields() {
    recordFields_ = layout_.fields.size();
    if (!patterns_) return;
    finder_.emplace(reader_, *patterns_, layout_.header.height());
    for (const HeadingField& h : patterns_->headings) {
        DescriptionRecord f;
        f.name = h.name;
        f.firstColumn = h.firstColumn;
        f.lastColumn = h.lastColumn;
        layout_.fields.push_back(f);
    }
}

// Fields whose text runs past their edges: on the screen, or (layouts with
// patterns) in the batch log and on one line of standard error. A batch run of a layout with patterns
// in which most records drift no longer fits the report: it keeps the old
// record file.
void Extraction::tellDrift() {
    // Batch runs of the modes by position say what they always said.
    if (!tellsDrift_ || !drift_.any()) return;
    const ShortString heading = "Text runs past the edge of fields:";
    ShortString errorLine = "qvcarve: text runs past the edge of";
    int row = 4;
    if (!rt_.batchMode) fillArea(rt_, ' ', Palette::Label, 2, row, 79, row + 1, Origin::Screen);
    if (!rt_.batchMode) writeAt(rt_, 3, row, heading, Palette::Label, Origin::Screen);
    logLine(rt_, heading);
    bool first = true;
    for (const DriftCount::Field& f : drift_.fields()) {
        if (f.records == 0) continue;
        const ShortString text = driftText(f);
        logLine(rt_, "  " + text);
        if (!rt_.batchMode && ++row <= 21) {
            fillArea(rt_, ' ', Palette::Label, 2, row, 79, row, Origin::Screen);
            writeAt(rt_, 5, row, cutTo(text, 74), Palette::Label, Origin::Screen);
        }
        errorLine += (first ? " " : "; ") + text;
        first = false;
    }
    if (rt_.batchMode) rt_.platform.console.writeErrorLine(cutTo(errorLine, 1000));
    countOverdrawn_ = true;
    if (rt_.batchMode && patterns_ && drift_.recordsDrifting() * 2 > recordCount_) {
        noteFailure(rt_, "The layout no longer fits " + fileBaseName(files_.report) + ": " +
                             intText(drift_.recordsDrifting()) + " of " + intText(recordCount_) +
                             " records run past a field's edge");
        rt_.bufferedOutput.discardOutput();
        endProgram();
    }
}
}  // namespace

ShortString informationFileName(const ShortString& description) { return replaceExtension(description, "DEF"); }

namespace {
bool runWhole(Extraction& extraction, std::int32_t* recordsWritten) {
    const bool kept = extraction.run();
    if (kept && recordsWritten) *recordsWritten = extraction.recordCount();
    return kept;
}
}  // namespace

bool runPreparation(Runtime& rt, ReportWindow& window, RecordLayout& layout, SelectionList& selection,
                    PreparationKind kind, const PreparationFiles& files, std::int32_t* recordsWritten,
                    const LayoutPatterns* patterns) {
    Extraction extraction(
        rt, window.reader(), &window, [&window] { window.endProgram(); }, layout, selection, kind, files, patterns);
    return runWhole(extraction, recordsWritten);
}

bool runPreparation(Runtime& rt, ReportReader& reader, RecordLayout& layout, SelectionList& selection,
                    const PreparationFiles& files, const EndPreparation& end, std::int32_t* recordsWritten,
                    const LayoutPatterns* patterns) {
    Extraction extraction(rt, reader, nullptr, end, layout, selection, PreparationKind::processExisting, files,
                          patterns);
    return runWhole(extraction, recordsWritten);
}
