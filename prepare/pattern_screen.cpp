/*
 * Lets the user edit the looks by which records, removed lines and heading lines are found, and
 * shows their effect on the report at once. definePatterns hands PatternScreen a copy of the
 * patterns; run then loops over showing the count and the signs, waiting in the window's markArea
 * for a key, changing the patterns and painting the lines that match. The window and the record
 * finder use the same reader, so the functions that search the report put it back at its top line.
 * The copy replaces the caller's patterns only when run ends with Enter.
 */
#include "prepare/pattern_screen.h"

#include <algorithm>
#include <vector>

#include "common/help_viewer.h"
#include "common/line_editor.h"
#include "common/prompts.h"
#include "common/runtime.h"
#include "common/screen.h"
#include "prepare/description_file.h"
#include "prepare/field_definition.h"
#include "prepare/layout_file.h"
#include "prepare/record_finder.h"
#include "prepare/report_window.h"

namespace {

constexpr int infoRow = 4;
constexpr int signRow = 5;
constexpr int patternHelp = 80;
constexpr int removalHelp = 82;
constexpr int headingHelp = 83;  // 84 once the first corner is set
constexpr int headingNameHelp = 85;
constexpr std::uint8_t startAttribute = 0x79;
constexpr std::uint8_t headingAttribute = 0x2F;
constexpr std::int32_t widestHeading = 254;

std::uint8_t removedAttribute(Runtime& rt) { return rt.display.isColour ? 0x49 : 0x70; }

void clearRows(Runtime& rt) { fillArea(rt, ' ', Palette::WorkArea, 2, infoRow, 79, signRow, Origin::Screen); }

const char* endText(RecordEnd e) {
    switch (e) {
    case RecordEnd::height: return "at their height";
    case RecordEnd::nextMatch: return "at the next record";
    default: return "at a line of the end look";
    }
}

// Records found in the whole report; the window shows the same lines after.
std::int32_t countRecords(ReportWindow& window, const RecordLayout& layout, const LayoutPatterns& p) {
    ReportReader& reader = window.reader();
    // The finder moves the shared reader, so its top line is noted here and fetched again
    // afterwards.
    const std::int32_t top = reader.top();
    RecordFinder finder(reader, p, layout.header.height());
    std::vector<std::int32_t> lines;
    // The count stops at 99999, so a report with more records shows that number.
    std::int32_t n = 0;
    while (finder.next(lines) && n < 99999) ++n;
    reader.lineAt(top);
    return n;
}

// The first record after the cursor's line; 0 when none.
std::int32_t nextRecordLine(ReportWindow& window, const RecordLayout& layout, const LayoutPatterns& p) {
    ReportReader& reader = window.reader();
    const std::int32_t top = reader.top();
    RecordFinder finder(reader, p, layout.header.height());
    std::vector<std::int32_t> lines;
    std::int32_t found = 0;
    while (finder.next(lines))
        if (lines[0] > window.cursorLine()) {
            found = lines[0];
            break;
        }
    reader.lineAt(top);
    return found;
}

class PatternScreen {
public:
    PatternScreen(Runtime& rt, ReportWindow& window, const RecordLayout& layout, LayoutPatterns& p)
        : rt_(rt), window_(window), layout_(layout), p_(p) {}

    bool run() {
        // Patterns that already find records are edited as they stand; only fresh ones get a look
        // proposed.
        if (!p_.findsRecords) proposeFrom(window_.reader().lineAt(layout_.header.firstLine));
        p_.findsRecords = true;
        MarkArea a;
        a.mode = MarkMode::selectRecord;
        a.restoreAttribute = startAttribute;
        a.boundLastColumn = widestHeading;
        // Printable characters end markArea, so that typing reaches the loop below as parts of the
        // pattern.
        a.exitKeys = charRange(' ', '~') | charSetOf("\r\x1b");
        // Special keys have negative codes, so the set is indexed by the negated code, and the key
        // > 0 test below tells characters from them.
        for (KeyCode k : {Key::F3, Key::F4, Key::F5, Key::F6, Key::Del, Key::Ins})
            a.extendedExitKeys.set(static_cast<std::size_t>(-k));
        a.firstInstruction = "Signs _#@! or text  [F3] Next [F4] End [F5] Remove [F6] Heading";
        a.helpContext = patternHelp;
        a.paintMarks = [this] { paintLooks(); };
        for (;;) {
            showPattern();
            const KeyCode key = window_.markArea(a);
            const std::int32_t column = window_.cursorColumn();
            // Kept as a copy, as the actions below make the reader fetch other lines.
            const ShortString line = window_.reader().lineAt(window_.cursorLine());
            if (key == Key::Esc) return false;
            if (key == Key::Enter) return true;
            if (key == Key::F3) {
                const std::int32_t next = nextRecordLine(window_, layout_, p_);
                if (next == 0) pressAnyKey(rt_, "No record below the cursor", ",");
                window_.redrawText();
                if (next > 0) window_.moveCursorBy(next - window_.cursorLine(), 0);
            } else if (key == Key::F4) {
                // An end that is neither of the two, such as a line of the end look, turns into
                // height first.
                p_.end = p_.end == RecordEnd::height ? RecordEnd::nextMatch : RecordEnd::height;
            } else if (key == Key::F5) {
                addRemoval(line);
            } else if (key == Key::F6) {
                addHeading();
            } else if (key == Key::Ins) {
                proposeFrom(line);
            } else if (key == Key::Del) {
                // Del first drops the removal and heading looks that match the line; only when
                // there were none does it clear the sign at the cursor's column.
                if (!forgetLooksOf(line)) p_.recordStart.setSign(column, ' ');
            } else if (key > 0) {
                const char c = static_cast<char>(key);
                // A blank and the four signs are set as signs, other characters as exact text. The
                // cursor then steps right, so a word can be typed in one go.
                if (c == ' ' || c == '_' || c == '#' || c == '@' || c == '!')
                    p_.recordStart.setSign(column, c);
                else
                    p_.recordStart.setExact(column, c);
                window_.moveCursorBy(0, 1);
            }
            window_.redrawText();
            paintLooks();
        }
    }

private:
    void proposeFrom(const ShortString& line) {
        std::vector<LineSpan> spans;
        // Only fields on the record's first line help to propose its look. Their columns are
        // relative to the record, so the header's first column is added: 10 to 15 in a record
        // starting at 5 become 15 to 20.
        for (const DescriptionRecord& f : layout_.fields)
            if (f.firstLine == 0)
                spans.push_back(
                    {layout_.header.firstColumn + f.firstColumn, layout_.header.firstColumn + f.lastColumn});
        p_.recordStart = proposedRecordStart(line, spans);
    }

    void showPattern() {
        clearRows(rt_);
        // The count walks the whole report: only again when the looks changed.
        const ShortString looks = layoutText(layout_, p_);
        // The written layout is the key of the cached count, so scrolling or moving the cursor
        // does not bring a new one.
        if (looks != countedLooks_) {
            recordCount_ = countRecords(window_, layout_, p_);
            countedLooks_ = looks;
        }
        const std::int32_t n = recordCount_;
        writeAt(rt_, 3, infoRow,
                intText(n) + (n == 1 ? " record" : " records") + " found, they end " + endText(p_.end) + "; look:",
                Palette::Label, Origin::Screen);
        ShortString signs;
        // One character per visible column keeps this row lined up with the report text when the
        // window is scrolled sideways.
        for (std::int32_t c = window_.left(); c <= window_.right(); ++c) {
            const char s = p_.recordStart.signAt(c);
            signs += s == ' ' ? '\xFA' : s;
        }
        writeAt(rt_, ReportWindow::firstTextColumn, signRow, signs, Palette::Value, Origin::Screen);
    }

    // Records' first lines, removed lines and heading lines as shown.
    void paintLooks() {
        ReportReader& reader = window_.reader();
        for (std::int32_t line = window_.top(); line <= window_.bottom(); ++line) {
            const ShortString& text = reader.lineAt(line);
            // Zero means unpainted. A removal look wins over a heading look, and that over a
            // record start, so a line shows a single colour.
            std::uint8_t attribute = 0;
            for (const LinePattern& r : p_.removed)
                if (r.matches(text)) attribute = removedAttribute(rt_);
            for (const HeadingField& h : p_.headings)
                if (!attribute && h.line.matches(text)) attribute = headingAttribute;
            if (!attribute && p_.recordStart.matches(text)) attribute = startAttribute;
            if (attribute) window_.paintRectangle(attribute, window_.left(), line, window_.right(), line);
        }
    }

    bool forgetLooksOf(const ShortString& line) {
        // The total of both lists changes exactly when something matched.
        const std::size_t before = p_.removed.size() + p_.headings.size();
        std::erase_if(p_.removed, [&](const LinePattern& r) { return r.matches(line); });
        std::erase_if(p_.headings, [&](const HeadingField& h) { return h.line.matches(line); });
        return p_.removed.size() + p_.headings.size() != before;
    }

    // Edits a line pattern on the info row; false on Esc.
    bool editPattern(const ShortString& label, LinePattern& p, int help) {
        // The text lives outside the loop, so after help or a failed parse the user goes on with
        // what was typed.
        ShortString text = p.written();
        CharSet exitScans;
        exitScans.set(static_cast<std::size_t>(-Key::F1));
        for (;;) {
            clearRows(rt_);
            writeAt(rt_, 3, infoRow, label, Palette::Label, Origin::Screen);
            // The field starts right after the label. The 19 characters of "Remove lines that: "
            // put it at column 22 with a width of 57, while the text may be 120 long.
            const int col = 3 + static_cast<int>(label.size());
            const KeyCode key = editField(rt_, col, infoRow, charRange(' ', '~'), 79 - col, 120, charSetOf("\r\x1b"),
                                          exitScans, text, Palette::FieldEdit, Palette::Value, Origin::Screen);
            if (key == Key::F1) {
                showHelp(rt_, help);
                continue;
            }
            if (key == Key::Esc) return false;
            if (LinePattern::parse(text, p)) return true;
            pressAnyKey(rt_, "Write starts \"...\", contains \"...\" or all \"...\"", ",");
        }
    }

    // The proposal from the cursor's line joins the list only once the user confirms it.
    void addRemoval(const ShortString& line) {
        LinePattern p = proposedRemoval(line);
        if (editPattern("Remove lines that: ", p, removalHelp)) p_.removed.push_back(p);
    }

    void addHeading() {
        MarkArea a;
        a.mode = MarkMode::field;
        a.markAttribute = headingAttribute;
        a.restoreAttribute = unmarkedAttribute;
        a.boundLastColumn = widestHeading;
        a.exitKeys = charSetOf("\r\x1b");
        a.firstInstruction = "Move cursor to beginning of heading value, then press [INS]";
        a.secondInstruction = "Move cursor to end of heading value, then press [ENTER]";
        a.helpContext = headingHelp;
        // No corner is set yet; Enter without a first corner leaves firstColumn below 1 and no
        // heading is added.
        a.firstLine = a.firstColumn = a.lastLine = a.lastColumn = -1;
        clearRows(rt_);
        if (window_.markArea(a) != Key::Enter || a.firstColumn < 1) return;
        HeadingField h;
        // The mark is bounded at column 254, so the narrowing loses nothing.
        h.firstColumn = static_cast<std::int16_t>(a.firstColumn);
        h.lastColumn = static_cast<std::int16_t>(a.lastColumn);
        h.line = proposedHeading(window_.reader().lineAt(a.firstLine), {a.firstColumn, a.lastColumn});
        // Only a suggestion, which askName lets the user change; with two headings kept it is H3.
        h.name = "H" + intText(static_cast<long>(p_.headings.size()) + 1);
        if (!askName(h.name)) return;
        if (editPattern("Heading line: ", h.line, headingNameHelp)) p_.headings.push_back(h);
    }

    bool askName(ShortString& name) {
        CharSet exitScans;
        exitScans.set(static_cast<std::size_t>(-Key::F1));
        const CharSet allowed = charRange('0', '9') | charRange('A', 'Z') | charRange('a', 'z') | charSetOf("_");
        for (;;) {
            clearRows(rt_);
            writeAt(rt_, 3, infoRow, "Name of heading field:", Palette::Label, Origin::Screen);
            const KeyCode key = editField(rt_, 26, infoRow, allowed, fieldNameMax, fieldNameMax, charSetOf("\r\x1b"),
                                          exitScans, name, Palette::FieldEdit, Palette::Value, Origin::Screen);
            if (key == Key::F1) {
                showHelp(rt_, headingNameHelp);
                continue;
            }
            trim(name);
            if (key == Key::Esc) return false;
            if (!name.empty()) return true;
        }
    }

    Runtime& rt_;
    ReportWindow& window_;
    const RecordLayout& layout_;
    // Changed in place by the keys. definePatterns passes its working copy, so Esc needs no
    // undoing.
    LayoutPatterns& p_;
    // The layout text for which recordCount_ was counted.
    ShortString countedLooks_;
    std::int32_t recordCount_ = 0;
};

}  // namespace

bool definePatterns(Runtime& rt, ReportWindow& window, const RecordLayout& layout, LayoutPatterns& patterns) {
    LayoutPatterns edited = patterns;
    PatternScreen screen(rt, window, layout, edited);
    if (!screen.run()) return false;
    patterns = edited;
    return true;
}
