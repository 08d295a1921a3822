#pragma once
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "common/text_utils.h"
#include "platform/text_screen.h"

struct Runtime;

struct Window {
    Window* previous = nullptr;
    std::uint8_t x1 = 1, y1 = 1, x2 = 80, y2 = 25;
    std::uint16_t saveSize = 0;
    std::vector<Cell> save;  // empty when memory was short or discarded
    bool hasSave = false;
    std::uint8_t colour = 0;
    std::uint8_t cursorMode = 1;  // 1 place the cursor on activation, 2 hide it
    std::uint8_t cursorCol = 1, cursorRow = 1;
    std::uint16_t border = 0;
};

// Palette slots, each named by what it colours on the suite's screens. Encoded
// texts (help files, menu items) switch to a slot by its number, so the numbers
// stay as they are. The spare slots are coloured but no screen uses them.
enum class Palette : int {
    KeepAttributes = -1,  // no slot: the attributes on the screen stay
    MenuText = 0,
    MenuNumber = 1,
    MenuHighlight = 2,
    ProgramTitle = 3,  // row 2 of a program's screen
    WorkArea = 4,      // blanks of the work area and the prompt line, a finished field's underscores
    ScreenFrame = 5,
    Date = 6,
    Clock = 7,
    SuiteName = 8,  // in the top border of a program's screen
    Banner = 9,
    Label = 10,  // labels, prompts, status lines and the fixed texts of counters
    Spare11 = 11,
    Spare12 = 12,
    Spare13 = 13,
    WindowTitle = 14,  // titles and footers on window frames
    HelpText = 15,
    Spare16 = 16,
    HelpFrame = 17,  // the help window and the table of defined fields
    ChooserTitle = 18,
    ChooserFrame = 19,
    ChooserLine = 20,
    Spare21 = 21,
    ChooserHighlight = 22,
    FieldEdit = 23,  // an input field while it is edited
    Ruler = 24,      // the report window's line and column rulers
    Value = 25,      // finished input fields, answers, counts and shown settings
    Spare26 = 26,
    Spare27 = 27,
    Spare28 = 28,
    Spare29 = 29,
    // QVSHEET's palette only.
    Spare30 = 30,
    Spare31 = 31,
    Spare32 = 32,
    Spare33 = 33,
    Spare34 = 34,
    Spare35 = 35,
    Spare36 = 36,
    Spare37 = 37,
    Spare38 = 38,
    Spare39 = 39,
};

// The slot an encoded text or other data names by its number.
constexpr Palette paletteSlot(int index) { return static_cast<Palette>(index); }

// Where coordinates count from: the top-left cell of the screen, or that of
// the current window's output area (which also clips what is drawn there).
enum class Origin { Screen, Window };

// Palettes: 30 entries for QVCARVE and QVCONV, 40 for QVSHEET.
extern const std::uint8_t colourPalette[40];
extern const std::uint8_t monochromePalette[40];

struct DisplayState {
    int adapterClass = 2;
    bool isColour = true;
    const std::uint8_t* palette = colourPalette;
    int paletteSize = 30;
    int cursorShape = 1;
    std::uint8_t currentColour = 0x07;
    Window defaultWindow;
    Window* currentWindow = &defaultWindow;
    int left = 1, top = 1, right = 80, bottom = 25;  // output area
    Window* fullScreenWindow = nullptr;
    int savedCursorCol = 1, savedCursorRow = 1;
    std::uint8_t savedColour = 0x07;
    int savedCursorShape = 1;
    int fullScreenHookId = 0;
    // Every window made and not yet closed; a run that ends from deep inside
    // leaves some open, and they go with the run.
    std::vector<std::unique_ptr<Window>> openWindows;
};

// Encoded text commands.
constexpr char encSetColour = 1;  // 1, i
constexpr char encRepeat = 2;     // 2, n, c

struct TemplateEntry {
    enum class Kind { Text, Repeat, End } kind = Kind::End;
    ShortString text;  // Text: an encoded text
    int count = 0;     // Repeat: how often the next text is drawn
};
using ScreenTemplate = std::vector<TemplateEntry>;

// Pieces of an encoded text: a change of colour, a character n times.
ShortString colourCode(Palette slot);
ShortString repeated(int n, char c);
// A program's screen: a double frame over the whole screen in the frame
// colour, its top border and row 2 as given (encoded, both sides included),
// and separating lines on rows 3 and 23.
ScreenTemplate titleFrame(Palette frameColour, const ShortString& topBorder, const ShortString& titleRow);

// extendedPalette: QVSHEET's 40 entries.
void initScreen(Runtime& rt, bool extendedPalette = false);
void openFullScreenWindow(Runtime& rt);
void closeFullScreenWindow(Runtime& rt);
std::uint8_t colourOf(Runtime& rt, Palette slot);
void setColour(Runtime& rt, Palette slot);
Window* makeWindow(Runtime& rt, int x1, int y1, int x2, int y2, Origin origin);
void activateWindow(Runtime& rt, Window* w);
void closeWindow(Runtime& rt, Window* w);
void discardWindowBackground(Runtime& rt, Window* w);
void drawWindowFrame(Runtime& rt, Window* w, int style, Palette colour);
void writeWindowTitle(Runtime& rt, Window* w, const ShortString& text, Palette colour);
void writeWindowFooter(Runtime& rt, Window* w, const ShortString& text, Palette colour);
void writeAt(Runtime& rt, int col, int row, const ShortString& text, Palette colour, Origin origin);
void writeCentred(Runtime& rt, int row, const ShortString& text, Palette colour, Origin origin);
void writeEncoded(Runtime& rt, int col, int row, const ShortString& encoded, Origin origin);
int encodedWidth(const ShortString& encoded);
void drawTemplate(Runtime& rt, int col, int row, const ScreenTemplate& t, Origin origin);
void fillArea(Runtime& rt, std::uint8_t ch, Palette colour, int x1, int y1, int x2, int y2, Origin origin);
void setAreaColour(Runtime& rt, Palette slot, int x1, int y1, int x2, int y2, Origin origin);
void setAreaAttribute(Runtime& rt, std::uint8_t attr, int x1, int y1, int x2, int y2, Origin origin);
void setCellAttribute(Runtime& rt, std::uint8_t attr, int col, int row, Origin origin);
std::uint8_t attributeAt(Runtime& rt, int col, int row, Origin origin);
void saveArea(Runtime& rt, int x1, int y1, int x2, int y2, std::vector<Cell>& buffer);
void restoreArea(Runtime& rt, int x1, int y1, int x2, int y2, const std::vector<Cell>& buffer);
void scrollArea(Runtime& rt, int x1, int y1, int x2, int y2, int lines, Origin origin);
void scrollWindow(Runtime& rt, int lines);
void drawLine(Runtime& rt, int style, Palette colour, int x1, int y1, int x2, int y2, Origin origin);
void drawBox(Runtime& rt, int style, Palette colour, int x1, int y1, int x2, int y2, Origin origin);
void setCursorShape(Runtime& rt, int shape);  // 0 hidden, 1 normal, 2 block
void placeCursor(Runtime& rt, int col, int row, Origin origin);
int areaWidth(Runtime& rt);
int areaHeight(Runtime& rt);
void clearOutputArea(Runtime& rt);
std::pair<int, int> cursorInArea(Runtime& rt);
void screenWrite(Runtime& rt, const ShortString& text);
void screenWriteLine(Runtime& rt, const ShortString& text);

// Box-line arm codes: up, down, left, right, two bits each (present, double).
int boxArmsOf(std::uint8_t ch);       // -1 for a character that is no box line
std::uint8_t boxCharOf(int armCode);  // ' ' when no character has that code
