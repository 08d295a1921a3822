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
// Every glyph is taken to be one column wide. The box and shade glyphs are
// of East Asian "ambiguous" width, so a terminal set to draw those wide (a
// common CJK setting) breaks the grid; nothing here can detect that.
class ScreenRenderer {
public:
    struct Options {
        bool utf8 = true;           // else ASCII stand-ins for the glyphs
        bool linuxConsole = false;  // cursor shapes as the Linux console sets them
    };

    explicit ScreenRenderer(Options options) : options_(options) {}
    ScreenRenderer() : ScreenRenderer(Options{}) {}

    // Empty when the terminal already shows the screen.
    std::string render(const TextScreen& screen);
    // The terminal's contents are unknown (resize, resume, another program
    // drew on it): the next render clears it and paints every cell.
    void invalidate();
    // Was a cursor shape ever sent? Then leaving must reset it.
    bool changedCursorShape() const { return shapeSent_ >= 0; }

private:
    std::string glyph(std::uint8_t ch) const;

    Options options_;
    std::array<Cell, TextScreen::columns * TextScreen::rows> shown_{};
    bool valid_ = false;
    int sgr_ = -1;            // attribute the terminal draws with; -1 unknown
    int col_ = 0, row_ = 0;   // where the terminal's cursor is; 0 unknown
    int cursorVisible_ = -1;  // -1 unknown
    int shapeSent_ = -1;      // cursor shape last sent; -1 none
};
