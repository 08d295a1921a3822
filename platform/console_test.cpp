/*
 * Sends all 256 byte values through the console's output calls and checks what the capturing
 * console collected. Outside text must come out as one glyph per byte, while text given to write
 * keeps its controls. The captured UTF-8 is decoded back to code points, so that glyphs can be
 * compared by position.
 */
#include "platform/console.h"

#include <algorithm>

#include <gtest/gtest.h>

#include "platform/cp437.h"
#include "platform/testing/captured_console.h"

namespace {

// The code points of UTF-8 text, to count what a terminal shows.
std::u32string codePoints(const std::string& utf8) {
    std::u32string out;
    for (std::size_t i = 0; i < utf8.size();) {
        const auto b = static_cast<unsigned char>(utf8[i]);
        const int length = b < 0x80 ? 1 : b < 0xE0 ? 2 : b < 0xF0 ? 3 : 4;
        // The shift leaves just the payload bits of the lead byte: for length 3 the mask is 0x0F,
        // so E2 96 88 starts as 2 and ends as 0x2588. The input must hold whole characters, as the
        // bytes that follow are read unchecked.
        char32_t cp = length == 1 ? b : b & (0x7F >> length);
        for (int k = 1; k < length; ++k) cp = (cp << 6) | (static_cast<unsigned char>(utf8[i + k]) & 0x3F);
        out += cp;
        i += static_cast<std::size_t>(length);
    }
    return out;
}

TEST(ConsoleTest, TextFromOutsideIsShownGlyphForByteAndNeverActsOnTheTerminal) {
    std::string every;
    for (int b = 0; b < 256; ++b) every += static_cast<char>(b);
    CapturedConsole console;
    console.writeVisible(every);
    console.writeVisibleLines({every, every});
    console.writeErrorLine(every);
    for (const std::string* out : {&console.text, &console.errorText}) {
        std::string shownOnly = *out;
        ASSERT_EQ(shownOnly.back(), '\n');
        for (std::size_t p; (p = shownOnly.find('\n')) != std::string::npos;) shownOnly.erase(p, 1);
        for (char c : shownOnly) {
            const auto b = static_cast<unsigned char>(c);
            EXPECT_TRUE(b >= 0x20 && b != 0x7F) << "byte " << int(b) << " reaches the terminal";
        }
        const std::u32string glyphs = codePoints(shownOnly);
        // The ordinary text holds 768 glyphs (three runs), the error text 256, so i % 256 is the
        // byte behind glyph i.
        ASSERT_EQ(glyphs.size() % 256, 0u);
        for (std::size_t i = 0; i < glyphs.size(); ++i) {
            EXPECT_EQ(glyphs[i], cp437CodePoint(static_cast<std::uint8_t>(i % 256))) << i;
            // C1 controls are no glyphs either.
            EXPECT_FALSE(glyphs[i] >= 0x80 && glyphs[i] < 0xA0) << i;
        }
    }
    // Only the line ends of the lines and of the error line end lines.
    EXPECT_EQ(std::count(console.text.begin(), console.text.end(), '\n'), 2);
    EXPECT_EQ(std::count(console.errorText.begin(), console.errorText.end(), '\n'), 1);
}

TEST(ConsoleTest, TheProgramsOwnTextKeepsItsControls) {
    CapturedConsole console;
    console.write("a\r\n\b\a\x8e");
    EXPECT_EQ(console.text, "a\r\n\b\a\u00C4");
}

}  // namespace
