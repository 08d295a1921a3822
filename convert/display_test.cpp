/*
 * Drives the display of a converted file with queued keys and checks the screen as it stood at
 * each key request. Shot 0 is the name field, and a normal run goes on with one shot per page
 * prompt and the name field again. The number of shots therefore proves how many prompts appeared,
 * and each test has to queue enough keys to leave the display, by Esc or by a program exit.
 */
#include "convert/converted_file_display.h"

#include <gtest/gtest.h>

#include "common/runtime.h"
#include "common/screen.h"
#include "tests/support/test_runtime.h"

namespace {

const std::string pagePrompt = "   Press any key to continue or [ESC] to stop";

// The display as QVCONV's options menu calls it: in the work area of
// columns 2-79, rows 4-22.
class DisplayTest : public SnapshotRuntimeTest {
protected:
    DisplayTest() {
        rt.programName = "QVCONV";
        initScreen(rt);
        // The screen has to be set up before the window is made. Columns 2 to 79 and rows 4 to 22
        // give 78 columns and 19 rows, the sizes used in the checks below.
        work = makeWindow(rt, 2, 4, 79, 22, Origin::Screen);
        activateWindow(rt, work);
    }

    // Row r of the work area (1-19) as the screen showed it at key request n.
    std::string area(std::size_t n, int r) const { return keys.shots.at(n).rowText(r + 3).substr(1, 78); }
    // Fills a row to the full 78 columns, so a comparison also catches characters left over on the
    // right. The text must not be longer than 78, or the subtraction wraps around.
    static std::string padded(const std::string& s) { return s + std::string(78 - s.size(), ' '); }
    bool showsPagePrompt(std::size_t n) const {
        return keys.shots.at(n).rowText(24).substr(2, pagePrompt.size()) == pagePrompt;
    }
    // The prompt has 30 characters from offset 4, so the name typed or proposed starts at offset
    // 34 of the row, where later tests look for it.
    bool showsNameField(std::size_t n) const { return area(n, 9).substr(4, 30) == "Name of file to be displayed: "; }

    Window* work = nullptr;
};

std::string numberedLines(int from, int to) {
    std::string s;
    for (int i = from; i <= to; ++i) s += "LINE" + std::to_string(i) + "\r\n";
    return s;
}

TEST_F(DisplayTest, PagesHoldEighteenRowsAndLongLinesCountTheirRows) {
    const std::string line77(77, 'W');
    const std::string line78(78, 'X');
    struct Case {
        const char* what;
        std::string file;
        std::vector<std::vector<std::string>> pages;  // the work area's rows on each page
    };
    auto rows = [](int from, int to) {
        std::vector<std::string> r;
        for (int i = from; i <= to; ++i) r.push_back("LINE" + std::to_string(i));
        return r;
    };
    auto plus = [](std::vector<std::string> a, const std::vector<std::string>& b) {
        a.insert(a.end(), b.begin(), b.end());
        return a;
    };
    // A line of 78 fills its row and takes a second, blank one; a line of 77 takes one. So 16
    // short lines and a line of 78 make 18 rows and fit, while 17 would make 19 and push the long
    // line to the next page. An empty file still shows one page with its prompt.
    const Case cases[] = {
        {"18 short lines", numberedLines(1, 18), {rows(1, 18)}},
        {"19 short lines", numberedLines(1, 19), {rows(1, 18), rows(19, 19)}},
        {"16 lines and one of 78", numberedLines(1, 16) + line78 + "\r\n", {plus(rows(1, 16), {line78, ""})}},
        {"17 lines and one of 78", numberedLines(1, 17) + line78 + "\r\n", {rows(1, 17), {line78, ""}}},
        {"17 lines and one of 77", numberedLines(1, 17) + line77 + "\r\n", {plus(rows(1, 17), {line77})}},
        {"an empty file", "", {{}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        keys.shots.clear();
        tp.writeFile("OUT.TXT", c.file);
        keys.add(Key::Enter);
        // One key for each page prompt, after the Enter that accepts the name; the Esc then leaves
        // the name field that comes back.
        for (std::size_t p = 0; p < c.pages.size(); ++p) keys.add('x');
        keys.add(Key::Esc);
        displayConvertedFile(rt, "OUT.TXT");

        ASSERT_EQ(keys.shots.size(), c.pages.size() + 2) << "name, one prompt per page, name again";
        for (std::size_t p = 0; p < c.pages.size(); ++p) {
            const std::size_t shot = p + 1;
            EXPECT_TRUE(showsPagePrompt(shot)) << "page " << p + 1;
            const auto& page = c.pages[p];
            // Goes through all 19 rows, not just the filled ones, so that text left from the page
            // before is noticed.
            for (int r = 1; r <= 19; ++r) {
                const std::string expected = r <= static_cast<int>(page.size()) ? page[r - 1] : "";
                EXPECT_EQ(area(shot, r), padded(expected)) << "page " << p + 1 << " row " << r;
            }
        }
        EXPECT_TRUE(showsNameField(c.pages.size() + 1));
        EXPECT_EQ(keys.remaining(), 0u);
    }
}

TEST_F(DisplayTest, LongLinesAreCutTo255CharactersAndAnyLineEndWorks) {
    tp.writeFile("OUT.TXT", std::string(300, 'A') + "\r\nLF ONLY\nCR ONLY\rLAST\x1a\x1a");
    keys.add({Key::Enter, 'x', Key::Esc});
    displayConvertedFile(rt, "OUT.TXT");

    ASSERT_EQ(keys.shots.size(), 3u);
    EXPECT_EQ(area(1, 1), std::string(78, 'A'));
    EXPECT_EQ(area(1, 3), std::string(78, 'A'));
    // The 300 characters are cut to 255, which take three full rows of 78 and a fourth of 255 -
    // 234 = 21. The next line starts on row 5, so the 45 characters cut off must not appear
    // anywhere.
    EXPECT_EQ(area(1, 4), padded(std::string(255 - 3 * 78, 'A')));
    EXPECT_EQ(area(1, 5), padded("LF ONLY"));
    EXPECT_EQ(area(1, 6), padded("CR ONLY"));
    EXPECT_EQ(area(1, 7), padded("LAST")) << "a last line without its line end, the Ctrl-Z dropped";
    EXPECT_EQ(area(1, 8), padded(""));
}

// The two files show the same é from different bytes: C3 A9 is decoded and becomes 0x82 of code
// page 437, while a lone 0x82 is not valid UTF-8 and is shown as it is.
TEST_F(DisplayTest, AUtf8FileShowsItsCharactersAndAnyOtherItsBytes) {
    struct Case {
        const char* what;
        std::string bytes;
        std::string shown;  // code page 437
    } cases[] = {
        {"UTF-8", "\"Caf\xC3\xA9 M\xC3\xBCller\",\"\xE2\x95\x94\"\r\n", "\"Caf\x82 M\x81ller\",\"\xC9\""},
        {"code page 437 bytes", "\"Caf\x82\"\r\n", "\"Caf\x82\""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        tp.writeFile("OUT.CSV", c.bytes);
        keys.shots.clear();
        // Enter accepts the name, the first Esc stops at the page prompt and the second leaves the
        // name field.
        keys.add({Key::Enter, Key::Esc, Key::Esc});
        displayConvertedFile(rt, "OUT.CSV");
        ASSERT_GE(keys.shots.size(), 2u);
        EXPECT_EQ(keys.shots[1].rowBytes(4).substr(1, c.shown.size()), c.shown);
    }
}

TEST_F(DisplayTest, EscAtAPagePromptStopsThisFileAtOnce) {
    // Sixty lines would need four pages, so a return to the name field after one prompt can only
    // come from the Esc.
    tp.writeFile("OUT.TXT", numberedLines(1, 60));
    keys.add({Key::Enter, Key::Esc, Key::Esc});
    displayConvertedFile(rt, "OUT.TXT");

    ASSERT_EQ(keys.shots.size(), 3u);
    EXPECT_TRUE(showsPagePrompt(1));
    EXPECT_TRUE(showsNameField(2));
    EXPECT_FALSE(showsPagePrompt(2)) << "the status line is gone";
    EXPECT_EQ(area(2, 9).substr(34, 7), "OUT.TXT") << "the field keeps its text";
}

TEST_F(DisplayTest, MissingFileBeepsAndKeepsTheNameForCorrection) {
    // The 'x' answers the error message. The name field then comes back with the wrong name still
    // in it, and Esc leaves it.
    keys.add({Key::Enter, 'x', Key::Esc});
    displayConvertedFile(rt, "NOSUCH.TXT");

    ASSERT_EQ(keys.shots.size(), 3u);
    EXPECT_EQ(tp.screen.beeps, 1);
    const std::string message = "File NOSUCH.TXT not found, press any key";
    EXPECT_EQ(keys.shots[1].rowText(22).substr(2, message.size()), message);
    EXPECT_TRUE(showsNameField(2));
    EXPECT_EQ(area(2, 9).substr(34, 10), "NOSUCH.TXT");
}

TEST_F(DisplayTest, EscInTheNameFieldShowsNothing) {
    tp.writeFile("OUT.TXT", "DATA\r\n");
    keys.add(Key::Esc);
    displayConvertedFile(rt, "OUT.TXT");
    EXPECT_EQ(keys.shots.size(), 1u);
    EXPECT_TRUE(showsNameField(0));
    EXPECT_EQ(area(0, 9).substr(34, 7), "OUT.TXT") << "the file just written is proposed";
}

TEST_F(DisplayTest, WildcardsOpenTheChooserForAnyExtension) {
    tp.writeFile("A.LST", "FROM THE LIST\r\n");
    // The first Enter accepts "*" and opens the chooser, the second picks the file there, and the
    // third accepts the name now in the field. The 'x' answers the page prompt and Esc leaves,
    // which makes five shots.
    keys.add({Key::Enter, Key::Enter, Key::Enter, 'x', Key::Esc});
    displayConvertedFile(rt, "*");

    ASSERT_EQ(keys.shots.size(), 5u);
    EXPECT_NE(keys.shots[1].rowText(3).find("A.LST"), std::string::npos) << "the chooser lists the file";
    EXPECT_NE(area(2, 9).find("A.LST"), std::string::npos) << "the choice is put into the field";
    EXPECT_EQ(area(3, 1), padded("FROM THE LIST"));
}

TEST_F(DisplayTest, F1ShowsTheHelpOfTheNameField) {
    keys.add({Key::F1, 'x', Key::Esc});
    displayConvertedFile(rt, "OUT.TXT");
    ASSERT_EQ(keys.shots.size(), 3u);
    EXPECT_NE(keys.shots[1].rowText(7).find("Name of file to be displayed"), std::string::npos)
        << "help section 43:\n"
        << keys.shots[1].rowText(7);
}

TEST_F(DisplayTest, AFileThatCannotBeOpenedEndsTheProgramWithTheReadError) {
    tp.writeFile("OUT.TXT", "DATA\r\n");
    // The file exists, so the name gets past the check for a missing file and it is the open that
    // fails. Unlike a missing file, this ends the program once the message is answered, so no Esc
    // is queued.
    tp.files.failFrom(FailingFileSystem::Op::Open, 1);
    keys.add({Key::Enter, 'x'});
    EXPECT_THROW(displayConvertedFile(rt, "OUT.TXT"), ProgramExit);
    ASSERT_EQ(keys.shots.size(), 2u);
    const std::string message = "Error reading file: OUT.TXT, press any key";
    EXPECT_EQ(keys.shots[1].rowText(22).substr(2, message.size()), message);
}

}  // namespace
