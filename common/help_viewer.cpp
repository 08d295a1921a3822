/*
 * Shows one section of the help file in a framed window and lets the user page through it.
 * showHelp opens the window first, so that the text, the not-found panel and the memory message
 * share it. loadHelpSection then collects the raw lines, wrappedLines breaks them into rows for
 * the window's width, and pageThrough draws twelve rows at a time until a key ends it. The lines
 * are encoded texts whose colour switches and repeats take more or fewer columns than bytes, so
 * widths are measured on the pieces from piecesOf, not on string sizes.
 */
#include "common/help_viewer.h"

#include <algorithm>
#include <memory>
#include <new>

#include "common/file_names.h"
#include "common/help_lookup.h"
#include "common/keyboard_clock.h"
#include "common/runtime.h"
#include "common/screen.h"

namespace {

// Counts bytes of the encoded line, not columns: a colour switch uses up two of the 53.
constexpr std::size_t helpLineLength = 53;
constexpr std::size_t helpMaxLines = 100;
// Tied to the window in showHelp: rows 6 to 19 are 14 rows, and the frame takes two of them.
constexpr int pageLines = 12;
constexpr int wheelLines = 3;
constexpr char endOfFileMark = 0x1A;

// Text lines of an open file, read through a small block: CR LF, LF or CR
// end a line, 0x1A ends the file.
class HelpFileReader {
public:
    explicit HelpFileReader(DosFile& file) : file_(file) {}

    // A read error also makes atEnd() true, so a caller has to ask here to tell it from the real
    // end.
    bool failed() const { return failed_; }

    // Looks at the next byte without taking it. The end mark therefore stays in place, and nothing
    // after it is read.
    bool atEnd() {
        int c = peek();
        return c < 0 || c == endOfFileMark;
    }

    // The next line, cut to its first helpLineLength characters; the rest of
    // the line is skipped. An empty line at the end of the file.
    ShortString readLine() {
        ShortString line;
        while (!atEnd()) {
            char c = static_cast<char>(take());
            if (c == '\n') break;
            if (c == '\r') {
                // peek() may fetch the next block here, so a CR LF pair split between two blocks
                // still counts as one line end.
                if (peek() == '\n') take();
                break;
            }
            if (line.size() < helpLineLength) line.push_back(c);
        }
        return line;
    }

private:
    // The next byte as 0 to 255, or -1 at the end or after an error. ended_ keeps later calls from
    // reading the file again.
    int peek() {
        if (index_ >= count_) {
            if (failed_ || ended_) return -1;
            long n = file_.read(block_, sizeof block_);
            if (n < 0) failed_ = true;
            if (n <= 0) {
                ended_ = true;
                return -1;
            }
            index_ = 0;
            count_ = n;
        }
        // Without the cast a byte 0xFF could turn into -1 where char is signed, and so end the
        // file early.
        return static_cast<unsigned char>(block_[index_]);
    }
    int take() {
        int c = peek();
        if (c >= 0) ++index_;
        return c;
    }

    DosFile& file_;
    char block_[512];
    long index_ = 0;
    long count_ = 0;
    bool failed_ = false;
    bool ended_ = false;
};

// One step of an encoded text: a colour switch, a repeated character or a
// character, with the columns it takes.
struct EncodedPiece {
    // bytes also tells the kind: 1 a character, 2 a colour switch, 3 a repeat. Only a plain space
    // is blank, so a run of repeated spaces is no place to break a line.
    std::size_t at = 0, bytes = 0;
    int width = 0;
    bool blank = false, colour = false;
};

std::vector<EncodedPiece> piecesOf(const ShortString& encoded) {
    std::vector<EncodedPiece> pieces;
    const std::size_t n = encoded.size();
    for (std::size_t i = 0; i < n;) {
        const char b = encoded[i];
        EncodedPiece p;
        p.at = i;
        if (b == encSetColour) {
            // A code cut off by the end of the line is dropped, as its operands would lie past the
            // end.
            if (i + 1 >= n) break;
            p.bytes = 2;
            p.colour = true;
        } else if (b == encRepeat) {
            if (i + 2 >= n) break;
            p.bytes = 3;
            p.width = static_cast<unsigned char>(encoded[i + 1]);
        } else {
            p.bytes = 1;
            p.width = 1;
            p.blank = b == ' ';
        }
        pieces.push_back(p);
        i += p.bytes;
    }
    return pieces;
}

// The encoded line cut to width display columns, so that a line too wide
// for the window cannot draw over its frame or beside it.
ShortString clippedEncoded(const ShortString& encoded, int width) {
    ShortString out;
    int shown = 0;
    for (const EncodedPiece& p : piecesOf(encoded)) {
        if (shown >= width) break;
        if (p.bytes == 3) {
            out += encRepeat;
            // Shortens the run to the columns left: with width 43 and 40 columns shown, a run of
            // 10 becomes 3.
            out += static_cast<char>(std::min(p.width, width - shown));
            out += encoded[p.at + 2];
        } else {
            out.append(encoded, p.at, p.bytes);
        }
        shown += p.width;
    }
    return out;
}

// The rows a help line takes in a window of width columns. A line too wide
// breaks at its last blank that fits, a word longer than a row where the row
// ends; each continuation starts with the line's indent and goes on in the
// colour the row before ended in.
std::vector<ShortString> wrappedLine(const ShortString& encoded, int width) {
    const std::vector<EncodedPiece> pieces = piecesOf(encoded);
    const std::size_t n = pieces.size();
    int lineWidth = 0;
    for (const EncodedPiece& p : pieces) lineWidth += p.width;
    if (lineWidth <= width) return {encoded};
    int indent = 0;
    for (std::size_t i = 0; i < n && (pieces[i].blank || pieces[i].colour); ++i) indent += pieces[i].width;
    // An indent of more than half the width is given up, so that continuations keep room for text.
    // With width 43 an indent of 21 is kept and 22 becomes 0.
    if (indent * 2 > width) indent = 0;

    std::vector<ShortString> rows;
    ShortString colour;  // the last colour switch of the rows so far
    std::size_t next = 0;
    while (next < n) {
        ShortString row;
        int used = 0;
        if (!rows.empty()) {
            while (next < n && pieces[next].blank) ++next;
            if (next == n) break;
            // The colour goes before the indent, so the indent's blanks take it too.
            row = colour + ShortString(static_cast<std::size_t>(indent), ' ');
            used = indent;
        }
        const int start = used;
        std::size_t end = next, lastBlank = n;
        while (end < n && used + pieces[end].width <= width) {
            // A blank that opens the row does not count, since a break there would leave the row
            // empty.
            if (pieces[end].blank && end > next) lastBlank = end;
            used += pieces[end].width;
            ++end;
        }
        // Steps back to the last blank when a word would be split. If the piece that no longer
        // fits is itself a blank, the word before it ended exactly at the edge and the row stays
        // whole.
        if (end < n && !pieces[end].blank && lastBlank < n) end = lastBlank;
        for (std::size_t i = next; i < end; ++i) {
            row.append(encoded, pieces[i].at, pieces[i].bytes);
            // Done after the break is settled: a switch behind the break belongs to the next row
            // and must not be carried over yet.
            if (pieces[i].colour) colour = encoded.substr(pieces[i].at, 2);
        }
        // Taking the piece here also guarantees progress; otherwise the loop would meet the same
        // run again without end.
        if (end < n && used == start) {  // a repeated character wider than the row: cut, as a line is
            row = clippedEncoded(row + encoded.substr(pieces[end].at, 3), width);
            ++end;
        }
        rows.push_back(row);
        next = end;
    }
    return rows;
}

// An empty line fits any width and comes back as one empty row, so the blank lines of a section
// survive.
std::vector<ShortString> wrappedLines(const std::vector<ShortString>& lines, int width) {
    std::vector<ShortString> rows;
    for (const ShortString& line : lines)
        for (ShortString& row : wrappedLine(line, width)) rows.push_back(std::move(row));
    return rows;
}

void drawPage(Runtime& rt, const std::vector<ShortString>& rows, int first, int last) {
    const int width = areaWidth(rt);
    for (int r = 1; r <= last - first + 1; ++r) {
        fillArea(rt, ' ', Palette::HelpText, 1, r, width, r, Origin::Window);
        // first counts from 1, as r does, but rows from 0: with first 13, row 1 shows rows[12].
        writeEncoded(rt, 1, r, clippedEncoded(rows[static_cast<std::size_t>(first + r - 2)], width), Origin::Window);
    }
}

// first and last are the 1-based numbers of the rows in view. They move together, so a section
// longer than a page keeps twelve rows on screen.
void pageThrough(Runtime& rt, Window* w, const std::vector<ShortString>& rows) {
    const int count = static_cast<int>(rows.size());
    int first = 1;
    int last = std::min(count, pageLines);
    drawPage(rt, rows, first, last);
    if (count <= pageLines) {
        writeWindowFooter(rt, w, " Press any key", Palette::WindowTitle);
        readKey(rt);
        return;
    }
    writeWindowFooter(rt, w, ShortString(" Up: ") + '\x18' + ",PgUp - Down: " + '\x19' + ",PgDn - Quit: ESC ",
                      Palette::WindowTitle);
    for (;;) {
        const Input in = readInput(rt);
        KeyCode key = in.key;
        int steps = 1;
        if (in.isMouse) {
            using A = MouseEvent::Action;
            if (in.mouse.action != A::wheelUp && in.mouse.action != A::wheelDown) continue;
            key = in.mouse.action == A::wheelUp ? Key::Up : Key::Down;
            steps = wheelLines;
        }
        if (key == Key::Esc) return;
        // The wheel's three steps run before a single redraw, and each step checks the limits, so
        // the page stops at either end.
        for (int step = 0; step < steps; ++step) {
            switch (key) {
            case Key::Home:
            case '7':
                first = 1;
                last = std::min(count, pageLines);
                break;
            case Key::End:
            case '1':
                last = count;
                first = std::max(count - pageLines + 1, 1);
                break;
            case Key::Down:
            case '2':
                if (last < count) ++first, ++last;
                break;
            case Key::Up:
            case '8':
                if (first >= 2) --first, --last;
                break;
            case Key::PgDn:
            case '3':
                if (last < count) {
                    // From rows 14 to 25 of 30, last becomes min(37, 30) = 30 and first 19: the
                    // final page is full and overlaps the one before.
                    last = std::min(last + pageLines, count);
                    first = std::max(last - pageLines + 1, 1);
                }
                break;
            case Key::PgUp:
            case '9':
                if (first >= 2) {
                    // From first 6 the result is max(-6, 1) = 1, and last follows as 12.
                    first = std::max(first - pageLines, 1);
                    last = std::min(first + pageLines - 1, count);
                }
                break;
            // Zero ends the step loop and also skips the redraw for a key without meaning here.
            default: steps = 0;
            }
        }
        if (steps > 0) drawPage(rt, rows, first, last);
    }
}

void showNotFound(Runtime& rt, int context) {
    ShortString title = rt.programName + " : Help";
    writeAt(rt, 2, 2, title, Palette::HelpText, Origin::Window);
    writeAt(rt, 2, 3, ShortString(title.size(), '\xC4'), Palette::HelpText, Origin::Window);
    writeAt(rt, 1, 4, " Help file not found or incorrect.", Palette::HelpText, Origin::Window);
    writeAt(rt, 1, 5, " (File " + helpFileName(rt) + " # " + intText(context) + ")", Palette::HelpText, Origin::Window);
    writeAt(rt, 2, 10, " Press any key", Palette::HelpText, Origin::Window);
    readKey(rt);
}

}  // namespace

bool loadHelpSection(Runtime& rt, const ShortString& fileName, const ShortString& marker,
                     std::vector<ShortString>& lines) {
    lines.clear();
    if (!fileExists(rt, fileName)) return false;
    std::unique_ptr<DosFile> file = rt.platform.files.open(fileName, OpenMode::Read);
    if (!file) return false;
    HelpFileReader reader(*file);

    const ShortString wanted = "#" + marker;
    bool found = false;
    while (!found && !reader.atEnd()) {
        ShortString line = reader.readLine();
        if (reader.failed()) break;
        // The blanks around a marker are dropped but the rest must match exactly: "  #5  " is
        // section 5, "#05" is not.
        trim(line);
        found = line == wanted;
    }
    if (!found) return false;

    while (!reader.atEnd()) {
        ShortString line = reader.readLine();
        if (reader.failed()) break;
        // This line is not trimmed, so an indented # is text here, although the search above would
        // accept it as a marker.
        if (!line.empty() && line[0] == '#') break;
        if (lines.size() < helpMaxLines) lines.push_back(std::move(line));
    }
    file->close();
    return !lines.empty();
}

void showHelp(Runtime& rt, int context) {
    Window* w = makeWindow(rt, 18, 6, 62, 19, Origin::Screen);
    drawWindowFrame(rt, w, 1, Palette::HelpFrame);
    writeWindowTitle(rt, w, helpFileName(rt), Palette::WindowTitle);
    activateWindow(rt, w);
    setColour(rt, Palette::HelpText);
    clearOutputArea(rt);
    const int entryShape = rt.display.cursorShape;
    setCursorShape(rt, 0);

    std::vector<ShortString> lines;
    bool haveMemory = true;
    try {
        // Asks for the room of a full section before reading. lines is capped at the same number,
        // so the vector need not grow later.
        lines.reserve(helpMaxLines);
    } catch (const std::bad_alloc&) {
        haveMemory = false;
    }

    if (!haveMemory) {
        screenWriteLine(rt, "");
        screenWriteLine(rt, " Insuffisant memory, no help available");
        screenWriteLine(rt, " Press any key");
        readKey(rt);
    } else if (loadHelpSection(rt, locateHelpFile(rt), intText(context), lines)) {
        pageThrough(rt, w, wrappedLines(lines, areaWidth(rt)));
    } else {
        showNotFound(rt, context);
    }

    closeWindow(rt, w);
    setCursorShape(rt, entryShape);
}
