#include "convert/converted_file_display.h"

#include "common/buffered_file.h"
#include "common/file_chooser.h"
#include "common/file_names.h"
#include "common/help_viewer.h"
#include "common/keyboard_clock.h"
#include "common/line_editor.h"
#include "common/program_error.h"
#include "common/prompts.h"
#include "common/report_text.h"
#include "common/runtime.h"
#include "common/screen.h"

namespace {

constexpr int statusRow = 24;

constexpr int nameLabelColumn = 5;
constexpr int nameFieldColumn = 35;
constexpr int pageRows = 18;
constexpr std::size_t longestLine = 255;

// Lines of a text file read through the buffered input; CR LF, LF or CR end
// a line. A file in UTF-8 (the text outputs as written by default) shows
// its characters, not its bytes. atEnd() is true as soon as the last line
// has been read.
class TextLineReader {
public:
    // Reads the first byte at once, so an empty file is at its end before a line is asked for.
    TextLineReader(BufferedFile& file, bool utf8) : file_(file), utf8_(utf8) { advance(); }

    bool atEnd() const { return ended_; }

    // The next line, cut to its first 255 characters.
    ShortString readLine() {
        ShortString line;
        const auto put = [&line](std::uint8_t c) {
            // Characters past the limit are dropped but still consumed, so the next call starts on
            // the next line and not in the rest of this one.
            if (line.size() < longestLine) line.push_back(static_cast<char>(c));
        };
        while (!ended_) {
            const std::uint8_t c = next_;
            advance();
            if (c == '\n') break;
            if (c == '\r') {
                // In A CR LF B the LF has to be swallowed here, or an empty line would appear
                // between A and B.
                if (!ended_ && next_ == '\n') advance();
                break;
            }
            if (utf8_)
                decoder_.feed(c, put);
            else
                put(c);
        }
        decoder_.finish(put);
        return line;
    }

private:
    void advance() {
        next_ = file_.readByte();
        // Taken after the read, because it tells whether next_ holds a byte of the file.
        ended_ = file_.atEnd;
    }

    BufferedFile& file_;
    const bool utf8_;
    Utf8ToCp437 decoder_;
    std::uint8_t next_ = 0;
    bool ended_ = false;
};

// False also when the file cannot be opened; showFile then meets the failure in its own open and
// reports it. The file opened here is closed again on return.
bool isUtf8Text(Runtime& rt, const ShortString& name) {
    ReportScan scan;
    const std::unique_ptr<DosFile> file = rt.platform.files.open(name, OpenMode::Read);
    return file && scanReport(*file, scan) && scan.utf8;
}

void clearWorkArea(Runtime& rt) {
    setColour(rt, Palette::WorkArea);
    clearOutputArea(rt);
}

// Waits for a key on the status line; true when it was Esc.
bool pagePrompt(Runtime& rt) {
    Window* status = makeWindow(rt, 2, statusRow, 79, statusRow, Origin::Screen);
    fillArea(rt, ' ', Palette::Label, 2, statusRow, 79, statusRow, Origin::Screen);
    writeAt(rt, 3, statusRow, "   Press any key to continue or [ESC] to stop", Palette::Label, Origin::Screen);
    const KeyCode key = readKey(rt);
    clearWorkArea(rt);
    closeWindow(rt, status);
    return key == Key::Esc;
}

// Does not return, so showFile goes on after its check with an open file.
[[noreturn]] void readFailure(Runtime& rt, const ShortString& name) {
    rt.batchMode = false;
    pressAnyKey(rt, "Error reading file: " + fileBaseName(name), ",");
    endProgram(0);
}

void showFile(Runtime& rt, const ShortString& name) {
    clearWorkArea(rt);
    setCursorShape(rt, 0);
    const bool utf8 = isUtf8Text(rt, name);
    BufferedFile& file = rt.bufferedInput;
    if (!file.openInput(name, false)) readFailure(rt, name);
    TextLineReader reader(file, utf8);
    const int width = areaWidth(rt);
    int rows = 0;
    bool stopped = false;
    while (!reader.atEnd()) {
        const ShortString line = reader.readLine();
        // The rows a line takes when wrapped: at a width of 78, 77 characters count as one row and
        // 78 as two. An empty line still takes one.
        const int lineRows = static_cast<int>(line.size()) / width + 1;
        rows += lineRows;
        // The line already read waits while the page is confirmed and then opens the next one.
        // With 17 rows shown, a line of two rows makes 19, so the prompt comes first and the count
        // restarts at 2.
        if (rows > pageRows) {
            if (pagePrompt(rt)) {
                stopped = true;
                break;
            }
            rows = lineRows;
        }
        screenWriteLine(rt, line);
    }
    // The last page needs its own prompt, or it would vanish at once; after Esc the user has
    // already answered.
    if (!stopped) pagePrompt(rt);
    file.closeInput();
}

// Edits the name until it names an existing file (true) or the user leaves
// with Esc (false).
bool askName(Runtime& rt, ShortString& name) {
    clearWorkArea(rt);
    const int row = areaHeight(rt) / 2;
    writeAt(rt, nameLabelColumn, row, "Name of file to be displayed: ", Palette::Label, Origin::Window);
    CharSet scanCodes;
    scanCodes.set(-Key::F1).set(-Key::F2);
    for (;;) {
        KeyCode key = editField(rt, nameFieldColumn, row, fileNameChars, areaWidth(rt) - nameFieldColumn + 1,
                                static_cast<int>(fileNameMaxLength), charSetOf("\r\x1b"), scanCodes, name,
                                Palette::FieldEdit, Palette::Value, Origin::Window);
        if (key == Key::Esc) return false;
        if (key == Key::F1) {
            showHelp(rt, 43);
            continue;
        }
        if (key == Key::Enter && isPattern(name) && !rt.batchMode) key = Key::F2;
        if (key == Key::F2) {
            chooseFile(rt, name, name, "*");
            continue;
        }
        if (fileNameTooLong(name)) {
            pressAnyKey(rt, fileNameTooLongMessage(name), ",");
        } else if (!name.empty()) {
            if (fileExists(rt, name)) return true;
            beep(rt);
            pressAnyKey(rt, "File " + fileBaseName(name) + " not found", ",");
        }
        // Without a person nobody would ever correct the name.
        if (rt.batchMode) return false;
    }
}

}  // namespace

void displayConvertedFile(Runtime& rt, const ShortString& proposed) {
    ShortString name = proposed;
    while (askName(rt, name)) {
        showFile(rt, name);
        if (rt.batchMode) return;
    }
}
