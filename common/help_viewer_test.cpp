/*
 * Tests the help viewer from the reading of a section to the cells on the screen. The fixture
 * writes a small QVCONV.HLP, queues keys or mouse events and calls showHelp, which runs until the
 * queued input closes the window. The scripted keyboard keeps a copy of the screen for each key
 * read, and the tests compare rows and colours of these shots. The last part goes through the real
 * help files and checks that no word of a numbered section is lost on its way to the window.
 */
#include "common/help_viewer.h"

#include <gtest/gtest.h>

#include "common/runtime.h"
#include "common/screen.h"
#include "platform/cp437.h"
#include "tests/support/test_runtime.h"

namespace {

std::vector<std::string> words(const std::string& text) {
    std::vector<std::string> out;
    std::size_t at = 0;
    while ((at = text.find_first_not_of(' ', at)) != std::string::npos) {
        // For the last word end is npos: substr then takes the rest of the text, and the next
        // search from npos finds nothing and ends the loop.
        const std::size_t end = text.find(' ', at);
        out.push_back(text.substr(at, end - at));
        at = end;
    }
    return out;
}

// The characters an encoded line shows: colour switches dropped, runs spelled out.
std::string shownText(const std::string& encoded) {
    std::string shown;
    for (std::size_t i = 0; i < encoded.size();) {
        if (encoded[i] == encSetColour) {
            i += 2;
        } else if (encoded[i] == encRepeat) {
            // An incomplete repeat at the end shows nothing, just as the viewer drops it.
            if (i + 2 >= encoded.size()) break;
            shown.append(static_cast<unsigned char>(encoded[i + 1]), encoded[i + 2]);
            i += 3;
        } else {
            shown += encoded[i++];
        }
    }
    return shown;
}

std::string numberedLines(int from, int to) {
    std::string s;
    for (int i = from; i <= to; ++i) s += "line " + std::to_string(i) + "\r\n";
    return s;
}

// Sets the program name because the viewer derives the name of its file from it: QVCONV gives
// QVCONV.HLP. A shot is taken when a key is read, before the key acts, so shots[0] is the first
// page and shots[k] the screen after k keys. Mouse events leave no shot.
class HelpViewerTest : public SnapshotRuntimeTest {
protected:
    HelpViewerTest() {
        initScreen(rt);
        rt.programName = "QVCONV";
    }

    bool load(const std::string& fileBytes, const ShortString& marker, std::vector<ShortString>& lines) {
        tp.writeFile("QVCONV.HLP", fileBytes);
        return loadHelpSection(rt, "QVCONV.HLP", marker, lines);
    }
    // Columns 18..62 of a row: the help window with its frame.
    static std::string windowRow(const TextScreen& s, int row) {
        // Column 18 is index 17. The row is cut while it still has one byte per column; after the
        // conversion to UTF-8 a frame character takes several bytes.
        return cp437TextToUtf8(s.rowBytes(row).substr(17, 45));
    }
    // The text area of a window row, without trailing blanks.
    static std::string textRow(const TextScreen& s, int windowRow) {
        // Text row 1 is screen row 7, under the frame, and its 43 columns start at column 19,
        // index 18. For a blank row find_last_not_of gives npos, and npos + 1 is 0, so the result
        // is empty.
        std::string t = s.rowBytes(6 + windowRow).substr(18, 43);
        return t.substr(0, t.find_last_not_of(' ') + 1);
    }
};

struct LoadCase {
    const char* what;
    std::string file;
    ShortString marker;
    std::vector<ShortString> lines;  // empty: not found
};

TEST_F(HelpViewerTest, LoadsSections) {
    const std::string seventy(70, 'x');
    std::vector<ShortString> hundred;
    for (int i = 1; i <= 100; ++i) hundred.push_back("line " + std::to_string(i));
    const LoadCase cases[] = {
        {"marker with spaces around it", "intro\r\n  #5  \r\nA\r\nB\r\n#6\r\nC\r\n", "5", {"A", "B"}},
        {"leading zero does not match", "#05\r\nA\r\nB\r\n#6\r\n", "5", {}},
        {"context 0", "#1\r\none\r\n#0\r\nzero\r\n#2\r\n", "0", {"zero"}},
        {"first 100 of 150 lines", "#5\r\n" + numberedLines(1, 150) + "#6\r\n", "5", hundred},
        {"first 53 characters of a line", "#5\r\n" + seventy + "\r\n#6\r\n", "5", {std::string(53, 'x')}},
        {"the last line of the file", "#5\r\nA\r\nB\r\n", "5", {"A", "B"}},
        {"the last line without a line end", "#5\r\nA\r\nB", "5", {"A", "B"}},
        {"LF alone ends a line", "#5\nA\nB\n#6\n", "5", {"A", "B"}},
        {"Ctrl-Z ends the file", "#5\r\nA\r\nB\r\nC\r\n\x1A#6\r\nD\r\n", "5", {"A", "B", "C"}},
        {"any line starting with # ends the section", "#5\r\nA\r\n#\r\nB\r\n", "5", {"A"}},
        {"text lines keep their blanks, empty lines count",
         "#5\r\n  A  \r\n\r\nB\r\nC\r\n",
         "5",
         {"  A  ", "", "B", "C"}},
        {"a section without lines", "#5\r\n#6\r\nA\r\nB\r\n", "5", {}},
        {"a marker on the last line", "A\r\n#5", "5", {}},
        {"no such marker", "#4\r\nA\r\nB\r\n", "5", {}},
        {"the console section", "#H\r\nTitle\r\nUse it so\r\n#1\r\n", "H", {"Title", "Use it so"}},
    };
    for (const LoadCase& c : cases) {
        // The old entry shows that a successful load replaces what the vector held instead of
        // adding to it.
        std::vector<ShortString> lines{"stale"};
        EXPECT_EQ(load(c.file, c.marker, lines), !c.lines.empty()) << c.what;
        if (!c.lines.empty()) {
            EXPECT_EQ(lines, c.lines) << c.what;
        }
    }
}

TEST_F(HelpViewerTest, AMissingOrUnreadableFileIsNotFound) {
    std::vector<ShortString> lines;
    EXPECT_FALSE(loadHelpSection(rt, "QVCONV.HLP", "5", lines));
    tp.writeFile("QVCONV.HLP", "#5\r\nA\r\nB\r\n#6\r\n");
    // The file now exists and holds section 5, so the false that follows comes from the failed
    // read alone.
    tp.files.failNth(FailingFileSystem::Op::Read, 1);
    EXPECT_FALSE(loadHelpSection(rt, "QVCONV.HLP", "5", lines));
}

// Twelve lines fill the window exactly, which is the largest section shown without paging. The
// second key must stay in the queue: it shows that one key was enough to close the window.
TEST_F(HelpViewerTest, OnePageEndsOnAnyKey) {
    tp.writeFile("QVCONV.HLP", "#7\r\n" + numberedLines(1, 12) + "#8\r\n");
    const std::string screenBefore = tp.screenDump();
    setCursorShape(rt, 1);
    keys.add({'x', 'y'});
    showHelp(rt, 7);

    ASSERT_EQ(keys.shots.size(), 1u);
    const MemoryScreen& shown = keys.shots[0];
    EXPECT_EQ(windowRow(shown, 6), "╔═[QVCONV.HLP]══════════════════════════════╗");
    EXPECT_EQ(textRow(shown, 1), "line 1");
    EXPECT_EQ(textRow(shown, 12), "line 12");
    EXPECT_EQ(windowRow(shown, 19), "╚═══════════════════════════ Press any key══╝");
    EXPECT_EQ(shown.cell(19, 7).attr, colourOf(rt, Palette::HelpText));
    // The footer ends two columns before the corner. Its 14 characters thus start at column 46,
    // which is the blank before "Press".
    EXPECT_EQ(shown.cell(46, 19).attr, colourOf(rt, Palette::WindowTitle));
    EXPECT_EQ(shown.cursorShape(), 0);

    // Closing the window has to bring back both the screen under it and the cursor shape set
    // before, although the cursor was hidden while the help was open.
    EXPECT_EQ(keys.remaining(), 1u);
    EXPECT_EQ(tp.screenDump(), screenBefore);
    EXPECT_EQ(tp.screen.cursorShape(), 1);
}

TEST_F(HelpViewerTest, ALongerSectionPagesUntilEsc) {
    tp.writeFile("QVCONV.HLP", "#7\r\n" + numberedLines(1, 30) + "#8\r\n");
    // The x has no meaning here and must neither scroll nor close. The digits stand for the keys
    // of the number pad, 3 for PgDn and 1 for End. Esc is the tenth key, so ten shots are taken
    // and z is left over.
    keys.add({'x', Key::PgDn, Key::Down, Key::End, Key::PgUp, Key::Up, '3', Key::Home, '1', Key::Esc, 'z'});
    showHelp(rt, 7);

    ASSERT_EQ(keys.shots.size(), 10u);
    EXPECT_EQ(windowRow(keys.shots[0], 19), "╚══ Up: ↑,PgUp - Down: ↓,PgDn - Quit: ESC ══╝");
    struct {
        const char* after;
        std::size_t shot;
        const char* firstLine;
        const char* lastLine;
    } pages[] = {
        {"start", 0, "line 1", "line 12"}, {"x", 1, "line 1", "line 12"},    {"PgDn", 2, "line 13", "line 24"},
        {"Down", 3, "line 14", "line 25"}, {"End", 4, "line 19", "line 30"}, {"PgUp", 5, "line 7", "line 18"},
        {"Up", 6, "line 6", "line 17"},    {"3", 7, "line 18", "line 29"},   {"Home", 8, "line 1", "line 12"},
        {"1", 9, "line 19", "line 30"},
    };
    for (const auto& p : pages) {
        EXPECT_EQ(textRow(keys.shots[p.shot], 1), p.firstLine) << p.after;
        EXPECT_EQ(textRow(keys.shots[p.shot], 12), p.lastLine) << p.after;
    }
    EXPECT_EQ(keys.remaining(), 1u);
}

TEST_F(HelpViewerTest, ThirteenLinesAreMoreThanAPage) {
    tp.writeFile("QVCONV.HLP", "#7\r\n" + numberedLines(1, 13) + "#8\r\n");
    keys.add({'x', Key::Down, Key::Down, Key::Esc});
    showHelp(rt, 7);
    ASSERT_EQ(keys.shots.size(), 4u);
    EXPECT_EQ(textRow(keys.shots[2], 1), "line 2");
    EXPECT_EQ(textRow(keys.shots[3], 12), "line 13");  // Down at the end does nothing
}

TEST_F(HelpViewerTest, LinesAreEncodedTexts) {
    // Byte 1 switches to the colour in the next byte; byte 2 repeats the character after its
    // count, so 2, 5 and * show five stars.
    tp.writeFile("QVCONV.HLP", "#7\r\nplain \x01\x0Cred\r\n\x02\x05*!\r\n#8\r\n");
    keys.add('x');
    showHelp(rt, 7);
    const MemoryScreen& shown = keys.shots[0];
    EXPECT_EQ(textRow(shown, 1), "plain red");
    EXPECT_EQ(shown.cell(19, 7).attr, colourOf(rt, Palette::HelpText));
    // "plain " takes the six columns 19 to 24, so the switched colour starts at 25. The two bytes
    // of the switch take no column.
    EXPECT_EQ(shown.cell(25, 7).attr, colourOf(rt, Palette::Spare12));
    EXPECT_EQ(textRow(shown, 2), "*****!");
}

TEST_F(HelpViewerTest, ALineTooWideBreaksAtAWordAndGoesOnInItsColourAndIndent) {
    // The first row up to "without" is exactly 43 columns wide. The next piece is a blank, so the
    // break falls there and no word moves down but "its".
    tp.writeFile("QVCONV.HLP",
                 "#7\r\n"
                 "  Type \x01\x0C"
                 "the worksheet's name with or without its\r\n"
                 "next line\r\n"
                 "#8\r\n");
    keys.add('x');
    showHelp(rt, 7);
    const MemoryScreen& shown = keys.shots[0];
    EXPECT_EQ(textRow(shown, 1), "  Type the worksheet's name with or without");
    EXPECT_EQ(textRow(shown, 2), "  its");
    EXPECT_EQ(textRow(shown, 3), "next line");
    EXPECT_EQ(shown.cell(21, 7).attr, colourOf(rt, Palette::HelpText));
    EXPECT_EQ(shown.cell(21, 8).attr, colourOf(rt, Palette::Spare12)) << "the continuation keeps the colour";
    // Column 19 is a blank of the indent: the colour is set before the indent is written, so it
    // covers these cells too.
    EXPECT_EQ(shown.cell(19, 8).attr, colourOf(rt, Palette::Spare12));
}

TEST_F(HelpViewerTest, AWordWiderThanTheWindowBreaksAtItsEdgeAndARuleIsCut) {
    // 53 letters without a blank break into 43 and 10. The run of 0xC8 = 200 signs is cut to 43
    // instead of being continued, and the ! behind it starts a row of its own.
    tp.writeFile("QVCONV.HLP", "#7\r\n" + std::string(53, 'w') + "\r\n\x01\x0C\x02\xC8=!\r\nend\r\n#8\r\n");
    const std::string before = tp.screenDump();
    keys.add('x');
    showHelp(rt, 7);
    const MemoryScreen& shown = keys.shots[0];
    EXPECT_EQ(windowRow(shown, 7), "║" + std::string(43, 'w') + "║");
    EXPECT_EQ(textRow(shown, 2), std::string(10, 'w'));
    EXPECT_EQ(windowRow(shown, 9), "║" + std::string(43, '=') + "║");
    EXPECT_EQ(textRow(shown, 4), "!");
    EXPECT_EQ(textRow(shown, 5), "end");
    EXPECT_EQ(shown.cell(61, 9).attr, colourOf(rt, Palette::Spare12));
    // Columns 63 to 80, right of the window, must stay blank while the overlong lines are shown.
    EXPECT_EQ(shown.rowBytes(7).substr(62), std::string(18, ' '));
    EXPECT_EQ(tp.screenDump(), before);
}

TEST_F(HelpViewerTest, TheWheelScrollsThreeLines) {
    tp.writeFile("QVCONV.HLP", "#7\r\n" + numberedLines(1, 30) + "#8\r\n");
    const MouseEvent down{MouseEvent::Action::wheelDown, MouseEvent::Button::none, 30, 10, 0};
    const MouseEvent up{MouseEvent::Action::wheelUp, MouseEvent::Button::none, 30, 10, 0};
    const MouseEvent click{MouseEvent::Action::press, MouseEvent::Button::left, 30, 10, 0};
    keys.addMouse(down);
    keys.addMouse(down);
    keys.add('x');
    keys.addMouse(up);
    keys.addMouse(click);
    keys.add('x');
    keys.add(Key::End);
    keys.addMouse(down);
    keys.add('x');
    keys.add(Key::Esc);
    showHelp(rt, 7);
    ASSERT_EQ(keys.shots.size(), 5u);
    EXPECT_EQ(textRow(keys.shots[0], 1), "line 7");
    EXPECT_EQ(textRow(keys.shots[1], 1), "line 4");
    EXPECT_EQ(textRow(keys.shots[3], 12), "line 30") << "not beyond the end";
    EXPECT_EQ(keys.remaining(), 0u);
}

// Every numbered section of every help file, paged through line by line:
// each word of the file's section shows in the window, in order.
TEST(HelpFiles, EveryWordOfEverySectionShowsInItsWindow) {
    // The sections are split up here anew, without loadHelpSection. Its limits are not applied, so
    // a word lost because a line passes 53 characters or a section 100 lines makes the test fail.
    for (const char* program : {"QVCARVE", "QVCONV", "QVSHEET"}) {
        const std::string file = readSourceFile(std::string("help/") + program + ".HLP");
        std::vector<std::pair<std::string, std::vector<std::string>>> sections;
        std::size_t at = 0;
        while (at < file.size()) {
            std::size_t end = file.find('\n', at);
            if (end == std::string::npos) end = file.size();
            std::string line = file.substr(at, end - at);
            if (!line.empty() && line.back() == '\r') line.pop_back();
            at = end + 1;
            if (!line.empty() && line[0] == '#') {
                const bool numbered = line.size() > 1 && line.find_first_not_of("0123456789", 1) == std::string::npos;
                // A marker that is no number gets an empty name. It is still entered, so that its
                // words do not count for the section before it, and it is skipped below.
                sections.push_back({numbered ? line.substr(1) : "", {}});
            } else if (!sections.empty()) {
                for (const std::string& word : words(shownText(line))) sections.back().second.push_back(word);
            }
        }
        for (const auto& [context, expected] : sections) {
            if (context.empty()) continue;
            const std::string what = std::string(program) + " #" + context;
            TestPlatform tp;
            ScriptKeyboard keys{&tp.clock, &tp.screen};
            Platform platform{tp.screen, keys, tp.clock, tp.files, tp.console};
            Runtime rt{platform, {}};
            initScreen(rt);
            rt.programName = program;
            tp.writeFile(std::string(program) + ".HLP", file);
            // Down moves one row at a time, so no row is passed over. A section that fits on one
            // page closes at the first of these keys.
            keys.add(std::vector<KeyCode>(300, Key::Down));
            keys.add(Key::Esc);
            showHelp(rt, std::stoi(context));
            std::vector<std::string> seen;
            const auto rows = [](const MemoryScreen& s) {
                std::vector<std::string> r;
                for (int row = 1; row <= 12; ++row) r.push_back(s.rowBytes(6 + row).substr(18, 43));
                return r;
            };
            ASSERT_FALSE(keys.shots.empty()) << what;
            std::vector<std::string> shownRows = rows(keys.shots[0]);
            for (std::size_t k = 1; k < keys.shots.size(); ++k) {
                const std::vector<std::string> page = rows(keys.shots[k]);
                // Down on the last page changes nothing, so two equal pages in a row mean that the
                // end is reached.
                if (page == rows(keys.shots[k - 1])) break;
                // The first page gave all its rows. Each step after it brings one new row, at the
                // bottom, and adding more would count words twice.
                shownRows.push_back(page.back());
            }
            for (const std::string& row : shownRows)
                for (const std::string& word : words(row)) seen.push_back(word);
            EXPECT_EQ(seen, expected) << what;
        }
    }
}

// The file is there but has no section 12 between 11 and 13. The panel names the file and the
// number asked for.
TEST_F(HelpViewerTest, NotFoundPanel) {
    tp.writeFile("QVCONV.HLP", "#11\r\nA\r\nB\r\n#13\r\n");
    keys.add('x');
    showHelp(rt, 12);
    ASSERT_EQ(keys.shots.size(), 1u);
    const char* expected[] = {
        "╔═[QVCONV.HLP]══════════════════════════════╗", "║                                           ║",
        "║ QVCONV : Help                             ║", "║ ─────────────                             ║",
        "║ Help file not found or incorrect.         ║", "║ (File QVCONV.HLP # 12)                    ║",
        "║                                           ║", "║                                           ║",
        "║                                           ║", "║                                           ║",
        "║  Press any key                            ║", "║                                           ║",
        "║                                           ║", "╚═══════════════════════════════════════════╝",
    };
    // Row 6 is the top frame and row 19 the bottom one, so the whole window is compared, blank
    // rows included.
    for (int r = 6; r <= 19; ++r) EXPECT_EQ(windowRow(keys.shots[0], r), expected[r - 6]) << "row " << r;
}

// Without a file the panel must look the same; the number in it is again the one given to
// showHelp.
TEST_F(HelpViewerTest, NoHelpFileShowsTheSamePanel) {
    keys.add('x');
    showHelp(rt, 3);
    EXPECT_EQ(windowRow(keys.shots[0], 11), "║ (File QVCONV.HLP # 3)                     ║");
}

}  // namespace
