/*
 * Shows one section of the help file in a window and puts the screen back afterwards. showHelp
 * makes the window and asks loadHelpSection for the section's lines, which come through a small
 * buffered reader. pageThrough then shows them twelve at a time until the user leaves; when no
 * lines come back, a not-found panel is shown instead. Lines keep their colour and repeat codes
 * until drawPage cuts each to the window's width and writes it.
 */
#include "common/help_viewer.h"

#include <algorithm>
#include <memory>
#include <new>

#include "common/file_names.h"
#include "common/keyboard_clock.h"
#include "common/runtime.h"
#include "common/screen.h"
#include "common/startup.h"

namespace {

// Counts bytes as read, colour and repeat codes included, so a kept line can still be wider than
// the window; clippedEncoded deals with that.
constexpr std::size_t helpLineLength = 53;
constexpr std::size_t helpMaxLines = 100;
// Must match the window showHelp makes: rows 6 to 19 less the two frame rows leave 12.
constexpr int pageLines = 12;
constexpr char endOfFileMark = 0x1A;

constexpr int frameColour = 17;
constexpr int titleColour = 14;
constexpr int textColour = 15;

// Text lines of an open file, read through a small block: CR LF, LF or CR
// end a line, 0x1A ends the file.
class HelpFileReader {
public:
    explicit HelpFileReader(DosFile& file) : file_(file) {}

    // A read error looks like the end of the file to atEnd, so callers ask here to tell the two
    // apart.
    bool failed() const { return failed_; }

    // The 0x1A is only looked at and never taken, so once it is reached the reader stays at the
    // end.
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
                // peek fetches the next block if need be, so a CR LF split between two blocks
                // still ends just one line.
                if (peek() == '\n') take();
                break;
            }
            // Characters beyond the limit are still taken, so that the next call starts on a new
            // line.
            if (line.size() < helpLineLength) line.push_back(c);
        }
        return line;
    }

private:
    // The next byte without taking it, or -1 at the end or after a read error. Both conditions
    // stick: the file is not read again after either.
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
        // Unsigned, so that a byte 0xFF comes back as 255 and is not mistaken for the -1 of the
        // end.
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

// The encoded line cut to width display columns, so that a line too wide
// for the window cannot draw over its frame or beside it.
ShortString clippedEncoded(const ShortString& encoded, int width) {
    ShortString out;
    int shown = 0;
    const std::size_t n = encoded.size();
    for (std::size_t i = 0; i < n && shown < width;) {
        const char b = encoded[i];
        if (b == encSetColour) {
            // The reader may have cut the line in the middle of a code; an incomplete one is
            // dropped with nothing after it.
            if (i + 1 >= n) break;
            // A colour code takes no column, so shown stays as it is.
            out.append(encoded, i, 2);
            i += 2;
        } else if (b == encRepeat) {
            if (i + 2 >= n) break;
            // The repeat count is cut to the columns left: a count of 200 at the start of a
            // 43-column line becomes 43, and the loop then ends before the text that follows.
            int count = std::min(static_cast<int>(static_cast<unsigned char>(encoded[i + 1])), width - shown);
            out += encRepeat;
            out += static_cast<char>(count);
            out += encoded[i + 2];
            shown += count;
            i += 3;
        } else {
            out += b;
            ++shown;
            ++i;
        }
    }
    return out;
}

// first and last are line numbers from 1. With first at 13, row 1 takes index 13 + 1 - 2 = 12, the
// thirteenth line. Each row is blanked first, since a shorter line would leave the end of the
// previous one standing.
void drawPage(Runtime& rt, const std::vector<ShortString>& lines, int first, int last) {
    const int width = areaWidth(rt);
    for (int r = 1; r <= last - first + 1; ++r) {
        fillArea(rt, ' ', textColour, 1, r, width, r, true);
        writeEncoded(rt, 1, r, clippedEncoded(lines[static_cast<std::size_t>(first + r - 2)], width), true);
    }
}

// first and last enclose the lines on show. In a longer section they stay twelve lines apart,
// counting both ends, so each redraw covers the whole page.
void pageThrough(Runtime& rt, Window* w, const std::vector<ShortString>& lines) {
    const int count = static_cast<int>(lines.size());
    int first = 1;
    int last = std::min(count, pageLines);
    drawPage(rt, lines, first, last);
    if (count <= pageLines) {
        writeWindowFooter(rt, w, " Press any key", titleColour);
        readKey(rt);
        return;
    }
    writeWindowFooter(rt, w, ShortString(" Up: ") + '\x18' + ",PgUp - Down: " + '\x19' + ",PgDn - Quit: ESC ",
                      titleColour);
    for (KeyCode key = readKey(rt); key != Key::Esc; key = readKey(rt)) {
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
                // The last page is kept full rather than left short: in 30 lines, PgDn from 14-25
                // gives last = 30 and first = 19.
                last = std::min(last + pageLines, count);
                first = std::max(last - pageLines + 1, 1);
            }
            break;
        case Key::PgUp:
        case '9':
            if (first >= 2) {
                first = std::max(first - pageLines, 1);
                last = std::min(first + pageLines - 1, count);
            }
            break;
        default:
            // Goes straight to the next key, past the redraw below.
            continue;
        }
        drawPage(rt, lines, first, last);
    }
}

void showNotFound(Runtime& rt, int context) {
    ShortString title = rt.programName + " : Help";
    writeAt(rt, 2, 2, title, textColour, true);
    writeAt(rt, 2, 3, ShortString(title.size(), '\xC4'), textColour, true);
    writeAt(rt, 1, 4, " Help file not found or incorrect.", textColour, true);
    writeAt(rt, 1, 5, " (File " + helpFileName(rt) + " # " + intText(context) + ")", textColour, true);
    writeAt(rt, 2, 10, " Press any key", textColour, true);
    readKey(rt);
}

}  // namespace

bool loadHelpSection(Runtime& rt, const ShortString& fileName, const ShortString& marker,
                     std::vector<ShortString>& lines) {
    // Done before the first way out, so that a caller never gets lines of an earlier section back
    // with false.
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
        trim(line);
        // The whole trimmed line must match, so "#05" is not section 5.
        found = line == wanted;
    }
    if (!found) return false;

    for (;;) {
        ShortString line = reader.readLine();
        // The line read last before the end of the file is not kept.
        if (reader.failed() || reader.atEnd()) break;
        // This line is not trimmed: a "#" ends the section only in the first column, though the
        // marker itself may have blanks before it.
        if (!line.empty() && line[0] == '#') break;
        if (lines.size() < helpMaxLines) lines.push_back(std::move(line));
    }
    file->close();
    // A marker with no lines under it counts as not found, and showHelp then shows the panel.
    return !lines.empty();
}

void showHelp(Runtime& rt, int context) {
    Window* w = makeWindow(rt, 18, 6, 62, 19, false);
    drawWindowFrame(rt, w, 1, frameColour);
    writeWindowTitle(rt, w, helpFileName(rt), titleColour);
    activateWindow(rt, w);
    setColour(rt, textColour);
    clearOutputArea(rt);
    const int entryShape = rt.display.cursorShape;
    setCursorShape(rt, 0);

    std::vector<ShortString> lines;
    bool haveMemory = true;
    try {
        // Room for the largest section is taken at once, so the list itself does not have to grow
        // while it is loaded.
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
        pageThrough(rt, w, lines);
    } else {
        showNotFound(rt, context);
    }

    closeWindow(rt, w);
    setCursorShape(rt, entryShape);
}
