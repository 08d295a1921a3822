#include "platform/screen_renderer.h"

#include <gtest/gtest.h>

namespace {

const std::string begin = "\x1b[?2026h";
const std::string end = "\x1b[?2026l";

TEST(Sgr, MapsPcColoursToAnsi) {
    const struct {
        std::uint8_t attr;
        const char* sgr;
    } cases[] = {
        {0x07, "\x1b[0;37;40m"},   // light grey on black
        {0x01, "\x1b[0;34;40m"},   // blue: PC bit 0 is ANSI bit 2
        {0x04, "\x1b[0;31;40m"},   // red
        {0x06, "\x1b[0;33;40m"},   // brown
        {0x1E, "\x1b[0;93;44m"},   // yellow on blue
        {0x4F, "\x1b[0;97;41m"},   // white on red
        {0x70, "\x1b[0;30;47m"},   // black on light grey
        {0x08, "\x1b[0;90;40m"},   // dark grey
        {0x8C, "\x1b[0;91;100m"},  // blink bit: bright background
        {0xF0, "\x1b[0;30;107m"},
    };
    for (const auto& c : cases) EXPECT_EQ(sgrFor(c.attr), c.sgr) << int(c.attr);
}

TEST(ScreenRenderer, FirstFrameClearsAndPaintsEveryCell) {
    MemoryScreen screen;
    screen.setCell(80, 25, {'Z', 0x07});
    ScreenRenderer r;
    const std::string out = r.render(screen);
    const std::string head = begin + "\x1b[?25l\x1b[0m\x1b[2J\x1b[1;1H\x1b[0;37;40m" + std::string(80, ' ');
    EXPECT_EQ(out.substr(0, head.size()), head);
    // Row by row; the colour is sent once.
    EXPECT_NE(out.find("\x1b[2;1H" + std::string(80, ' ') + "\x1b[3;1H"), std::string::npos);
    EXPECT_NE(out.find("\x1b[25;1H" + std::string(79, ' ') + "Z"), std::string::npos);
    EXPECT_EQ(out.find("\x1b[0;", head.size()), std::string::npos);
    const std::string tail = "Z\x1b[1;1H\x1b[3 q\x1b[?25h" + end;
    EXPECT_EQ(out.substr(out.size() - tail.size()), tail);
}

TEST(ScreenRenderer, UnchangedScreenSendsNothing) {
    MemoryScreen screen;
    ScreenRenderer r;
    r.render(screen);
    EXPECT_EQ(r.render(screen), "");
}

TEST(ScreenRenderer, SendsOnlyChangedCellsAndColourChanges) {
    MemoryScreen screen;
    ScreenRenderer r;
    r.render(screen);
    screen.setCell(5, 3, {'A', 0x1E});
    screen.setCell(6, 3, {'B', 0x1E});
    screen.setCell(9, 3, {0xC9, 0x1E});  // a gap: the cursor jumps
    screen.setCell(1, 4, {'c', 0x07});
    EXPECT_EQ(r.render(screen), begin +
                                    "\x1b[?25l"
                                    "\x1b[3;5H\x1b[0;93;44mAB"
                                    "\x1b[3;9H\xe2\x95\x94"
                                    "\x1b[4;1H\x1b[0;37;40mc"
                                    "\x1b[1;1H\x1b[?25h" +
                                    end);
}

TEST(ScreenRenderer, CursorMovesAndShapes) {
    MemoryScreen screen;
    ScreenRenderer r;
    r.render(screen);
    screen.setCursor(10, 5);
    EXPECT_EQ(r.render(screen), begin + "\x1b[5;10H" + end);
    screen.setCursorShape(2);
    EXPECT_EQ(r.render(screen), begin + "\x1b[1 q" + end);
    screen.setCursorShape(0);
    EXPECT_EQ(r.render(screen), begin + "\x1b[?25l" + end);
    screen.setCell(1, 1, {'x', 0x07});  // a hidden cursor stays hidden while cells change
    EXPECT_EQ(r.render(screen), begin + "\x1b[1;1Hx" + end);
    EXPECT_TRUE(r.changedCursorShape());
}

TEST(ScreenRenderer, LinuxConsoleCursorShapes) {
    MemoryScreen screen;
    ScreenRenderer r(ScreenRenderer::Options{true, true});
    screen.setCursorShape(2);
    EXPECT_NE(r.render(screen).find("\x1b[?6c"), std::string::npos);
}

TEST(ScreenRenderer, InvalidateRepaintsEverything) {
    MemoryScreen screen;
    ScreenRenderer r;
    r.render(screen);
    r.invalidate();
    const std::string out = r.render(screen);
    EXPECT_NE(out.find("\x1b[2J"), std::string::npos);
    EXPECT_GT(out.size(), 2000u);
}

TEST(ScreenRenderer, AsciiStandInsWithoutUtf8) {
    MemoryScreen screen;
    ScreenRenderer r(ScreenRenderer::Options{false, false});
    r.render(screen);
    const std::uint8_t box[] = {0xC9, 0xCD, 0xBB, 0xBA, 0xB1, 0x10, 'k', 0x82};
    for (int i = 0; i < 8; ++i) screen.setCell(1 + i, 1, {box[i], 0x07});
    EXPECT_EQ(r.render(screen), begin + "\x1b[?25l+-+|#>k?\x1b[1;1H\x1b[?25h" + end);
}

}  // namespace
