/*
 * Drives the chooser and the name field with queued keys and mouse events on an in-memory screen,
 * using real files in a test directory. A test first writes its files and queues its keys, since
 * the call under test runs to its end and reads them as it goes. Afterwards it checks the returned
 * name and key number, the keys left over, and the screen shots taken while keys were read. The
 * batch tests read the message file instead of a shot.
 */
#include "common/file_chooser.h"

#include <filesystem>

#include <gtest/gtest.h>

#include "common/batch_log.h"
#include "common/runtime.h"
#include "common/screen.h"
#include "platform/cp437.h"
#include "tests/support/test_runtime.h"

namespace {

// Enter is key number 0 and Esc is 1 in the field's numbering.
const IndexSet enterOnly = indexSetOf({0});
const IndexSet escOnly = indexSetOf({1});

class FileChooserTest : public SnapshotRuntimeTest {
protected:
    FileChooserTest() {
        initScreen(rt);
        // The help test depends on this name: its help file is QVCONV.HLP.
        rt.programName = "QVCONV";
    }

    // The current directory as the dialogues write it, with a backslash.
    ShortString here() { return rt.platform.files.currentDirectory() + "\\"; }
    // The chooser window's text area, code page 437.
    static std::string chooserLine(const TextScreen& s, int windowRow) {
        // The window covers columns 3 to 50 from row 2 down. Without its frame that leaves 46
        // columns starting at column 4, which is offset 3, and window row 1 is screen row 3.
        return s.rowBytes(2 + windowRow).substr(3, 46);
    }
    // Asks at column 1 of row 10 with help context 40 and default extension QVR, in a window of
    // its own, so the row is put back at the end.
    int ask(ShortString& name, FileMode mode, const IndexSet& cancel = escOnly) {
        return askFileName(rt, 1, 10, "File name: ", name, enterOnly, cancel, 40, "QVR", mode, false);
    }
};

// The names cover the edges of the 12-character column: one that fills it exactly, a long one
// without an extension, and one whose shortened stem would end in a dot. The widest size fills its
// 7 places.
TEST(FileEntryTest, ItemText) {
    struct {
        const char* name;
        std::int32_t size;
        const char* text;
    } cases[] = {
        {"SALES.QVR", 1234, " SALES.QVR    \xB3 03/07/89 \xB3 14:05:10 \xB3    1234"},
        {"A", 0, " A            \xB3 03/07/89 \xB3 14:05:10 \xB3       0"},
        {"ABCDEFGH.XYZ", 9999999, " ABCDEFGH.XYZ \xB3 03/07/89 \xB3 14:05:10 \xB3 9999999"},
        {"quarterly_report.txt", 5, " quarter~.txt \xB3 03/07/89 \xB3 14:05:10 \xB3       5"},
        {"VERYLONGFILENAME", 5, " VERYLONGFIL~ \xB3 03/07/89 \xB3 14:05:10 \xB3       5"},
        {"archive.tar.gz", 5, " archive~.gz  \xB3 03/07/89 \xB3 14:05:10 \xB3       5"},
    };
    for (const auto& c : cases) {
        FileEntry e;
        e.name = c.name;
        e.size = c.size;
        e.dateTime = packDosDateTime(1989, 3, 7, 14, 5, 10);
        EXPECT_EQ(e.itemText(), c.text) << c.name;
        // Shortening is for display and must leave the stored name whole, because chooseFile
        // returns that one.
        EXPECT_EQ(e.name, c.name);
    }
}

TEST(FileNameCharsTest, WhatANameFieldTakes) {
    const std::string accepted[] = {
        "ubuntu-18.04_df.out",
        "c++",
        "user@host",
        "100%",
        "a=b",
        "~backup",
        "x,y",
        "AZaz09",
        "../data/x.txt",
        "C:\\DATA\\*.QV?",
        "!#$&'()[]{}^`|;<>\"",
    };
    for (const std::string& text : accepted)
        for (unsigned char c : text) EXPECT_TRUE(fileNameChars[c]) << text << ": " << c;
    // Blanks, control characters, DEL and code page 437 letters are no name characters.
    for (unsigned char c : std::string("\t\r\n \x7F\x81\xE1\xFF", 9)) EXPECT_FALSE(fileNameChars[c]) << int(c);
    EXPECT_FALSE(fileNameChars[0]);
}

// B.QVR is written before A.QVR, so the order on the screen has to come from sorting. The other
// entries each miss the list for a different reason: another extension, a hidden name, or being a
// directory.
TEST_F(FileChooserTest, ListsOnlyPlainFilesInNameOrder) {
    tp.writeFile("B.QVR", "12345");
    tp.writeFile("A.QVR", "1");
    tp.writeFile("C.TXT", "1");
    tp.writeFile(".HIDDEN.QVR", "1");
    std::filesystem::create_directory(tp.dir() / "D.QVR");
    tp.writeFile("quarterly_report.qvr", "1");
    keys.add({Key::Down, Key::Enter});
    ShortString name = "unchanged";
    EXPECT_TRUE(chooseFile(rt, "*.QVR", name, "QVR"));
    EXPECT_EQ(name, here() + "B.QVR");

    // shots[n] holds the screen as it stood when key n, counted from 0, was read. Shot 0 therefore
    // shows the list before Down moves the highlight.
    const MemoryScreen& shown = keys.shots[0];
    EXPECT_EQ(cp437TextToUtf8(shown.rowBytes(2).substr(2, 3)), "╔═[");
    EXPECT_NE(shown.rowBytes(2).find("\\*.QVR]"), std::string::npos);
    EXPECT_EQ(shown.rowBytes(23).substr(20, 27), " Quit: ESC - Accept: ENTER ");
    EXPECT_EQ(chooserLine(shown, 1).substr(0, 16), " A.QVR        \xB3 ");
    // Offset 38 is where the size starts: 13 for the name, 8 each for date and time, and three
    // bars of 3. The 7 size places and one spare column make up the rest of the 46.
    EXPECT_EQ(chooserLine(shown, 1).substr(38), "      1 ");
    EXPECT_EQ(chooserLine(shown, 2).substr(0, 16), " B.QVR        \xB3 ");
    EXPECT_EQ(chooserLine(shown, 2).substr(38), "      5 ");
    EXPECT_EQ(chooserLine(shown, 3).substr(0, 16), " quarter~.qvr \xB3 ");
    // An empty fourth row shows that the text file, the hidden file and the directory were left
    // out.
    EXPECT_EQ(chooserLine(shown, 4), std::string(46, ' '));
    EXPECT_EQ(shown.cell(4, 3).attr, colourOf(rt, Palette::ChooserHighlight));
    EXPECT_EQ(shown.cell(4, 4).attr, colourOf(rt, Palette::ChooserLine));
}

TEST_F(FileChooserTest, AClickChoosesAFile) {
    tp.writeFile("A.QVR", "1");
    tp.writeFile("B.QVR", "1");
    tp.writeFile("quarterly_report.qvr", "1");
    // The third line of the list is row 5 of the screen, inside the frame.
    keys.addMouse({MouseEvent::Action::press, MouseEvent::Button::left, 10, 5, 0});
    keys.addMouse({MouseEvent::Action::release, MouseEvent::Button::left, 10, 5, 0});
    ShortString name;
    EXPECT_TRUE(chooseFile(rt, "*.QVR", name, "QVR"));
    // The row clicked shows quarter~.qvr, yet the full stored name comes back.
    EXPECT_EQ(name, here() + "quarterly_report.qvr");
}

TEST_F(FileChooserTest, ALongNameIsChosenWhole) {
    tp.writeFile("quarterly_report.qvr", "1");
    keys.add(Key::Enter);
    ShortString name;
    // An empty mask means the current directory with the default extension. The lower-case file is
    // found by *.QVR, so matching ignores case.
    EXPECT_TRUE(chooseFile(rt, "", name, "QVR"));
    EXPECT_EQ(name, here() + "quarterly_report.qvr");
}

TEST_F(FileChooserTest, ALongPathIsChosenWholeAndItsPatternStaysInTheTitle) {
    // 36 characters plus 40 make a folder name of 76, too long for the 40-character title even
    // without the path before it.
    const std::string folder = "monthly-reports_2024+archive@server~" + std::string(40, 'f');
    std::filesystem::create_directory(tp.dir() / folder);
    tp.writeFile(folder + "/june-sales.qvr", "1");
    keys.add(Key::Enter);
    ShortString name;
    EXPECT_TRUE(chooseFile(rt, folder + "/", name, "QVR"));
    // The mask went in with a forward slash and comes back as a full path with backslashes.
    EXPECT_EQ(name, here() + folder + "\\june-sales.qvr");
    const std::string title = keys.shots[0].rowBytes(2);
    // The title keeps 20 characters of the start, three dots and the last 17. The pattern with its
    // backslash takes 6 of those 17, which leaves 11 of the folder's final letters.
    EXPECT_NE(title.find("..." + std::string(11, 'f') + "\\*.QVR]"), std::string::npos) << title;
}

TEST_F(FileChooserTest, ANameThatIsNoFileYetListsItsFolderByItsExtension) {
    tp.writeFile("A.CSV", "1");
    tp.writeFile("B.TXT", "1");
    keys.add(Key::Enter);
    ShortString name;
    // No SALES.CSV exists, so the name serves only to give the folder and the extension to list.
    EXPECT_TRUE(chooseFile(rt, "SALES.CSV", name, "CSV"));
    EXPECT_EQ(name, here() + "A.CSV");
    EXPECT_NE(keys.shots[0].rowBytes(2).find("\\*.CSV]"), std::string::npos) << keys.shots[0].rowBytes(2);
}

TEST_F(FileChooserTest, AFileThatIsThereListsItsFolderByTheDefaultExtension) {
    tp.writeFile("A.CSV", "1");
    tp.writeFile("B.TXT", "1");
    tp.writeFile("ORDERS.TXT", "1");
    keys.add({Key::Down, Key::Enter});
    ShortString name;
    // ORDERS.TXT exists, so its own extension is ignored and the default "*" gives *.*. The list
    // is then A.CSV, B.TXT, ORDERS.TXT, and one Down lands on B.TXT.
    EXPECT_TRUE(chooseFile(rt, "ORDERS.TXT", name, "*"));
    EXPECT_EQ(name, here() + "B.TXT");
    EXPECT_NE(keys.shots[0].rowBytes(2).find("\\*.*]"), std::string::npos) << keys.shots[0].rowBytes(2);
}

TEST_F(FileChooserTest, EscChoosesNothingAndTheScreenComesBack) {
    tp.writeFile("A.QVR", "1");
    const std::string before = tp.screenDump();
    keys.add(Key::Esc);
    ShortString name = "unchanged";
    EXPECT_FALSE(chooseFile(rt, "*.QVR", name, "QVR"));
    EXPECT_EQ(name, "unchanged");
    // The dump from before the call must match, which shows that closing the window restores what
    // it covered.
    EXPECT_EQ(tp.screenDump(), before);
}

TEST_F(FileChooserTest, NoMatchingFileShowsNoFile) {
    tp.writeFile("A.QVR", "1");
    // The message waits for a single key, so the second one has to be left in the queue.
    keys.add({'x', 'y'});
    ShortString name;
    EXPECT_FALSE(chooseFile(rt, "*.DAT", name, "QVR"));
    EXPECT_EQ(keys.remaining(), 1u);
    const MemoryScreen& shown = keys.shots[0];
    // The message starts with an empty line, which puts its text on window rows 2 and 3.
    EXPECT_EQ(chooserLine(shown, 1), std::string(46, ' '));
    EXPECT_EQ(chooserLine(shown, 2), " No file " + std::string(37, ' '));
    EXPECT_EQ(chooserLine(shown, 3), " Press any key to continue" + std::string(20, ' '));
}

TEST_F(FileChooserTest, APatternOpensTheChooser) {
    tp.writeFile("A1.DAT", "1");
    tp.writeFile("A2.DAT", "1");
    tp.writeFile("B.DAT", "1");
    keys.addText("a*.dat");
    // The first Enter turns the pattern into a chooser call, Down and Enter pick the second file,
    // and the last Enter accepts the name now in the field. Six typed characters and that first
    // Enter are keys 0 to 6, so shot 7 shows the list.
    keys.add({Key::Enter, Key::Down, Key::Enter, Key::Enter});
    ShortString name;
    EXPECT_EQ(ask(name, FileMode::Read), 0);
    EXPECT_EQ(name, here() + "A2.DAT");
    EXPECT_EQ(keys.remaining(), 0u);
    // The chooser lists only what the pattern matches.
    const MemoryScreen& listing = keys.shots[7];
    EXPECT_EQ(chooserLine(listing, 1).substr(0, 7), " A1.DAT");
    EXPECT_EQ(chooserLine(listing, 2).substr(0, 7), " A2.DAT");
    EXPECT_EQ(chooserLine(listing, 3), std::string(46, ' '));
}

TEST_F(FileChooserTest, F2OpensTheChooserForAnyName) {
    tp.writeFile("X.QVR", "1");
    // With an empty field F2 lists *.QVR. One Enter picks the file, the other accepts it.
    keys.add({Key::F2, Key::Enter, Key::Enter});
    ShortString name;
    EXPECT_EQ(ask(name, FileMode::Read), 0);
    EXPECT_EQ(name, here() + "X.QVR");
}

TEST_F(FileChooserTest, InBatchModeAPatternGoesToTheModeCheck) {
    rt.batchMode = true;
    rt.batchLog.open(rt.platform.files);
    tp.writeFile("A1.DAT", "1");
    ShortString name = "A*.DAT";
    // No keys are queued and no chooser opens. A name with a wildcard never counts as an existing
    // file, so the Read check refuses it although A1.DAT would match.
    EXPECT_EQ(ask(name, FileMode::Read), 1);
    EXPECT_EQ(name, "A*.DAT");
    EXPECT_EQ(tp.readFile("QVRBATCH.MSG"), "File A*.DAT not found, press any key\r\n");
}

TEST_F(FileChooserTest, BatchModeCompletesAndAcceptsTheGivenName) {
    rt.batchMode = true;
    ShortString name = "report";
    // The given name is completed and accepted without a key from the queue.
    EXPECT_EQ(ask(name, FileMode::NoCheck), 0);
    EXPECT_EQ(name, "report.qvr");
}

TEST_F(FileChooserTest, AnEmptyNameIsAcceptedOnlyWithoutCheck) {
    keys.add(Key::Enter);
    ShortString name;
    EXPECT_EQ(ask(name, FileMode::NoCheck), 0);
    EXPECT_EQ(name, "");

    // With a mode that checks, Enter on an empty field just edits again, without a message or a
    // beep, so Esc is needed to leave.
    keys.add({Key::Enter, Key::Esc});
    name = "";
    EXPECT_EQ(ask(name, FileMode::Create), 1);
    EXPECT_EQ(keys.remaining(), 0u);
    EXPECT_EQ(tp.screen.beeps, 0);
}

// The case is taken from the part after the last separator, either kind of slash, and a name that
// has an extension keeps it.
TEST_F(FileChooserTest, CompletesTheExtensionInTheCaseOfTheName) {
    struct {
        const char* typed;
        const char* name;
    } cases[] = {{"report", "report.qvr"},
                 {"REPORT", "REPORT.QVR"},
                 {" report.txt ", "report.txt"},
                 {"..\\data\\x", "..\\data\\x.qvr"},
                 {"my-data/q+1@x", "my-data/q+1@x.qvr"}};
    for (const auto& c : cases) {
        keys.addText(c.typed);
        keys.add(Key::Enter);
        ShortString name;
        EXPECT_EQ(ask(name, FileMode::NoCheck), 0) << c.typed;
        EXPECT_EQ(name, c.name);
    }
}

TEST_F(FileChooserTest, ARefusedNameIsAskedAgain) {
    tp.writeFile("THERE.QVR", "1");
    keys.addText("missing");
    // The 'k' dismisses the message. The field then still holds the refused name, which Ctrl-End
    // clears before the next one is typed.
    keys.add({Key::Enter, 'k', Key::CtrlEnd});
    keys.addText("there");
    keys.add(Key::Enter);
    ShortString name;
    EXPECT_EQ(ask(name, FileMode::Read), 0);
    // The name keeps the case it was typed in, though the file on disk is THERE.QVR.
    EXPECT_EQ(name, "there.qvr");
    // Seven letters and Enter are keys 0 to 7, so shot 8 is the message waiting for its key.
    const MemoryScreen& message = keys.shots[8];
    EXPECT_EQ(message.rowBytes(22).substr(2, 41), "File missing.qvr not found, press any key");
}

TEST_F(FileChooserTest, ThePathTakesTwoHundredAndFiftyFiveCharactersAndNoMore) {
    // 4 + 247 + 4 = 255 characters, the longest name the field takes. It has an extension already,
    // so nothing is added.
    const std::string path = "sub/" + std::string(247, 'x') + ".txt";
    keys.addText(path.c_str());
    keys.add(Key::Enter);
    ShortString name;
    EXPECT_EQ(ask(name, FileMode::NoCheck), 0);
    EXPECT_EQ(name, path);

    // 257 characters are typed here, and the field drops the last two.
    keys.addText((path + "yz").c_str());
    keys.add(Key::Enter);
    name.clear();
    EXPECT_EQ(ask(name, FileMode::NoCheck), 0);
    EXPECT_EQ(name.size(), 255u);
}

TEST_F(FileChooserTest, ANameTooLongWithItsExtensionIsRefusedNotCut) {
    rt.batchMode = true;
    rt.batchLog.open(rt.platform.files);
    // 252 characters fit by themselves, but ".qvr" would make 256. The name is refused and the
    // caller's text stays as it was.
    ShortString name(252, 'n');
    EXPECT_EQ(ask(name, FileMode::NoCheck), 1);
    EXPECT_EQ(name, std::string(252, 'n'));
    // The message shortens the name to 40 characters: 20 from the start, three dots and 17 from
    // the end, which are 13 letters and ".qvr".
    EXPECT_EQ(tp.readFile("QVRBATCH.MSG"),
              "File name too long: " + std::string(20, 'n') + "..." + std::string(13, 'n') + ".qvr, press any key\r\n");
}

TEST_F(FileChooserTest, F1ShowsTheHelpAndEditsAgain) {
    tp.writeFile("QVCONV.HLP", "#40\r\nNaming files\r\n#41\r\n");
    // The 'x' closes the help page and must not reach the field, so the name is unchanged when
    // Enter accepts it.
    keys.add({Key::F1, 'x', Key::Enter});
    ShortString name = "A.QVR";
    EXPECT_EQ(ask(name, FileMode::NoCheck), 0);
    EXPECT_EQ(name, "A.QVR");
    EXPECT_EQ(keys.shots[1].rowBytes(7).substr(18, 12), "Naming files");
}

TEST_F(FileChooserTest, ACancelKeyKeepsTheName) {
    keys.add({'x', Key::F10});
    ShortString name = "A.QVR";
    // F10 is key number 20. The typed 'x' changed the working copy only, and that is dropped on
    // cancel.
    EXPECT_EQ(ask(name, FileMode::NoCheck, indexSetOf({1, 20})), 20);
    EXPECT_EQ(name, "A.QVR");
}

TEST_F(FileChooserTest, TheFieldFollowsItsLabelAndTheRowComesBack) {
    writeAt(rt, 1, 10, ShortString(80, '#'), Palette::MenuText, Origin::Screen);
    const std::string before = tp.screen.rowBytes(10);
    keys.add(Key::Enter);
    ShortString name = "report.qvr";
    ask(name, FileMode::NoCheck);
    const MemoryScreen& editing = keys.shots[0];
    // The 11-character label and the 10-character name leave 59 of the 80 columns for the field's
    // filler.
    EXPECT_EQ(editing.rowBytes(10), "File name: report.qvr" + std::string(59, '_'));
    EXPECT_EQ(editing.cell(1, 10).attr, colourOf(rt, Palette::Label));
    EXPECT_EQ(editing.cell(12, 10).attr, colourOf(rt, Palette::FieldEdit));
    EXPECT_EQ(editing.cursorCol(), 12);
    EXPECT_EQ(tp.screen.rowBytes(10), before);
}

TEST_F(FileChooserTest, WithoutAWindowTheFinishedFieldStays) {
    keys.add(Key::Enter);
    ShortString name = "a.qvr";
    askFileName(rt, 1, 10, "File: ", name, enterOnly, escOnly, 40, "QVR", FileMode::NoCheck, true);
    // Without a window nothing is restored: the name and the filler stay, and the field changes
    // from the editing colour to the value colour.
    EXPECT_EQ(tp.screen.rowBytes(10).substr(0, 12), "File: a.qvr_");
    EXPECT_EQ(tp.screen.cell(7, 10).attr, colourOf(rt, Palette::Value));
}

}  // namespace
