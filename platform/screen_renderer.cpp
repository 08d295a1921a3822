#include "platform/screen_renderer.h"

#include "platform/cp437.h"

namespace {

int ansiColour(int pc) { return (pc & 1) << 2 | (pc & 2) | (pc & 4) >> 2; }

std::string moveTo(int col, int row) { return "\x1b[" + std::to_string(row) + ";" + std::to_string(col) + "H"; }

std::string cursorShapeSequence(int shape, bool linuxConsole) {
    if (linuxConsole) return shape == 2 ? "\x1b[?6c" : "\x1b[?2c";
    return shape == 2 ? "\x1b[1 q" : "\x1b[3 q";  // blinking block, blinking underline
}

}  // namespace

std::string sgrFor(std::uint8_t attribute) {
    const int fg = ((attribute & 0x08) ? 90 : 30) + ansiColour(attribute & 0x07);
    const int bg = ((attribute & 0x80) ? 100 : 40) + ansiColour((attribute >> 4) & 0x07);
    return "\x1b[0;" + std::to_string(fg) + ";" + std::to_string(bg) + "m";
}

std::string ScreenRenderer::glyph(std::uint8_t ch) const {
    if (options_.utf8) return cp437ToUtf8(ch);
    return std::string(1, cp437ToAscii(ch));
}

void ScreenRenderer::invalidate() {
    valid_ = false;
    sgr_ = -1;
    col_ = row_ = 0;
    cursorVisible_ = -1;
}

std::string ScreenRenderer::render(const TextScreen& screen) {
    std::string out;
    const auto hideCursor = [&] {
        if (cursorVisible_ != 0) out += "\x1b[?25l";
        cursorVisible_ = 0;
    };
    if (!valid_) {
        hideCursor();
        out += "\x1b[0m\x1b[2J";  // a larger terminal keeps nothing old beside the 80 x 25
        sgr_ = -1;
    }
    for (int row = 1; row <= TextScreen::rows; ++row) {
        for (int col = 1; col <= TextScreen::columns; ++col) {
            const Cell c = screen.cell(col, row);
            Cell& shown = shown_[(row - 1) * TextScreen::columns + (col - 1)];
            if (valid_ && c == shown) continue;
            hideCursor();
            if (row != row_ || col != col_) out += moveTo(col, row);
            if (c.attr != sgr_) {
                out += sgrFor(c.attr);
                sgr_ = c.attr;
            }
            out += glyph(c.ch);
            shown = c;
            row_ = row;
            // Without auto-wrap the cursor stays on the last column.
            col_ = col < TextScreen::columns ? col + 1 : 0;
        }
    }
    valid_ = true;

    const int shape = screen.cursorShape();
    if (shape == 0) {
        if (cursorVisible_ != 0) {
            out += "\x1b[?25l";
            cursorVisible_ = 0;
        }
    } else {
        const int col = screen.cursorCol(), row = screen.cursorRow();
        if (col != col_ || row != row_ || cursorVisible_ != 1) {
            out += moveTo(col, row);
            col_ = col;
            row_ = row;
        }
        if (shape != shapeSent_) {
            out += cursorShapeSequence(shape, options_.linuxConsole);
            shapeSent_ = shape;
        }
        if (cursorVisible_ != 1) {
            out += "\x1b[?25h";
            cursorVisible_ = 1;
        }
    }
    if (out.empty()) return out;
    // One synchronized update, so the terminal never shows half a frame.
    return "\x1b[?2026h" + out + "\x1b[?2026l";
}
