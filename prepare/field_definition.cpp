/*
 * Leads the user through laying out one record of a report: first the record's rectangle, then the
 * named rectangles of the fields inside it. The record step has to come first, because the field
 * step takes its bounds and the origin of its coordinates from the header filled in there. Both
 * hand a MarkArea to the report window and read the marked corners back from it. The field step
 * alternates between the name prompt, which can open the table of fields or the type questions,
 * and the marking.
 */
#include "prepare/field_definition.h"

#include <algorithm>

#include "common/help_lookup.h"
#include "common/keyboard_clock.h"
#include "common/line_editor.h"
#include "common/prompts.h"
#include "common/runtime.h"
#include "common/screen.h"
#include "prepare/description_file.h"
#include "prepare/report_window.h"

namespace {

constexpr int promptRow = 4;
constexpr int nameColumn = 32;
// The largest value of a signed 16-bit integer: the header keeps its corners in that size, so this
// bound keeps the casts from wrapping.
constexpr std::int32_t farthest = 32767;

constexpr int recordHelp = 20;
constexpr int fieldHelp = 30;

CharSet fieldNameChars() { return charRange('0', '9') | charRange('A', 'Z') | charRange('a', 'z') | charSetOf("_"); }

ShortString trimmed(ShortString s) {
    trim(s);
    return s;
}

int indexOfField(const RecordLayout& layout, const ShortString& name) {
    const ShortString wanted = trimmed(name);
    for (std::size_t i = 0; i < layout.fields.size(); ++i)
        if (trimmed(layout.fields[i].name) == wanted) return static_cast<int>(i);
    return -1;
}

void paintField(Runtime& rt, ReportWindow& window, const RecordLayout& layout, int index) {
    const DescriptionRecord& h = layout.header;
    const DescriptionRecord& f = layout.fields[static_cast<std::size_t>(index)];
    // Fields are kept relative to the record's corner: with the record at column 3, a field from 2
    // to 6 covers columns 5 to 9. The index counts from 0, the colour number from 1.
    window.paintRectangle(fieldMarkAttribute(rt, index + 1), h.firstColumn + f.firstColumn, h.firstLine + f.firstLine,
                          h.firstColumn + f.lastColumn, h.firstLine + f.lastLine);
}

// The type the user sets with F2 at the name: found from the values, text,
// number with its decimal separator, or date with its order. Esc keeps
// what was set before.
struct SetType {
    bool chosen = false;
    char type = 0;
    char detail = 0;
};

// A question of two answers, the first the default (Esc takes it too);
// true for the second.
bool secondAnswer(Runtime& rt, const ShortString& question, char first, char second) {
    const std::string answers{'\x1b', first, second, static_cast<char>(first | 0x20), static_cast<char>(second | 0x20)};
    // Clearing bit 0x20 turns a small letter into its capital; Esc (0x1B) does not have that bit,
    // stays as it is and so counts as the first answer.
    return (ask(rt, 22, question, charSetOf(answers), 2, first) & ~0x20) == second;
}

SetType askFieldType(Runtime& rt) {
    SetType t;
    // The key string is in two pieces because the hex escape would otherwise take the A after it
    // as a further digit.
    const KeyCode kind = ask(rt, 22, "Type: A found, T text, N number, D date ? ",
                             charSetOf("\x1b"
                                       "ATNDatnd"),
                             2, 'A');
    const char k = static_cast<char>(kind & ~0x20);
    if (kind == Key::Esc) return t;
    // A counts as a choice too: type and detail stay 0, which wipes a type set earlier, whereas
    // Esc leaves chosen false.
    t.chosen = true;
    if (k == 'T') t.type = 'C';
    if (k == 'N') {
        t.type = 'N';
        t.detail = secondAnswer(rt, "Decimal separator: point or comma (P/C) ? ", 'P', 'C') ? ',' : '.';
    }
    if (k == 'D') {
        t.type = 'D';
        t.detail = secondAnswer(rt, "Dates: day or month first (D/M) ? ", 'D', 'M') ? 'M' : 'D';
    }
    return t;
}

// Asks for the next field's name; false on Esc. F2 sets its type.
bool askFieldName(Runtime& rt, const RecordLayout& layout, ShortString& name, SetType& type) {
    const CharSet allowed = fieldNameChars();
    const CharSet exitChars = charSetOf("\r\x1b");
    CharSet exitScans;
    exitScans.set(static_cast<std::size_t>(-Key::F1));
    exitScans.set(static_cast<std::size_t>(-Key::F2));
    // F1 and F2 come back to the prompt with the same name variable, so the text is not reset to
    // the suggestion; only Esc or a name that is not empty leaves the loop.
    for (;;) {
        writeAt(rt, 3, promptRow, "Name of field to be defined:           ", Palette::Label, Origin::Screen);
        KeyCode key = editField(rt, nameColumn, promptRow, allowed, fieldNameMax, fieldNameMax, exitChars, exitScans,
                                name, Palette::FieldEdit, Palette::Value, Origin::Screen);
        if (key == Key::Esc) return false;
        if (key == Key::F1) {
            showFieldsTable(rt, layout);
            continue;
        }
        if (key == Key::F2) {
            if (const SetType t = askFieldType(rt); t.chosen) type = t;
            continue;
        }
        trim(name);
        if (!name.empty()) return true;
        // A field without a name could not be told apart in the record file.
        beep(rt);
    }
}

}  // namespace

std::uint8_t recordMarkAttribute(Runtime& rt) { return rt.display.isColour ? 0x79 : 0x70; }

std::uint8_t fieldMarkAttribute(Runtime& rt, int fieldNumber) {
    if (!rt.display.isColour) return 0x79;
    // The remainder gives backgrounds 1 to 6, leaving out 0 for unmarked text and 7 for the
    // record; 15 is the bright white foreground. Field 1 gets 2 * 16 + 15 = 0x2F, field 6 gets
    // 0x1F, and field 7 starts again at 0x2F.
    return static_cast<std::uint8_t>((fieldNumber % 6 + 1) * 16 + 15);
}

void paintLayout(Runtime& rt, ReportWindow& window, const RecordLayout& layout, int skip) {
    const DescriptionRecord& h = layout.header;
    // The record goes first, since its rectangle covers the fields' cells and would paint over
    // their marks.
    window.paintRectangle(recordMarkAttribute(rt), h.firstColumn, h.firstLine, h.lastColumn, h.lastLine);
    for (int i = 0; i < static_cast<int>(layout.fields.size()); ++i)
        if (i != skip) paintField(rt, window, layout, i);
}

bool defineRecord(Runtime& rt, ReportWindow& window, RecordLayout& layout, const ShortString& reportName) {
    // The old header and fields are gone from here on, even if the user then abandons the
    // preparation.
    layout.header = newDescriptionHeader(layout.mode);
    layout.fields.clear();
    layout.recount();

    MarkArea area;
    area.mode = MarkMode::record;
    area.markAttribute = recordMarkAttribute(rt);
    area.restoreAttribute = unmarkedAttribute;
    area.boundLastLine = farthest;
    area.boundLastColumn = farthest;
    area.exitKeys = charSetOf("\r\x1b");
    area.firstInstruction = "Move cursor to beginning of record, then press [INS]";
    area.secondInstruction = "Move cursor to end of record, then press [ENTER]";
    area.helpContext = recordHelp;
    // Enter is the way on. After another exit key the question decides, and every answer but Y
    // goes back to marking with the same area.
    for (;;) {
        if (window.markArea(area) == Key::Enter) break;
        KeyCode answer = ask(rt, 22, " Abandon preparation of " + reportName + " (Y/N) ? ", charSetOf("\x1bNYny"), 2,
                             'N');
        if (answer == 'Y' || answer == 'y') return false;
    }
    layout.header.firstLine = static_cast<std::int16_t>(area.firstLine);
    layout.header.firstColumn = static_cast<std::int16_t>(area.firstColumn);
    layout.header.lastLine = static_cast<std::int16_t>(area.lastLine);
    layout.header.lastColumn = static_cast<std::int16_t>(area.lastColumn);
    return true;
}

void defineFields(Runtime& rt, ReportWindow& window, RecordLayout& layout) {
    int beingDefined = -1;
    layout.fields.clear();
    layout.recount();
    const DescriptionRecord& h = layout.header;

    MarkArea area;
    area.mode = MarkMode::field;
    area.restoreAttribute = recordMarkAttribute(rt);
    area.boundFirstLine = h.firstLine;
    area.boundFirstColumn = h.firstColumn;
    area.boundLastLine = h.lastLine;
    area.boundLastColumn = h.lastColumn;
    area.exitKeys = charSetOf("\r\x1b");
    area.extendedExitKeys.set(static_cast<std::size_t>(-Key::CtrlEnd));
    area.firstInstruction = "Move cursor to beginning of field, then press [INS]";
    area.secondInstruction = "Move cursor to end of field, then press [ENTER]";
    area.helpContext = fieldHelp;
    // Captured by reference, so a repaint during marking uses the current list and leaves out the
    // field whose marks are just being set.
    area.paintMarks = [&] { paintLayout(rt, window, layout, beingDefined); };

    int fieldNumber = 0;
    for (;;) {
        // At the prompt this is one more than the number of fields, which gives the suggested
        // name; a redefinition and a dropped field each take a step back below to keep it so.
        ++fieldNumber;
        showStatus(rt, "Press [ESC] after the last field");
        ShortString name = "F" + intText(fieldNumber);
        SetType type;
        if (!askFieldName(rt, layout, name, type)) break;
        padRight(name, fieldNameMax);

        // Kept as an index, not a reference, because adding a field can move the list's elements.
        beingDefined = indexOfField(layout, name);
        if (beingDefined >= 0) {
            --fieldNumber;
            // Its old marks go before it is marked again.
            const DescriptionRecord& old = layout.fields[static_cast<std::size_t>(beingDefined)];
            window.paintRectangle(area.restoreAttribute, h.firstColumn + old.firstColumn, h.firstLine + old.firstLine,
                                  h.firstColumn + old.lastColumn, h.firstLine + old.lastLine);
        } else {
            DescriptionRecord field;
            field.name = name;
            field.kind = 'N';
            layout.fields.push_back(field);
            beingDefined = static_cast<int>(layout.fields.size()) - 1;
        }
        // A field named again without F2 keeps the type it had.
        if (type.chosen) {
            layout.fields[static_cast<std::size_t>(beingDefined)].setType = type.type;
            layout.fields[static_cast<std::size_t>(beingDefined)].setDetail = type.detail;
        }

        fillArea(rt, ' ', Palette::WorkArea, 3, promptRow, 79, promptRow, Origin::Screen);
        writeAt(rt, 3, promptRow, "Defining field: ", Palette::Label, Origin::Screen);
        writeAt(rt, 19, promptRow, name, Palette::Value, Origin::Screen);

        area.markAttribute = fieldMarkAttribute(rt, beingDefined + 1);
        // The -1 values show afterwards whether both ends were marked, since report lines and
        // columns count from 1.
        area.firstLine = area.firstColumn = area.lastLine = area.lastColumn = -1;
        const KeyCode key = window.markArea(area);

        DescriptionRecord& field = layout.fields[static_cast<std::size_t>(beingDefined)];
        const bool marked = area.firstLine > 0 && area.firstColumn > 0 && area.lastLine > 0 && area.lastColumn > 0;
        // Enter without a full mark is handled like a cancel: the field leaves the list, even an
        // older one that was only being redefined.
        if (key == Key::Enter && marked) {
            // Columns 3 to 7 in a record that starts at column 1 become 2 to 6.
            field.firstLine = static_cast<std::int16_t>(area.firstLine - h.firstLine);
            field.lastLine = static_cast<std::int16_t>(area.lastLine - h.firstLine);
            field.firstColumn = static_cast<std::int16_t>(area.firstColumn - h.firstColumn);
            field.lastColumn = static_cast<std::int16_t>(area.lastColumn - h.firstColumn);
            beingDefined = -1;
        } else {
            layout.fields.erase(layout.fields.begin() + beingDefined);
            beingDefined = -1;
            if (key != Key::Esc) --fieldNumber;
            // Whatever was painted of the dropped field goes.
            window.redrawText();
            paintLayout(rt, window, layout, -1);
        }
        if (key == Key::Esc) break;
    }
    // The counts are brought up to date only here; inside the loop they are still those of the
    // empty list.
    layout.recount();
}

void showFieldsTable(Runtime& rt, const RecordLayout& layout) {
    // Wide enough for the heading, tall enough for nine fields a page.
    Window* w = makeWindow(rt, 18, 6, 49, 19, Origin::Screen);
    drawWindowFrame(rt, w, 1, Palette::HelpFrame);
    writeWindowTitle(rt, w, helpFileName(rt) + " Help", Palette::WindowTitle);
    activateWindow(rt, w);
    clearOutputArea(rt);
    const int shape = rt.display.cursorShape;
    setCursorShape(rt, 0);

    writeAt(rt, 1, 1, "\xCD\xCD\xCD Fields already defined \xCD\xCD\xCD", Palette::KeepAttributes, Origin::Window);
    writeAt(rt, 1, 2, "  #    Name         Length", Palette::KeepAttributes, Origin::Window);
    bool stopped = false;
    int row = 3;
    for (std::size_t i = 0; i < layout.fields.size() && !stopped; ++i) {
        // The first page has rows 3 to 11 for nine fields below the heading; later pages start at
        // row 1 and hold eleven. Asking before a field is written, not after, avoids an extra
        // pause when the last one just fills a page.
        if (row > 11) {
            writeAt(rt, 1, 12, "Any key to continue ...", Palette::KeepAttributes, Origin::Window);
            if (readKey(rt) == Key::Esc) {
                stopped = true;
                break;
            }
            clearOutputArea(rt);
            row = 1;
        }
        const DescriptionRecord& f = layout.fields[i];
        ShortString name = f.name;
        padRight(name, fieldNameMax);
        writeAt(rt, 1, row,
                intTextPadded(static_cast<long>(i + 1), 3, ' ') + "    " + name + intTextPadded(f.length(), 7, ' '),
                Palette::KeepAttributes, Origin::Window);
        ++row;
    }
    if (!stopped) {
        writeAt(rt, 1, 12, "Any key to continue ...", Palette::KeepAttributes, Origin::Window);
        readKey(rt);
    }
    setCursorShape(rt, shape);
    closeWindow(rt, w);
}
