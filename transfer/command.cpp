/*
 * Carries out one transfer command: it opens the source named before the first slash, applies the
 * parameters behind it, and then moves values one by one into worksheet cells or adds them up into
 * a single cell. The parameters fill a CommandState that lasts for one execution and counters that
 * outlast it. The first execution saves the source and the parameters it took, and a repetition
 * replays these instead of splitting the text again. The source must be open before the parameters
 * are applied, because record and field spans are checked against its table.
 */
#include "transfer/command.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>

#include "common/batch_log.h"
#include "common/file_names.h"
#include "common/keyboard_clock.h"
#include "common/line_editor.h"
#include "common/prompts.h"
#include "common/report_values.h"
#include "common/runtime.h"
#include "common/screen.h"
#include "transfer/sources.h"
#include "transfer/worksheet.h"

namespace {

constexpr int commandRow = 10;
constexpr int commandTextColumn = 11;
constexpr int cellCountRow = 14;
constexpr int cellCountColumn = 40;
constexpr int valueCountRow = 16;
constexpr int valueCountColumn = 35;
constexpr int replacementRow = 16;
constexpr int hintRow = 22;
constexpr std::int16_t repeatAllExecutions = 8192;

const CharSet stopAnswers = charSetOf("\x1bNYny");
const CharSet replacementChars = charRange(' ', '}');

char upperFirst(const ShortString& s) {
    return s.empty() ? '\0' : static_cast<char>(std::toupper(static_cast<unsigned char>(s[0])));
}

// A parameter goes back into a command text with its "/" doubled again, so
// that splitting it once more gives the same parameter.
ShortString withSlashesDoubled(const ShortString& parameter) {
    ShortString s;
    for (char c : parameter) {
        s += c;
        if (c == '/') s += '/';
    }
    return s;
}

// Characters 2 to 21 of a parameter, as L and D read their number.
std::string_view numberPart(const ShortString& parameter) {
    if (parameter.size() < 2) return {};
    return std::string_view(parameter).substr(1, 20);
}

std::int16_t clampTo16(long long n) { return static_cast<std::int16_t>(std::clamp<long long>(n, -32768, 32767)); }

ShortString stopQuestion(Transfer& t) {
    return "Stop processing file " + fileBaseName(t.sheet.outputName) + " (Y/N) ? ";
}

// Replacement of "?": the parameter is offered for editing on row 16.
void offerReplacement(Transfer& t, ShortString& parameter) {
    Runtime& rt = t.rt;
    Window* w = makeWindow(rt, 1, replacementRow, areaWidth(rt), replacementRow, Origin::Window);
    const ShortString prompt = "Replacement of ? : ";
    writeAt(rt, 3, replacementRow, prompt, Palette::Label, Origin::Window);
    const int col = 3 + static_cast<int>(prompt.size());
    const int width = std::max(1, areaWidth(rt) - col + 1);
    editFieldByIndex(rt, col, replacementRow, replacementChars, width, 255, indexSetOf({0}), indexSetOf({1}), parameter,
                     Palette::FieldEdit, Palette::Value, Origin::Window);
    closeWindow(rt, w);
    setCursorShape(rt, 0);
}

void showCommand(Transfer& t, const ShortString& command) {
    Runtime& rt = t.rt;
    fillArea(rt, ' ', Palette::WorkArea, 1, commandRow, areaWidth(rt), commandRow + 2, Origin::Window);
    writeAt(rt, 2, commandRow, "Command: ", Palette::Label, Origin::Window);
    Window* w = makeWindow(rt, commandTextColumn, commandRow, areaWidth(rt), commandRow + 2, Origin::Window);
    discardWindowBackground(rt, w);
    activateWindow(rt, w);
    setColour(rt, Palette::WorkArea);
    clearOutputArea(rt);
    setColour(rt, Palette::Value);
    // The teletype output acts on some control characters; a command from
    // a file is shown, never obeyed.
    ShortString shown = command;
    for (char& c : shown)
        if (c == 7 || c == 8 || c == 10 || c == 13) c = ' ';
    screenWrite(rt, shown);
    closeWindow(rt, w);
    setCursorShape(rt, 0);
}

void showCellCount(Transfer& t) {
    writeAt(t.rt, cellCountColumn, cellCountRow, intText(t.counters.totalCellsTransferred), Palette::Label,
            Origin::Window);
}

void showValueCount(Transfer& t, const CommandState& s) {
    writeAt(t.rt, valueCountColumn, valueCountRow, intText(s.valuesAdded) + "     ", Palette::Value, Origin::Window);
}

// --- The command's source ------------------------------------------------

SourceTable& currentTable(Transfer& t) { return currentTable(t.sources); }
std::int16_t recordCountOf(Transfer& t) { return currentTable(t).recordCount; }
int fieldCountOf(Transfer& t) { return static_cast<int>(currentTable(t).fields.size()); }

// A bound of F: by name, or by number (set to the field's position).
bool lookUpField(Transfer& t, bool byName, const ShortString& name, std::int16_t& number) {
    return findField(t.sources, byName, name, number) != nullptr;
}

// Record n (from 1) of the current source becomes the current record.
void moveToRecord(Transfer& t, std::int32_t n) {
    SourceEntry& e = currentSource(t.sources);
    // Records lie end to end: with data from 200 and a length of 50, record 3 starts at 200 + 2 *
    // 50 = 300.
    e.recordPosition = e.table.dataStart + (n - 1) * static_cast<std::int32_t>(e.table.recordLength);
}

void moveToNextRecord(Transfer& t) {
    SourceEntry& e = currentSource(t.sources);
    e.recordPosition += e.table.recordLength;
}

// --- Parameters ----------------------------------------------------------

void applyRecords(Transfer& t, CommandState& s, const ShortString& parameter) {
    const Span span = parseSpan(parameter);
    const std::int16_t count = recordCountOf(t);
    // Bounds below 1 stand for an open end: "R*" takes all records, "R5:*" those from 5 on. The
    // last record is capped at the count, the first is not; a first record past the last leaves
    // the value loop nothing to fetch.
    s.firstRecord = span.from < 1 ? std::int16_t{1} : span.from;
    s.lastRecord = span.to < 1 ? count : span.to;
    s.lastRecord = std::min(s.lastRecord, count);
}

void applyFields(Transfer& t, CommandState& s, const ShortString& parameter) {
    Span span = parseSpan(parameter);
    const int count = fieldCountOf(t);
    // With 12 fields "F3:99" becomes 3 to 12. A bound given by name arrives as 0, is moved into
    // the range here and then gets its real position from lookUpField().
    if (span.from < 1) span.from = 1;
    if (span.to < 1 || span.to > count) span.to = static_cast<std::int16_t>(count);
    std::int16_t from = span.from;
    std::int16_t to = span.to;
    const bool found = lookUpField(t, span.fromIsName, span.fromName, from) &&
                       lookUpField(t, span.toIsName, span.toName, to) && from <= to;
    // A bad span alone does not clear s.ok: executeCommand() still accepts the command if a T
    // supplies a constant.
    s.fieldsValid = found;
    if (found) {
        s.firstField = from;
        s.lastField = to;
    } else {
        pressAnyKey(t.rt, "Incorrect field specification", ",");
    }
}

void applyConstant(CommandState& s, ShortString parameter) {
    // A quote after the T makes a label, anything else a number: T"abc" gives Cabc and "T 12"
    // gives N12. A lone T is padded first so that there is a second character to look at, and ends
    // as N with nothing behind it.
    if (parameter.size() < 2) parameter += ' ';
    char type = 'N';
    if (parameter[1] == '"') {
        parameter.erase(1, 1);
        type = 'C';
    }
    if (parameter.size() > 1 && parameter.back() == '"') parameter.pop_back();
    ShortString text = parameter.substr(1);
    trimRight(text);
    // A number stands after the T with or without a blank.
    if (type == 'N') trimLeft(text);
    s.constantMode = true;
    s.constantValue = type + text;
}

// Numbers of L, D and G that cannot be read leave their setting as it was, without a message. An
// unknown letter or a refused condition clears s.ok, which ends the taking of parameters.
void applyParameter(Transfer& t, CommandState& s, const ShortString& parameter) {
    TransferCounters& c = t.counters;
    std::int16_t n = 0;
    switch (upperFirst(parameter)) {
    case 'U': c.upperCaseCompare = true; break;
    case 'H': t.sheet.direction = 'H'; break;
    case 'V': t.sheet.direction = 'V'; break;
    case 'L':
        if (readParameterNumber(numberPart(parameter), n)) s.cellLimit = n;
        break;
    case 'S': {
        ShortString p = parameter;
        upperCase(p);
        if (p.compare(0, 3, "SOM") == 0 || p.compare(0, 3, "SUM") == 0) s.sumMode = true;
        s.sum = 0;
        break;
    }
    case 'R': applyRecords(t, s, parameter); break;
    case 'D':
        // D3 asks for 4 executions, one more than its number; clampTo16() keeps D32767 from
        // wrapping to a negative count. D alone asks for repeatAllExecutions.
        s.repeatMode = true;
        if (parameter.size() == 1)
            c.wantedExecutions = repeatAllExecutions;
        else if (readParameterNumber(numberPart(parameter), n))
            c.wantedExecutions = clampTo16(n + 1LL);
        break;
    case 'T': applyConstant(s, parameter); break;
    case 'F': applyFields(t, s, parameter); break;
    // G2 sets a step of 3, so two cells are passed over between values; G0 is the default step of
    // 1.
    case 'G':
        // A step below 1 would write several values into one cell, or
        // above the command; such a G is not taken.
        if (readParameterNumber(std::string_view(parameter).substr(1), n) && n >= 0) c.step = clampTo16(n + 1LL);
        break;
    case 'C': {
        ShortString condition = parameter.substr(1);
        // One character between the C and the condition is dropped unless the condition starts
        // there with its F: both "CF1" and "C F1" leave "F1".
        if (!condition.empty() && upperFirst(condition) != 'F') condition.erase(0, 1);
        if (!parseCondition(t, s, condition)) s.ok = false;
        break;
    }
    case '.': break;
    default:
        s.ok = false;
        pressAnyKey(t.rt, "Parameter " + parameter + " not recognized", ",");
        break;
    }
}

void saveParameter(TransferCounters& c, const ShortString& parameter) {
    // Saved in two forms: the text is what a repetition shows, the list is what it applies. Both
    // hold the answers given for "?", so these are not asked for again.
    c.savedCommand += "/" + withSlashesDoubled(parameter);
    c.savedParameters.push_back(parameter);
}

// Takes every parameter, conditions behind all others, and applies it.
void applyParameters(Transfer& t, CommandState& s) {
    TransferCounters& c = t.counters;
    std::vector<ShortString> conditions;
    while (!s.remaining.empty() && s.ok) {
        ShortString parameter = takeParameter(s.remaining);
        if (parameter.find('?') != ShortString::npos && !t.rt.batchMode && c.repetition == 0)
            offerReplacement(t, parameter);
        trim(parameter);
        if (parameter.empty()) continue;
        // Conditions wait until the others are applied, so parseCondition() runs with their
        // settings in place wherever the condition stood in the command. They are saved in that
        // order too, which is why applySavedParameters() can simply go from first to last.
        if (upperFirst(parameter) == 'C') {
            conditions.push_back(parameter);
            continue;
        }
        saveParameter(c, parameter);
        applyParameter(t, s, parameter);
    }
    for (std::size_t i = 0; i < conditions.size() && s.ok; ++i) {
        saveParameter(c, conditions[i]);
        applyParameter(t, s, conditions[i]);
    }
}

void applySavedParameters(Transfer& t, CommandState& s) {
    const std::vector<ShortString> parameters = t.counters.savedParameters;
    for (std::size_t i = 0; i < parameters.size() && s.ok; ++i) applyParameter(t, s, parameters[i]);
}

// --- Values --------------------------------------------------------------

bool fieldWithinSpan(const CommandState& s) { return s.currentField >= s.firstField && s.currentField <= s.lastField; }

// The constant without a valid field span is written once per record.
bool nextValue(Transfer& t, CommandState& s, ShortString& value) {
    // L limits the cells written. Adding up writes none until the total, so a limit of 1 or more
    // does not cut short the values added.
    auto more = [&] { return s.currentRecord <= s.lastRecord && s.cellsWritten < s.cellLimit; };
    bool go = more() && !s.sumFinished;
    while (go) {
        // Fields of a record are taken in turn, and a position outside the span moves on to the
        // next record. Without a valid span both bounds are 0: the constant is taken at field 0,
        // then field 1 is already outside.
        if (fieldWithinSpan(s) && recordMeetsConditions(t, s)) break;
        ++s.currentRecord;
        s.newRecord = true;
        s.currentField = s.firstField;
        moveToNextRecord(t);
        go = more();
    }
    if (go) {
        if (s.constantMode) {
            value = s.constantValue;
        } else {
            const FieldDescriptor& field = currentTable(t).fields[s.currentField - 1];
            ShortString text = readSourceField(t.sources, field, false);
            trim(text);
            if (field.type == 'N') {
                PlainNumber plain;
                if (field.form == 'N' &&
                    readReportNumber(text, NumberConvention{field.formDetail, field.formGroup}, plain))
                    text = plain.text;
                normaliseNumberText(text);
                value = "N" + text;
            } else {
                CalendarDate date;
                const DateOrder order = field.formDetail == 'M' ? DateOrder::monthFirst : DateOrder::dayFirst;
                if (field.form == 'D' && readReportDate(text, order, t.rt.platform.clock.now().year, date))
                    text = isoDateText(date);
                value = "C" + text;
            }
        }
        ++s.currentField;
    }
    // In sum mode the end of the values is reported once more as a value: sumFinished is set and
    // true returned, so that runValueLoop() can write the total. That loop then clears sumMode,
    // and the next call returns false.
    s.sumFinished = s.sumFinished || (!go && s.sumMode);
    return go || s.sumMode;
}

void writeValue(Transfer& t, CommandState& s, const ShortString& value) {
    TransferCounters& c = t.counters;
    ++c.totalCellsTransferred;
    ++s.cellsWritten;
    showCellCount(t);
    const ShortString text = value.substr(1);
    // Constants are the command's own text, fields of a UTF-8 source UTF-8 still.
    const bool utf8 = !s.constantMode && currentTable(t).text == SourceText::utf8;
    // The first character is the type that nextValue(), applyConstant() or sumValueText() put
    // there; the rest is the cell's content.
    if (value[0] == 'C')
        writeLabelCell(t, text, utf8);
    else
        writeValueCell(t, text, utf8);
    // Saturates: a cell offset past the worksheet only has to stay past it.
    t.sheet.cellOffset = clampTo16(static_cast<long long>(t.sheet.cellOffset) + c.step);
}

void runValueLoop(Transfer& t, CommandState& s) {
    // The loop counts on a freshly opened source standing at record 1 and moves only for a later
    // start.
    if (s.firstRecord > 1) moveToRecord(t, s.firstRecord);
    s.currentRecord = s.firstRecord;
    s.newRecord = true;
    s.currentField = s.firstField;
    ShortString value;
    while (s.ok && !t.sheet.sheetFull && !t.counters.stopRequested && nextValue(t, s, value)) {
        if (s.sumFinished) {
            s.sumMode = false;
            value = sumValueText(s.sum);
        }
        if (s.sumMode) {
            double number = 0;
            // The type letter is cut off and not looked at, so a label that reads as a number is
            // added as well.
            if (!readDecimalNumber(value.substr(1), number)) {
                pressAnyKey(t.rt, "Error: can only add numerical values", ",");
                s.sumMode = false;
                s.ok = false;
            } else {
                s.sum += number;
            }
            ++s.valuesAdded;
            showValueCount(t, s);
        } else {
            writeValue(t, s, value);
        }
        checkStopKey(t);
    }
}

void resetExecution(Transfer& t, CommandState& s) {
    TransferCounters& c = t.counters;
    // Goes before the parameters, which set these again in each execution. The total of cells, the
    // wanted executions and the saved command are left alone because they span the repetitions.
    c.upperCaseCompare = false;
    c.cellReferenceUsed = false;
    c.step = 1;
    t.sheet.cellOffset = 0;
    t.sheet.direction = 'V';
    s = CommandState{};
}

}  // namespace

// Takes blanks, one optional sign and then digits up to the end of the text; a trailing blank or
// no digit at all is refused. On refusal n keeps its old value.
bool readParameterNumber(std::string_view text, std::int16_t& n) {
    std::size_t i = 0;
    while (i < text.size() && text[i] == ' ') ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '-' || text[i] == '+')) negative = text[i++] == '-';
    if (i == text.size()) return false;
    long long value = 0;
    for (; i < text.size(); ++i) {
        if (text[i] < '0' || text[i] > '9') return false;
        // The cap keeps a long row of digits from overflowing and is still far outside 16 bits, so
        // "99999999" ends as 32767.
        value = std::min<long long>(value * 10 + (text[i] - '0'), 1'000'000);
    }
    n = clampTo16(negative ? -value : value);
    return true;
}

ShortString takeParameter(ShortString& remaining) {
    ShortString parameter;
    std::size_t p = remaining.find('/');
    if (p == ShortString::npos) {
        parameter = remaining;
        remaining.clear();
    } else {
        // A doubled slash is a literal one, so the cut has to come at a later single slash. In
        // T"a//b"/F1 the pair at offsets 3 and 4 is passed, the slash at 7 stands alone, and the
        // parameter is T"a//b" with F1 remaining. If no single slash follows, the rest is all one
        // parameter.
        if (p + 1 < remaining.size() && remaining[p + 1] == '/') {
            std::size_t q = p + 3;
            p = ShortString::npos;
            for (; q < remaining.size(); ++q) {
                if (remaining[q] != '/') continue;
                if (remaining[q - 1] != '/' && (q + 1 == remaining.size() || remaining[q + 1] != '/')) {
                    p = q;
                    break;
                }
            }
        }
        if (p == ShortString::npos) {
            parameter = remaining;
            remaining.clear();
        } else {
            parameter = remaining.substr(0, p);
            remaining.erase(0, p + 1);
            trim(remaining);
        }
    }
    // After an erase the index moves past the slash that slid into its place, so a pair leaves one
    // slash.
    for (std::size_t i = 0; i < parameter.size(); ++i)
        if (parameter[i] == '/') parameter.erase(i, 1);
    return parameter;
}

Span parseSpan(const ShortString& text) {
    ShortString s = text.empty() ? ShortString() : text.substr(1);
    upperCase(s);
    // Without a colon both bounds are the same text: "F5" means 5 to 5.
    ShortString from = s;
    ShortString to = s;
    if (const std::size_t colon = s.find(':'); colon != ShortString::npos) {
        from = s.substr(0, colon);
        to = s.substr(colon + 1, 29);
    }
    trim(from);
    trim(to);
    Span span;
    // A bound is "*", a number or a name. The first gives -9 and a name 0, both below 1, which
    // applyRecords() reads as an open end. An empty bound counts as a name of blanks, so "R:5"
    // starts at record 1.
    auto bound = [](const ShortString& b, std::int16_t& number, bool& isName, ShortString& name) {
        if (!b.empty() && b[0] == '*') {
            number = -9;
        } else if (readParameterNumber(b, number)) {
        } else {
            number = 0;
            isName = true;
            // Characters 2 to 29, the closing delimiter left out.
            name = b.size() > 1 ? b.substr(1, std::min<std::size_t>(b.size() - 2, 28)) : ShortString();
            trim(name);
            padRight(name, 10);
        }
    };
    bound(from, span.from, span.fromIsName, span.fromName);
    bound(to, span.to, span.toIsName, span.toName);
    return span;
}

ShortString sumValueText(double sum) {
    // An infinite or undefined sum becomes the text NA behind the type letter N.
    if (!std::isfinite(sum)) return "NNA";
    char buffer[64];
    // to_chars gives the shortest digits that read back as the same double, whatever the locale:
    // 1500 becomes 1.5e+03 and in the end N1.5E+03.
    const auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, sum, std::chars_format::scientific);
    ShortString text(buffer, ec == std::errc() ? end : buffer);
    for (char& ch : text)
        if (ch == 'e') ch = 'E';
    return "N" + text;
}

void showEscHint(Transfer& t) {
    fillArea(t.rt, ' ', Palette::Label, 2, hintRow, 79, hintRow, Origin::Screen);
    writeAt(t.rt, 3, hintRow, "Press [ESC] at any time to stop processing", Palette::Label, Origin::Screen);
}

bool askStop(Transfer& t, const ShortString& question) {
    Runtime& rt = t.rt;
    // checkStopKey() and executeCommand() test keyPressed() first, so that reading does not hold
    // up the transfer until a key comes. A key other than Esc is used up here without stopping
    // anything.
    if (readKey(rt) == Key::Esc) {
        beep(rt);
        const KeyCode answer = ask(rt, hintRow, question, stopAnswers, 4, 'N');
        if (answer == 'Y' || answer == 'y') {
            flushKeyboard(rt);
            return true;
        }
    }
    showEscHint(t);
    return false;
}

void checkStopKey(Transfer& t) {
    if (keyPressed(t.rt) && askStop(t, stopQuestion(t))) t.counters.stopRequested = true;
}

bool executeCommand(Transfer& t, const ShortString& commandText) {
    Runtime& rt = t.rt;
    TransferCounters& c = t.counters;
    ShortString command = c.repetition > 0 ? c.savedCommand : commandText;
    if (!command.empty() && command.back() == '\0') command.pop_back();
    if (rt.batchMode && c.repetition == 0 && rt.batchLog.isOpen()) rt.batchLog.writeLine("* Command: " + command);
    showCommand(t, command);

    CommandState s;
    resetExecution(t, s);
    // The four characters are as many as the "QVR:" that savedCommand starts with, so what remains
    // begins with the source name.
    command.erase(0, 4);

    bool sourceOpen = false;
    bool noParameters = false;
    const bool repeating = c.repetition > 0;
    const std::size_t slash = command.find('/');
    if (!repeating && slash == ShortString::npos) {
        pressAnyKey(rt, "Syntax error", ",");
        s.ok = false;
    } else {
        const ShortString source = repeating ? c.savedSource : command.substr(0, slash);
        if (!openSource(t.sources, source)) {
            useWorksheetInput(t.sources);
            pressAnyKey(rt, "Cannot read data in file", ",");
            waitHundredths(rt, 25);
            checkStopKey(t);
            return false;
        }
        sourceOpen = true;
        // The whole source is the default span; an R among the parameters replaces it, so this has
        // to come first.
        s.lastRecord = recordCountOf(t);
        if (repeating) {
            s.ok = !c.savedParameters.empty();
            applySavedParameters(t, s);
        } else {
            c.savedSource = currentSource(t.sources).file.name;
            c.savedCommand = "QVR:" + c.savedSource;
            c.savedParameters.clear();
            s.remaining = command.substr(slash + 1);
            noParameters = s.remaining.empty();
            s.ok = !noParameters;
            applyParameters(t, s);
        }
        s.ok = s.ok && (s.fieldsValid || s.constantMode);
        if (!s.fieldsValid) s.firstField = s.lastField = 0;
    }

    t.sheet.sheetFull = false;
    fillArea(rt, ' ', Palette::WorkArea, 10, 18, areaWidth(rt), 18, Origin::Window);
    s.ok = s.ok && !s.stopRepeating;

    if (c.totalCellsTransferred == 0)
        writeAt(rt, 11, cellCountRow, "Number of cells transferred:      ", Palette::Label, Origin::Window);
    if (s.sumMode && s.ok)
        writeAt(rt, 11, valueCountRow, "Number of values added:      ", Palette::Label, Origin::Window);
    // Each repetition starts one column further on, or one row further on when the direction is H.
    // This needs the direction and therefore waits until the parameters have been applied.
    if (c.repetition > 0) {
        if (t.sheet.direction == 'H')
            ++t.sheet.commandRow;
        else
            ++t.sheet.commandColumn;
    }
    if (s.ok) runValueLoop(t, s);

    if (sourceOpen) closeSource(t.sources);
    useWorksheetInput(t.sources);

    // A failed execution still counts as carried out when D repeats the command and a cell
    // reference was used, unless stopRepeating is set.
    bool succeeded = s.ok || (s.repeatMode && c.cellReferenceUsed && !s.stopRepeating);
    if (!succeeded) waitHundredths(rt, 25);
    if (keyPressed(rt) && askStop(t, stopQuestion(t))) {
        c.stopRequested = true;
        succeeded = false;
    }
    // The first reason that fits is kept, from the more specific ones to the general one. It is
    // filled in after a success too and then says nothing about the run.
    if (noParameters)
        c.whyNothingDone = "it has no parameters";
    else if (s.stopRepeating)
        c.whyNothingDone = "a cell its condition names is not in the worksheet";
    else if (!s.fieldsValid && !s.constantMode)
        c.whyNothingDone = "it names no field (F) and no text (T)";
    else if (c.stopRequested)
        c.whyNothingDone = "stopped";
    else
        c.whyNothingDone = "it could not be carried out";
    return succeeded;
}
