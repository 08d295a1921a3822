#pragma once
#include <array>
#include <cstdint>
#include <string>

#include "platform/text_screen.h"

// The escape sequence that sets a PC attribute: "\e[0;fg;bgm" with the 16
// colours (PC order is BGR, ANSI order RGB); bit 7 gives a bright
// background, as on a PC with blinking switched off.
std::string sgrFor(std::uint8_t attribute);

// Turns the cells of a TextScreen into the bytes that bring a terminal up
// to date. It remembers what the terminal shows and sends only the cells
// that changed, the colour only when it changes, and the cursor last. Pure:
// the caller writes the bytes.
//
// Lean: between two changed cells of a row it writes the unchanged ones
// through when that is shorter than moving the cursor. When rows of the new
// frame are rows of the last one moved up or down (a list or a report
// scrolled), it moves them on the terminal (a scroll region and delete or
// insert line, which xterm, tmux, GNU screen, urxvt, st and the Linux
// console all have) and paints only the rows that came in, when that sends
// fewer bytes. Rows a scroll leaves blank are painted, never trusted to
// have the right colour.
//
// A cell's Unicode character is sent as UTF-8 to a UTF-8 terminal, a wide
// one over its own right half, which is then not written (shownCell); any
// other terminal gets the ASCII stand-in of every cell's ch. Widths are
// utf8proc's. The box and shade glyphs are of East Asian "ambiguous" width,
// so a terminal set to draw those wide (a common CJK setting) breaks the
// grid; nothing here can detect that.
class ScreenRenderer {
public:
    struct Options {
        bool utf8 = true;           // else ASCII stand-ins for the glyphs
        bool linuxConsole = false;  // cursor shapes as the Linux console sets them
        bool moveLines = true;      // the terminal has scroll regions and insert/delete line
    };

    explicit ScreenRenderer(Options options) : options_(options) {}
    ScreenRenderer() : ScreenRenderer(Options{}) {}

    // Empty when the terminal already shows the screen.
    std::string render(const TextScreen& screen);
    // The terminal's contents are unknown (resize, resume, another program
    // drew on it): the next render clears it and paints every cell.
    void invalidate();
    // A terminal one row short shows rows 1 to 24: the last row of the
    // screen (the bottom line of the programs' frames) is left out, and a
    // cursor there is hidden. Every other row stays where it is, so mouse
    // reports need no translation. A change repaints everything.
    void showRows(int count);
    // Was a cursor shape ever sent? Then leaving must reset it.
    bool changedCursorShape() const { return shapeSent_ >= 0; }

private:
    static constexpr int cellCount = TextScreen::columns * TextScreen::rows;
    // What the terminal shows, as far as it is known.
    struct Shown {
        std::array<Cell, cellCount> cells{};  // as frameOf gives them
        std::array<bool, cellCount> known{};
        int sgr = -1;            // attribute the terminal draws with; -1 unknown
        int col = 0, row = 0;    // where the terminal's cursor is; 0 unknown
        int cursorVisible = -1;  // -1 unknown
    };

    // The screen as this terminal shows it: each cell reduced to what is
    // written for it (the code point only where it is shown, ch only where
    // its glyph is); the right half of a wide character is a blank marked
    // secondHalf.
    using Frame = std::array<Cell, cellCount>;
    Frame frameOf(const TextScreen& screen) const;
    std::string text(const Cell& shown) const;
    void hideCursor(Shown& t, std::string& out) const;
    void moveForWriting(Shown& t, std::string& out, const Frame& frame, int col, int row) const;
    void paintCells(Shown& t, std::string& out, const Frame& frame) const;
    // Rows top..bottom of the terminal moved up by amount (down when
    // negative), the rows that come in left to be painted.
    struct Move {
        int amount = 0, top = 0, bottom = 0;
    };
    // The move that saves the most rows from being painted, when some row
    // of the screen is a row the terminal shows elsewhere.
    bool findMove(const Shown& t, const Frame& frame, Move& move) const;
    void applyMove(Shown& t, std::string& out, const Move& move) const;

    Options options_;
    Shown shown_;
    bool valid_ = false;
    int shapeSent_ = -1;  // cursor shape last sent; -1 none
    int shownRows_ = TextScreen::rows;
};
