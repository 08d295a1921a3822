/*
 * Keeps what the user picks in a report, either records to select or blocks of lines to remove,
 * and stores it as pairs of 16-bit numbers. In a SelectionList a pair is line and column of a
 * record, or first and last line of a block. The selectRecords and removeLines loops let markArea
 * run until an exit key, change the list accordingly and repaint it. Each change to the list
 * invalidates the merged blocks, which lineRemoved rebuilds when next asked. Loading and saving
 * use the same four-byte layout.
 */
#include "prepare/selection.h"

#include <algorithm>

#include "common/file_replacement.h"
#include "common/prompts.h"
#include "common/runtime.h"
#include "common/screen.h"
#include "prepare/description_file.h"
#include "prepare/field_definition.h"
#include "prepare/report_window.h"

namespace {
constexpr std::uint8_t selectedRecordAttribute = 0x79;
constexpr int countRow = 22;
constexpr int recordSelectionHelp = 60;
constexpr int lineRemovalHelp = 70;
constexpr std::int32_t widestRemoval = 200;

std::uint8_t removedLineAttribute(Runtime& rt) { return rt.display.isColour ? 0x49 : 0x70; }

void clearWorkArea(Runtime& rt) { fillArea(rt, ' ', Palette::WorkArea, 2, 4, 79, 22, Origin::Screen); }

void showSelectedCount(Runtime& rt, std::size_t count) {
    const ShortString text = intText(static_cast<long>(count)) + " Selected records";
    // The row is cleared first because the text is centred and may get shorter: going from 10 to 9
    // records would otherwise leave a character of the old text.
    fillArea(rt, ' ', Palette::WorkArea, 2, countRow, 79, countRow, Origin::Screen);
    writeAt(rt, (TextScreen::columns - static_cast<int>(text.size())) / 2 + 1, countRow, text, Palette::Label,
            Origin::Screen);
}

void putWord(std::vector<std::uint8_t>& bytes, std::int16_t v) {
    // Goes through the unsigned type so that negative values split cleanly, low byte first: -2 is
    // written as FE FF, and wordAt turns these back into -2.
    const auto u = static_cast<std::uint16_t>(v);
    bytes.push_back(static_cast<std::uint8_t>(u & 0xFF));
    bytes.push_back(static_cast<std::uint8_t>(u >> 8));
}

std::int16_t wordAt(const std::uint8_t* p) {
    return static_cast<std::int16_t>(static_cast<std::uint16_t>(p[0] | (p[1] << 8)));
}

// The selection file stores 16-bit line numbers.
MarkArea selectionArea(MarkMode mode) {
    MarkArea a;
    a.mode = mode;
    a.boundFirstLine = 1;
    a.boundFirstColumn = 1;
    // Keeps accepted lines within 16 bits, so the callers can cast them to std::int16_t without
    // loss. The last column is left for the callers to set.
    a.boundLastLine = SelectionList::lastStorableLine;
    a.beyondLastLineMessage = "Lines beyond 32767 cannot be kept in a selection";
    return a;
}
}  // namespace

// Duplicates are kept in both modes. Sorted insertion relies on the list already being in order,
// so the two modes must not be mixed in one list. Adding {5, 2} to {3, 4}, {5, 1}, {5, 9} puts it
// before {5, 9}.
void SelectionList::add(bool sorted, std::int16_t first, std::int16_t second) {
    const SelectionEntry e{first, second};
    if (sorted) {
        // Before the first element whose first is greater, or equal with a
        // second not smaller.
        auto at = std::lower_bound(entries_.begin(), entries_.end(), e,
                                   [](const SelectionEntry& x, const SelectionEntry& y) {
                                       return x.first < y.first || (x.first == y.first && x.second < y.second);
                                   });
        entries_.insert(at, e);
    } else {
        entries_.push_back(e);
    }
    mergedValid_ = false;
}

// Erases at most one entry, the first that matches, so a duplicate stays. Without matchSecond a
// block is found by its first line alone: {3, 7} matches 3 but not 5.
bool SelectionList::remove(bool matchSecond, std::int16_t first, std::int16_t second) {
    auto it = std::find_if(entries_.begin(), entries_.end(), [&](const SelectionEntry& e) {
        return e.first == first && (!matchSecond || e.second == second);
    });
    if (it == entries_.end()) return false;
    entries_.erase(it);
    mergedValid_ = false;
    return true;
}

void SelectionList::release() {
    entries_.clear();
    merged_.clear();
    mergedValid_ = false;
}

// Builds sorted blocks that neither overlap nor touch, whatever the order of the entries; pairs
// whose first exceeds their second are skipped. {5, 6}, {2, 4}, {9, 9} become {2, 6}, {9, 9}.
// lineRemoved needs this form for its search.
void SelectionList::mergeBlocks() {
    merged_.clear();
    for (const auto& e : entries_)
        if (e.first <= e.second) merged_.push_back({e.first, e.second});
    std::sort(merged_.begin(), merged_.end(), [](const Range& a, const Range& b) { return a.first < b.first; });
    std::size_t kept = 0;
    for (const auto& r : merged_) {
        // The + 1 also joins blocks that only adjoin. Compacting in place works because kept never
        // passes the element being read.
        if (kept > 0 && r.first <= merged_[kept - 1].last + 1)
            merged_[kept - 1].last = std::max(merged_[kept - 1].last, r.last);
        else
            merged_[kept++] = r;
    }
    merged_.resize(kept);
    mergedValid_ = true;
    hint_ = 0;
}

bool SelectionList::lineRemoved(std::int32_t line) {
    if (!mergedValid_) mergeBlocks();
    if (merged_.empty()) return false;
    if (hint_ > 0 && line <= merged_[hint_ - 1].last) {
        hint_ = static_cast<std::size_t>(std::lower_bound(merged_.begin(), merged_.end(), line,
                                                          [](const Range& r, std::int32_t l) { return r.last < l; }) -
                                         merged_.begin());
    }
    while (hint_ < merged_.size() && merged_[hint_].last < line) ++hint_;
    return hint_ < merged_.size() && merged_[hint_].first <= line;
}

ShortString selectionFileName(const ShortString& descriptionName) {
    ShortString name = descriptionName;
    if (name.empty()) return "X";
    // report.des goes with report.dex, REPORT.DES with REPORT.DEX.
    name.back() = name.back() >= 'a' && name.back() <= 'z' ? 'x' : 'X';
    return name;
}

// A file that cannot be opened counts as an empty selection and gives true. After a read error the
// entries read so far stay in the list, though the result is false.
bool loadSelection(Runtime& rt, const ShortString& fileName, bool sorted, SelectionList& list) {
    list.release();
    auto file = rt.platform.files.open(fileName, OpenMode::Read);
    if (!file) return true;
    // A typed file of 16-bit records: a stray last byte is no record, and
    // a first without its second cannot be read.
    std::uint8_t block[4096];
    std::uint8_t pending[4];
    int held = 0;
    bool ok = true;
    for (;;) {
        const long n = file->read(block, sizeof block);
        if (n < 0) {
            ok = false;
            break;
        }
        if (n == 0) break;
        for (long i = 0; i < n; ++i) {
            // Bytes are gathered across reads, so an entry may be split between two blocks.
            pending[held++] = block[i];
            if (held == 4) {
                list.add(sorted, wordAt(pending), wordAt(pending + 2));
                held = 0;
            }
        }
    }
    file->close();
    // Nine bytes give two entries and one ignored byte; ten give two entries and an error, as a
    // first number has no second.
    if (held >= 2) ok = false;
    if (!ok) {
        pressAnyKey(rt, "Disk read error", ",");
        return false;
    }
    return true;
}

bool saveSelection(Runtime& rt, const ShortString& fileName, const SelectionList& list) {
    ReplacementFile replacement(rt, fileName);
    DosFile* file = replacement.file();
    bool ok = file != nullptr;
    if (ok) {
        std::vector<std::uint8_t> bytes;
        bytes.reserve(list.size() * 4);
        for (const auto& e : list.entries()) {
            putWord(bytes, e.first);
            putWord(bytes, e.second);
        }
        // An empty list skips the write but still puts the new file in place. A failed write never
        // gets as far as putInPlace.
        ok = bytes.empty() || file->write(bytes.data(), static_cast<long>(bytes.size()));
        ok = ok && replacement.putInPlace();
    }
    if (!ok) pressAnyKey(rt, "Disk write error", ",");
    return ok;
}

void repaintSelection(Runtime& rt, ReportWindow& window, const RecordLayout& layout, SelectionList& list) {
    if (selectsRecords(layout.mode)) {
        const std::int32_t h = layout.recordHeight();
        const std::int32_t w = layout.recordWidth();
        for (const auto& e : list.entries()) {
            const std::int32_t line = e.first, column = e.second;
            // Skips records that lie wholly outside the window; one that is partly visible is
            // still painted.
            if (line + h - 1 < window.top() || line > window.bottom() || column + w - 1 < window.left() ||
                column > window.right())
                continue;
            window.paintRectangle(selectedRecordAttribute, column, line, column + w - 1, line + h - 1);
            int n = 0;
            for (const auto& f : layout.fields) {
                ++n;
                // Field positions are offsets from the record's corner, starting at 0. Fields are
                // painted after the record because they lie on top of it.
                window.paintRectangle(fieldMarkAttribute(rt, n), column + f.firstColumn, line + f.firstLine,
                                      column + f.lastColumn, line + f.lastLine);
            }
        }
    } else if (removesLines(layout.mode)) {
        const std::uint8_t attribute = removedLineAttribute(rt);
        // Asking for the lines in rising order lets lineRemoved move on from its last position
        // instead of searching.
        for (std::int32_t line = window.top(); line <= window.bottom(); ++line)
            if (list.lineRemoved(line)) window.paintRectangle(attribute, window.left(), line, window.right(), line);
    }
}

void selectRecords(Runtime& rt, ReportWindow& window, const RecordLayout& layout, SelectionList& list) {
    clearWorkArea(rt);
    MarkArea a = selectionArea(MarkMode::selectRecord);
    a.markAttribute = unmarkedAttribute;
    a.restoreAttribute = selectedRecordAttribute;
    // The largest column that still fits the 16-bit cast below.
    a.boundLastColumn = 32767;
    a.exitKeys = charSetOf("\x1b");
    a.extendedExitKeys.set(static_cast<std::size_t>(-Key::Ins));
    a.extendedExitKeys.set(static_cast<std::size_t>(-Key::Del));
    a.firstInstruction = "[INS] = Select record, [DEL] = Cancel selection, [ESC] = End";
    a.helpContext = recordSelectionHelp;
    a.recordHeight = layout.recordHeight();
    a.recordWidth = layout.recordWidth();
    a.paintMarks = [&] { repaintSelection(rt, window, layout, list); };
    for (;;) {
        showSelectedCount(rt, list.size());
        const KeyCode key = window.markArea(a);
        if (key == Key::Ins) {
            list.add(false, static_cast<std::int16_t>(a.lastLine), static_cast<std::int16_t>(a.lastColumn));
        } else if (key == Key::Del) {
            list.remove(true, static_cast<std::int16_t>(a.lastLine), static_cast<std::int16_t>(a.lastColumn));
            // The cancelled record's colours are still on the screen, so the text is redrawn
            // before the remaining selection is painted over it.
            window.redrawText();
            repaintSelection(rt, window, layout, list);
        } else {
            break;
        }
    }
    // Leaving without any record selected ends the program through the window; removeLines, by
    // contrast, accepts an empty list.
    if (list.empty()) window.endProgram();
    fillArea(rt, ' ', Palette::WorkArea, 2, countRow, 79, countRow, Origin::Screen);
}

void removeLines(Runtime& rt, ReportWindow& window, const RecordLayout& layout, SelectionList& list) {
    clearWorkArea(rt);
    MarkArea a = selectionArea(MarkMode::removeLines);
    a.markAttribute = removedLineAttribute(rt);
    a.restoreAttribute = unmarkedAttribute;
    a.boundLastColumn = widestRemoval;
    a.exitKeys = charSetOf("\r\x1b");
    a.extendedExitKeys.set(static_cast<std::size_t>(-Key::Del));
    a.firstInstruction = "[INS] = Select line, [DEL] = Cancel selection, [ESC] = End";
    a.secondInstruction = "Move cursor to end of block, then press [ENTER]";
    a.helpContext = lineRemovalHelp;
    // Reads the list at the time of each call, so a block added in one pass of the loop already
    // bars its lines as a start in the next.
    a.lineKept = [&list](std::int32_t line) { return !list.lineRemoved(line); };
    a.paintMarks = [&] { repaintSelection(rt, window, layout, list); };
    for (;;) {
        const KeyCode key = window.markArea(a);
        if (key == Key::Enter) {
            list.add(true, static_cast<std::int16_t>(a.firstLine), static_cast<std::int16_t>(a.lastLine));
        } else if (key == Key::Del) {
            // The 0 is ignored, since only the first line is compared: Del takes effect on the
            // line where a block was begun.
            list.remove(false, static_cast<std::int16_t>(a.lastLine), 0);
            window.redrawText();
            repaintSelection(rt, window, layout, list);
        } else {
            break;
        }
    }
}
