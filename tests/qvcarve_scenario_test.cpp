// Whole runs of QVCARVE on the memory screen with scripted keys.
#include <algorithm>
#include <filesystem>

#include <gtest/gtest.h>

#include "common/program_error.h"
#include "common/runtime.h"
#include "prepare/qvcarve.h"
#include "tests/support/record_file_bytes.h"
#include "tests/support/test_platform.h"
#include "tests/support/test_runtime.h"

namespace {

// Drives whole QVCARVE runs, feeding them a report, saved descriptions and scripted keys, and
// compares the files, the log and the screens byte by byte or row by row. Interactive tests queue
// their keys first and then run with no arguments; the keyboard keeps a copy of the screen at each
// wait for a key, and the checks search those copies afterwards. Batch tests pass file names as
// arguments and read QVRBATCH.MSG and the console instead. The small builders at the top turn
// fields into stored bytes and marking steps into keys, so a test can state both ends in the same
// terms.
std::string word(int v) { return wordBytes(v); }

// A description record as stored.
std::string des(const std::string& name, char kind, int decimals, int integerWidth, int firstLine, int lastLine,
                int firstColumn, int lastColumn) {
    // The order changes here: decimals and integerWidth come before the lines and columns in des
    // but last in the helper. They are all int, so a mix-up compiles without a word.
    return descriptionRecordBytes(name, kind, firstLine, lastLine, firstColumn, lastColumn, decimals, integerWidth);
}
// The first record of a description has the same layout as a field, with the tag as its name and
// the mode letter as its kind. Its lines and columns count from 1 in the report, while those of
// the fields count from 0 within the record: column 17 of a record is stored as 16. In these tests
// 'T' goes with a REPORT.DEX file and 'A' with none.
std::string desHeader(char mode, int firstLine, int lastLine, int firstColumn, int lastColumn) {
    return des("Q&Vescrip.", mode, 0, 0, firstLine, lastLine, firstColumn, lastColumn);
}

using QvrField = FieldSpec;

// A record file as stored.
std::string qvr(const std::vector<QvrField>& fields, int recordCount, const std::string& data) {
    // data is the records end to end, each field padded to its width and nothing between them.
    // recordCount is given apart from it, so a test states both and they have to agree.
    return recordFileBytes(fields, recordCount, data);
}

std::vector<KeyCode> repeat(KeyCode k, int n) { return std::vector<KeyCode>(static_cast<std::size_t>(n), k); }

// Two two-line records: a name and an amount on the first line, a region
// on the second.
const std::string invoices =
    "ACME LTD        1,234.50\r\n"
    "  NORTH\r\n"
    "BOLT CO           750.00\r\n"
    "  SOUTH\r\n";

// The start of an interactive run: report, a source-file menu item, the
// proposed description and target names.
std::vector<KeyCode> openReport(char menuItem) {
    // The last two Enters accept the proposed names as they stand. The run then waits in whatever
    // the menu item leads to, so the keys that follow depend on menuItem.
    return keys({"REPORT.TXT", Key::Enter, menuItem, Key::Enter, Key::Enter});
}

// Marks lines 1-2, columns 1-24 as the record.
std::vector<KeyCode> markRecord() {
    std::vector<KeyCode> k = {Key::Ins, Key::Down};
    auto right = repeat(Key::Right, 23);
    k.insert(k.end(), right.begin(), right.end());
    k.push_back(Key::Enter);
    return k;
}

// Marks a field from (line, column) of the record, width columns wide, on one line.
std::vector<KeyCode> markField(int line, int column, int width) {
    // Home comes first so that the steps count from the start of the record, wherever the last
    // mark ended. For (1, 17, 8) there is no Down, 16 Rights reach column 17, and 7 more after Ins
    // reach column 24; the description stores that as 16 to 23. The field's name is asked before,
    // so its keys must already be queued.
    std::vector<KeyCode> k = {Key::Home};
    auto down = repeat(Key::Down, line - 1);
    auto toStart = repeat(Key::Right, column - 1);
    auto across = repeat(Key::Right, width - 1);
    k.insert(k.end(), down.begin(), down.end());
    k.insert(k.end(), toStart.begin(), toStart.end());
    k.push_back(Key::Ins);
    k.insert(k.end(), across.begin(), across.end());
    k.push_back(Key::Enter);
    return k;
}

// Shares one folder, one scripted keyboard and one memory screen among the runs of a test. Tests
// that loop over cases build their own set instead, so that files and keys of one case do not
// reach the next.
class QvcarveScenario : public ::testing::Test {
protected:
    // No arguments means an interactive run, a report name a batch run. Runtime is new for each
    // call, but files and log carry over between two calls in one test.
    int run(std::vector<std::string> args = {}) {
        Runtime rt(platform, std::move(args));
        return runQvcarve(rt);
    }
    // Adds to the end of the queue, so several calls make one script. They come before run(),
    // which does not return until the program ends.
    void press(const std::vector<KeyCode>& ks) { keyboard.add(ks); }
    std::string log() const { return tp.readFile("QVRBATCH.MSG"); }

    // The screen while the program waited for a key showing text on row.
    const MemoryScreen* shotShowing(int row, const std::string& text) const {
        // Takes the earliest match, so text that stays on a row through several waits gives the
        // first of them. The pointer leads into keyboard.shots and is meant for use after the run.
        for (const MemoryScreen& s : keyboard.shots)
            if (s.rowText(row).find(text) != std::string::npos) return &s;
        // A test that goes on to read the shot has to assert on this first.
        return nullptr;
    }
    bool shown(int row, const std::string& text) const { return shotShowing(row, text) != nullptr; }

    // Sorted because a directory iterator promises no order.
    std::vector<std::string> filesInDirectory() const {
        std::vector<std::string> names;
        for (const auto& e : std::filesystem::directory_iterator(tp.dir())) names.push_back(e.path().filename());
        std::sort(names.begin(), names.end());
        return names;
    }

    // The order of these three matters: keyboard takes addresses inside tp, and platform is built
    // from both. Members are initialised in the order they are declared. The platform uses tp's
    // screen, clock, files and console, but the scripted keyboard in place of tp.keys.
    TestPlatform tp;
    ScriptKeyboard keyboard{&tp.clock, &tp.screen};
    Platform platform{tp.screen, keyboard, tp.clock, tp.files, tp.console};
};

// Follows one script from the report name to the written files. The name keys come before each
// mark, since the program asks for the name first.
TEST_F(QvcarveScenario, TypicalPathMarksRecordAndFieldsAndProcessesAutomatically) {
    tp.writeFile("REPORT.TXT", invoices);
    press(openReport('1'));
    press(markRecord());
    press(keys({"NAME", Key::Enter}));
    press(markField(1, 1, 10));
    press(keys({"AMOUNT", Key::Enter}));
    press(markField(1, 17, 8));
    // A field begun and dropped with Ctrl+End: its number is offered again.
    press(keys({Key::Enter, Key::Home, Key::Ins, Key::CtrlEnd}));
    press(keys({"REGION", Key::Enter}));
    press(markField(2, 3, 5));
    // NAME marked again, narrower: redefined in place.
    press(keys({"NAME", Key::Enter}));
    // The narrower mark is stored as columns 0 to 7 and NAME stays the first field, so a record
    // becomes 8 + 8 + 5 = 21 bytes.
    press(markField(1, 1, 8));
    // Esc ends the marking and brings up the processing menu, where 2 starts the run.
    press(keys({Key::Esc, '2'}));

    EXPECT_EQ(run(), 0);

    EXPECT_EQ(tp.readFile("REPORT.QVR"),
              qvr({{"NAME", 'C', 8, 0, 0}, {"AMOUNT", 'N', 8, 2, 5}, {"REGION", 'C', 5, 0, 0}}, 2,
                  "ACME LTD1,234.50NORTH"
                  "BOLT CO   750.00SOUTH"));
    // The kinds were found in the data, not typed in: 1,234.50 makes AMOUNT numeric, with 2
    // decimals and 5 places before the point, the comma included.
    EXPECT_EQ(tp.readFile("REPORT.DES"), desHeader('A', 1, 2, 1, 24) + des("NAME", 'C', 0, 0, 0, 0, 0, 7) +
                                             des("AMOUNT", 'N', 2, 5, 0, 0, 16, 23) +
                                             des("REGION", 'C', 0, 0, 1, 1, 2, 6));
    // 46 is the length of the first line with its CR LF; only that line is compared.
    EXPECT_EQ(tp.readFile("REPORT.DEF").substr(0, 46), " ***** Information on file: REPORT.QVR *****\r\n");
    EXPECT_FALSE(tp.exists("REPORT.DEX")) << "no selection, no selection file";
    EXPECT_FALSE(tp.exists("QVRBATCH.MSG"));
    EXPECT_TRUE(shown(22, "2 records written to REPORT.QVR, press any key")) << "the end of the run is seen";
    // The dropped field's number came back.
    EXPECT_EQ(keyboard.remaining(), 0u);
}

// screenText takes row, first column and number of columns, so (2, 29, 21) reads columns 29 to 49
// of row 2 and leaves out the date and the clock.
TEST_F(QvcarveScenario, ScreenFrameAndFirstDialog) {
    tp.writeFile("REPORT.TXT", invoices);
    press({Key::Esc});
    EXPECT_EQ(run(), 0);
    ASSERT_FALSE(keyboard.shots.empty());
    // The first copy of the screen is from the first wait for a key, when the file name is being
    // asked.
    const MemoryScreen& s = keyboard.shots.front();
    EXPECT_EQ(s.rowText(1), "╔═════════════════════════════════ VELTRAMOND ═════════════════════════════════╗");
    // The date stands at the left of row 2, the clock at its right.
    EXPECT_EQ(screenText(s, 2, 1, 1), "║");
    EXPECT_EQ(screenText(s, 2, 29, 21), "    DATA PREPARATION ");
    EXPECT_EQ(screenText(s, 2, 80, 1), "║");
    EXPECT_EQ(screenText(s, 3, 1, 2), "╠═");
    EXPECT_EQ(screenText(s, 3, 79, 2), "═╣");
    EXPECT_EQ(screenText(s, 13, 1, 28), "║  Name of file to prepare: ");
    EXPECT_EQ(screenText(s, 23, 1, 1), "╠");
    EXPECT_EQ(screenText(s, 25, 1, 2), "╚═");
    EXPECT_EQ(screenText(s, 25, 80, 1), "╝");
}

// Leaving by item 0 is enough to save what was marked. The lone Enter after the record mark
// accepts the proposed field name, F1.
TEST_F(QvcarveScenario, MainMenuItemSavesTheDescriptionAndWritesNoTarget) {
    tp.writeFile("REPORT.TXT", invoices);
    press(openReport('1'));
    press(markRecord());
    press({Key::Enter});
    press(markField(1, 1, 10));
    press({Key::Esc, '0'});

    EXPECT_EQ(run(), 0);

    // The name is padded to ten characters, and ten columns are stored as 0 to 9. The kind is
    // still 'N' although the columns hold text, because it is settled only when records are
    // processed.
    EXPECT_EQ(tp.readFile("REPORT.DES"), desHeader('A', 1, 2, 1, 24) + des("F1        ", 'N', 0, 0, 0, 0, 0, 9));
    const MemoryScreen* menu = shotShowing(4, "Description file: REPORT.DES");
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(menu->rowText(24).find("Press [ESC]"), std::string::npos) << "no marking instruction under the menu";
    EXPECT_FALSE(tp.exists("REPORT.QVR"));
    EXPECT_FALSE(tp.exists("REPORT.DEF"));
}

// Ctrl+Right takes the cursor to the line's end; the window scrolls only as
// far as that needs, so a record as wide as the window stays in view whole.
TEST_F(QvcarveScenario, CtrlRightKeepsTheRecordStartInView) {
    // Three TABs fill 24 columns, so the order starts at column 25. The last amount then ends at
    // column 97, which makes the record 73 columns wide, exactly the room between the line number
    // and the right border.
    tp.writeFile("REPORT.TXT",
                 "\t\t\tORDER 100231\tBaxter, Lamb and Co\t03/02/89\t120\t12,480.00\r\n"
                 "\t\t\tORDER 100232\tHolt Bros\t\t03/02/89\t8\t960.00\r\n");
    press(openReport('1'));
    // The two Tab keys move ten columns each and the four Rights one each: 1 + 20 + 4 = 25.
    press(keys({Key::Tab, Key::Tab, Key::Right, Key::Right, Key::Right, Key::Right}));  // column 25
    press(keys({Key::Ins, Key::CtrlRight, Key::Enter}));
    press(keys({"ORDER", Key::Enter}));
    // Columns count from the start of the record, so 1 here is column 25 of the report and is
    // stored as 0.
    press(markField(1, 1, 12));
    press(keys({Key::Esc, '2'}));

    EXPECT_EQ(run(), 0);

    EXPECT_TRUE(shown(7, "║   1┼ORDER 100231    Baxter, Lamb and Co     03/02/89        120     12,480.00║"))
        << "columns 25-97 in view";
    EXPECT_EQ(tp.readFile("REPORT.DES"), desHeader('A', 1, 1, 25, 97) + des("ORDER", 'C', 0, 0, 0, 0, 0, 11));
    EXPECT_EQ(tp.readFile("REPORT.QVR"), qvr({{"ORDER", 'C', 12, 0, 0}}, 2, "ORDER 100231ORDER 100232"));
}

// Row 24 holds the banner whenever no instruction applies: under the
// processing menu and at the end of the run; during the run it tells how
// to stop.
TEST_F(QvcarveScenario, TheBannerComesBackWhenNoInstructionApplies) {
    tp.writeFile("REPORT.TXT", invoices);
    press(openReport('1'));
    press(markRecord());
    press({Key::Enter});
    press(markField(1, 1, 8));
    // The second Esc is read while the records are being processed and brings up the stop
    // question; N lets the run go on to its end.
    press({Key::Esc, '2', Key::Esc, 'N'});

    EXPECT_EQ(run(), 0);

    const std::string banner = bannerLine();
    // Centres the banner in 80 columns. With 40 characters it starts at column (80 - 40 + 1) / 2 =
    // 20: the border, 18 spaces, the banner, 20 spaces and the border make 80 again.
    const int bannerColumn = (80 - static_cast<int>(banner.size()) + 1) / 2;
    const std::string row24 = "║" + std::string(bannerColumn - 2, ' ') + banner +
                              std::string(80 - bannerColumn - banner.size(), ' ') + "║";
    const struct {
        int row;
        const char* text;
    } screens[] = {{4, "Description file: REPORT.DES"}, {22, "2 records written to REPORT.QVR"}};
    for (const auto& shown : screens) {
        const MemoryScreen* s = shotShowing(shown.row, shown.text);
        ASSERT_NE(s, nullptr) << shown.text;
        EXPECT_EQ(s->rowText(24), row24) << shown.text;
    }
    // While the question is on row 22, row 24 still holds the instruction and not the banner.
    const MemoryScreen* stopAsked = shotShowing(22, "Stop processing REPORT.TXT (Y/N) ? ");
    ASSERT_NE(stopAsked, nullptr);
    EXPECT_EQ(screenText(*stopAsked, 24, 3, 41), "Press [ESC] at anytime to stop processing");
}

// N returns to the marking, so the second Esc can ask again, and Y ends it. Giving up is no
// failure: the status is 0.
TEST_F(QvcarveScenario, EscWhileMarkingTheRecordAsksBeforeGivingUp) {
    tp.writeFile("REPORT.TXT", invoices);
    press(openReport('1'));
    press({Key::Esc, 'N', Key::Esc, 'Y'});

    EXPECT_EQ(run(), 0);

    EXPECT_TRUE(shown(22, " Abandon preparation of REPORT.TXT (Y/N) ? "));
    EXPECT_TRUE(shown(24, "Move cursor to beginning of record, then press [INS]"));
    EXPECT_EQ(keyboard.remaining(), 0u);
    EXPECT_FALSE(tp.exists("REPORT.QVR")) << "giving up leaves no empty file";
    EXPECT_FALSE(tp.exists("REPORT.DES"));
    EXPECT_FALSE(tp.exists("REPORT.DEX"));
}

// Same keys up to the stop, then a different answer to the question about the records done so far.
TEST_F(QvcarveScenario, StopDuringTheRunThenKeepOrDiscardTheRecords) {
    struct Case {
        char keep;
        bool recordFileKept;
    } cases[] = {{'N', false}, {'Y', true}};
    for (const Case& c : cases) {
        TestPlatform fresh;
        ScriptKeyboard k{&fresh.clock, &fresh.screen};
        Platform p{fresh.screen, k, fresh.clock, fresh.files, fresh.console};
        fresh.writeFile("REPORT.TXT", invoices);
        k.add(openReport('1'));
        k.add(markRecord());
        k.add(Key::Enter);
        k.add(markField(1, 1, 8));
        // The first Esc ends the marking, the second interrupts the run, Y confirms the stop, and
        // the last key answers whether to save.
        k.add({Key::Esc, '2', Key::Esc, 'Y', static_cast<KeyCode>(c.keep)});
        Runtime rt(p, {});
        EXPECT_EQ(runQvcarve(rt), 0);

        // Looks through all the shots and does not depend on which wait showed which question.
        bool stopAsked = false, saveAsked = false;
        for (const MemoryScreen& s : k.shots) {
            stopAsked |= s.rowText(22).find("Stop processing REPORT.TXT (Y/N) ? ") != std::string::npos;
            saveAsked |= s.rowText(22).find("Save records already processed (Y/N) ? ") != std::string::npos;
        }
        EXPECT_TRUE(stopAsked && saveAsked) << c.keep;
        if (c.recordFileKept) {
            // The stop took effect after the first of the two records, and the header count says
            // 1, so the saved file is a complete one.
            EXPECT_EQ(fresh.readFile("REPORT.QVR"), qvr({{"F1", 'C', 8, 0, 0}}, 1, "ACME LTD"));
            EXPECT_TRUE(fresh.exists("REPORT.DEF"));
        } else {
            EXPECT_FALSE(fresh.exists("REPORT.QVR"));
            EXPECT_FALSE(fresh.exists("REPORT.DEF"));
        }
        // The description is saved either way.
        EXPECT_EQ(fresh.readFile("REPORT.DES").substr(0, 32), desHeader('A', 1, 2, 1, 24)) << c.keep;
    }
}

// A report with a heading on every page of two records.
const std::string pagedReport =
    "HEADING\r\n"
    "A1\r\n"
    "A2\r\n"
    "HEADING\r\n"
    "B1\r\n"
    "B2\r\n";

TEST_F(QvcarveScenario, EditExistingWithSavedLineRemovalGoesStraightToTheRemovalDialog) {
    tp.writeFile("REPORT.TXT", pagedReport);
    // Two blocks of removed lines, each a first and a last line: 1 to 1 and 4 to 4.
    const std::string blocks = word(1) + word(1) + word(4) + word(4);
    tp.writeFile("REPORT.DES", desHeader('T', 2, 3, 1, 2) + des("CODE", 'N', 0, 0, 0, 1, 0, 1));
    tp.writeFile("REPORT.DEX", blocks);
    press(openReport('3'));
    // One Esc closes the removal dialog, and the processing follows from there.
    press({Key::Esc});

    EXPECT_EQ(run(), 0);

    const MemoryScreen* dialog = shotShowing(24, "[INS] = Select line, [DEL] = Cancel selection, [ESC] = End");
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->cell(7, 7).attr, 0x49) << "line 1 is shown removed";
    EXPECT_EQ(dialog->cell(7, 10).attr, 0x49) << "line 4 is shown removed";
    EXPECT_NE(dialog->cell(7, 8).attr, 0x49);
    EXPECT_FALSE(shown(24, "beginning of record"));

    EXPECT_EQ(tp.readFile("REPORT.QVR"), qvr({{"CODE", 'C', 4, 0, 0}}, 2, "A1A2B1B2"));
    // The run stores the kind it found: CODE went in as 'N' and comes back as 'C'.
    EXPECT_EQ(tp.readFile("REPORT.DES"), desHeader('T', 2, 3, 1, 2) + des("CODE", 'C', 0, 0, 0, 1, 0, 1));
    EXPECT_EQ(tp.readFile("REPORT.DEX"), blocks);
}

// Redefining and then giving up must leave the saved description as it was, so the old one may not
// be touched until the new marks are complete.
TEST_F(QvcarveScenario, EditExistingWithoutSelectionShowsTheMenuAndRedefineStartsAfresh) {
    tp.writeFile("REPORT.TXT", invoices);
    const std::string saved = desHeader('A', 1, 2, 1, 24) + des("NAME", 'C', 0, 0, 0, 0, 0, 7);
    tp.writeFile("REPORT.DES", saved);
    press(openReport('3'));
    // 1 starts the marking, Esc asks whether to abandon it, and Y does.
    press({'1', Key::Esc, 'Y'});

    EXPECT_EQ(run(), 0);

    const MemoryScreen* menu = shotShowing(4, "Description file: REPORT.DES");
    ASSERT_NE(menu, nullptr);
    EXPECT_NE(menu->rowText(10).find("1. Redefine records and fields"), std::string::npos);
    EXPECT_TRUE(shown(24, "Move cursor to beginning of record, then press [INS]"));
    EXPECT_EQ(tp.readFile("REPORT.DES"), saved);
}

// A batch run works out the kinds from the data just as an interactive one does, but leaves the
// description file alone, wrong kinds and all.
TEST_F(QvcarveScenario, BatchRunWithTheReportOnly) {
    tp.writeFile("REPORT.TXT", invoices);
    // A description as another run left it: types and links are not read.
    const std::string description = desHeader('A', 1, 2, 1, 24) + des("NAME", 'N', 3, 3, 0, 0, 0, 7) +
                                    des("AMOUNT", 'C', 0, 0, 0, 0, 16, 23);
    tp.writeFile("REPORT.DES", description);

    EXPECT_EQ(run({"REPORT.TXT"}), 0);

    // The whole log of a run with nothing to tell: the heading with the command line.
    EXPECT_EQ(log(), "\r\n********* QVCARVE REPORT.TXT *********\r\n");
    EXPECT_EQ(tp.readFile("REPORT.QVR"),
              qvr({{"NAME", 'C', 8, 0, 0}, {"AMOUNT", 'N', 8, 2, 5}}, 2, "ACME LTD1,234.50BOLT CO   750.00"));
    EXPECT_EQ(tp.readFile("REPORT.DES"), description);
}

// The outputs take the description's name and not the report's. The extension given is replaced,
// so SALES.XYZ leads to SALES.DES and SALES.QVR.
TEST_F(QvcarveScenario, BatchRunWithReportAndDescription) {
    tp.writeFile("JUNE.TXT", invoices);
    tp.writeFile("SALES.DES", desHeader('A', 1, 2, 1, 24) + des("REGION", 'N', 0, 0, 1, 1, 2, 6));
    tp.writeFile("SALES.QVR", "old contents");

    EXPECT_EQ(run({"JUNE.TXT", "SALES.XYZ"}), 0);

    // The question is logged with the answer Y that the batch run gave itself, followed by the
    // name under which the old file was kept.
    EXPECT_EQ(log(),
              "\r\n********* QVCARVE JUNE.TXT SALES.XYZ *********\r\n"
              "Overwrite existing file (Y/N) ? Y\r\n"
              "Old file SALES.QVR kept as SALES.QVR~\r\n");
    EXPECT_EQ(tp.readFile("SALES.QVR"), qvr({{"REGION", 'C', 5, 0, 0}}, 2, "NORTHSOUTH"));
    EXPECT_EQ(tp.readFile("SALES.QVR~"), "old contents") << "nobody was asked: the old file is kept";
    EXPECT_FALSE(tp.exists("JUNE.QVR"));
}

// The extensions added follow the case of the name given: .txt and .out lead to .des, .TXT to
// .DES. Only the last extension is replaced, so the dot in 18.04 stays.
TEST_F(QvcarveScenario, LinuxNamesAndTheCaseOfTheAddedExtensions) {
    const std::string description = desHeader('A', 1, 2, 1, 24) + des("REGION", 'N', 0, 0, 1, 1, 2, 6);
    const std::string records = qvr({{"REGION", 'C', 5, 0, 0}}, 2, "NORTHSOUTH");
    const std::string folder = "q3-2024+east@hq";
    // Makes the whole path 200 characters long: 15 for the folder, 1 for the slash, 180 for the
    // r's and 4 for .txt. The 5 taken off is the slash with the extension.
    const std::string longStem = folder + "/" + std::string(200 - folder.size() - 5, 'r');
    struct Case {
        std::string report;
        std::string stem;  // of the description, record and information files
        std::string des, qvr, def;
    } cases[] = {
        {"report.txt", "report", ".des", ".qvr", ".def"},
        {"ubuntu-18.04_df.out", "ubuntu-18.04_df", ".des", ".qvr", ".def"},
        {"JUNE.TXT", "JUNE", ".DES", ".QVR", ".DEF"},
        {longStem + ".txt", longStem, ".des", ".qvr", ".def"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.report);
        TestPlatform fresh;
        Platform p{fresh.screen, fresh.keys, fresh.clock, fresh.files, fresh.console};
        // Made for each case, although only the long name lies in it.
        std::filesystem::create_directory(fresh.dir() / folder);
        fresh.writeFile(c.report, invoices);
        fresh.writeFile(c.stem + c.des, description);
        Runtime rt(p, {c.report});
        EXPECT_EQ(runQvcarve(rt), 0);
        EXPECT_EQ(fresh.readFile(c.stem + c.qvr), records);
        EXPECT_TRUE(fresh.exists(c.stem + c.def));
    }
}

// Digits, dots, hyphens, underscores and lower case have to reach the file name unchanged. Item 2
// uses the description that exists.
TEST_F(QvcarveScenario, TheNameFieldTakesWhatAShellUserTypes) {
    tp.writeFile("ubuntu-18.04_df.out", invoices);
    tp.writeFile("ubuntu-18.04_df.des", desHeader('A', 1, 2, 1, 24) + des("REGION", 'N', 0, 0, 1, 1, 2, 6));
    press(keys({"ubuntu-18.04_df.out", Key::Enter, '2', Key::Enter, Key::Enter}));
    EXPECT_EQ(run(), 0);
    EXPECT_EQ(tp.readFile("ubuntu-18.04_df.qvr"), qvr({{"REGION", 'C', 5, 0, 0}}, 2, "NORTHSOUTH"));
}

TEST_F(QvcarveScenario, ANameTooLongIsRefusedNotCut) {
    const std::string tooLong = std::string(300, 'r') + ".txt";
    struct Case {
        std::vector<std::string> args;
        std::string shownEnd;  // of the refused name in the message
    } cases[] = {{{tooLong}, ".txt"}, {{"REPORT.TXT", tooLong}, ".des"}};
    // The second case ends in .des although .txt was given: the extension is replaced before the
    // length is judged, and the message shows the resulting name.
    for (const auto& [args, shownEnd] : cases) {
        TestPlatform fresh;
        Platform p{fresh.screen, fresh.keys, fresh.clock, fresh.files, fresh.console};
        fresh.writeFile("REPORT.TXT", invoices);
        Runtime rt(p, args);
        EXPECT_EQ(runQvcarve(rt), exitJobNotDone) << args.size();
        const std::string log = fresh.readFile("QVRBATCH.MSG");
        // A long name is shortened to 40 characters for the message: the first 20, three dots and
        // the last 17, which here are 13 r's and the four of the extension.
        const std::string message = "File name too long: " + std::string(20, 'r') + "..." + std::string(13, 'r') +
                                    shownEnd + ", press any key\r\n";
        ASSERT_GE(log.size(), message.size());
        EXPECT_EQ(log.substr(log.size() - message.size()), message) << args.size();
        std::vector<std::string> names;
        for (const auto& e : std::filesystem::directory_iterator(fresh.dir())) names.push_back(e.path().filename());
        std::sort(names.begin(), names.end());
        // Only the log is new, so the refusal came before any output was made.
        EXPECT_EQ(names, (std::vector<std::string>{"QVRBATCH.MSG", "REPORT.TXT"})) << args.size();
    }
}

// The same message goes to two places in two forms: standard error has the program's name in
// front, the log has the words about pressing a key behind.
TEST_F(QvcarveScenario, BatchRunWithMissingReportEndsWithItsMessage) {
    EXPECT_EQ(run({"NONE.TXT"}), exitJobNotDone);
    EXPECT_EQ(tp.console.errorText, "qvcarve: File NONE.TXT not found\n");
    EXPECT_EQ(log(),
              "\r\n********* QVCARVE NONE.TXT *********\r\n"
              "File NONE.TXT not found, press any key\r\n");
    EXPECT_EQ(filesInDirectory(), std::vector<std::string>{"QVRBATCH.MSG"});
}

// The wrong tag differs only in the case of its letters, so the tag is compared exactly. The
// unreadable selection holds one word where a block needs two.
TEST_F(QvcarveScenario, BatchFailuresAreLoggedWithTheirMessages) {
    const std::string goodHeader = desHeader('A', 1, 2, 1, 24);
    const std::string oneField = des("NAME", 'N', 0, 0, 0, 0, 0, 7);
    struct Case {
        const char* what;
        std::string description;
        std::string selection;  // REPORT.DEX, when not empty
        bool targetIsDirectory;
        const char* message;  // the last line of the log
    } cases[] = {
        {"wrong tag", des("Q&VESCRIP.", 'A', 0, 0, 1, 2, 1, 24) + oneField, "", false,
         "Error : wrong description file format, press any key"},
        {"wrong letter", des("Q&Vescrip.", 'B', 0, 0, 1, 2, 1, 24) + oneField, "", false,
         "Error : wrong description file format, press any key"},
        {"unreadable selection", desHeader('T', 1, 2, 1, 24) + oneField, std::string("\x01\x00", 2), false,
         "Disk read error, press any key"},
        {"target cannot be created", goodHeader + oneField, "", true, "Cannot create file REPORT.QVR, press any key"},
    };
    for (const Case& c : cases) {
        TestPlatform fresh;
        Platform p{fresh.screen, fresh.keys, fresh.clock, fresh.files, fresh.console};
        fresh.writeFile("REPORT.TXT", invoices);
        fresh.writeFile("REPORT.DES", c.description);
        // An empty selection means no REPORT.DEX is written, not an empty one.
        if (!c.selection.empty()) fresh.writeFile("REPORT.DEX", c.selection);
        // A directory under the target's name cannot be replaced by a file, so creating the record
        // file fails.
        if (c.targetIsDirectory) std::filesystem::create_directory(fresh.dir() / "REPORT.QVR");
        Runtime rt(p, {"REPORT.TXT"});
        EXPECT_EQ(runQvcarve(rt), exitJobNotDone) << c.what;
        std::string expectedError = c.message;
        // Cuts the message down to what standard error shows. It needs the closing words in each
        // message: without them find returns npos and erase throws.
        expectedError.erase(expectedError.find(", press any key"));
        EXPECT_EQ(fresh.console.errorText, "qvcarve: " + expectedError + "\n");
        const std::string text = fresh.readFile("QVRBATCH.MSG");
        const std::string lastLine = std::string(c.message) + "\r\n";
        ASSERT_GE(text.size(), lastLine.size()) << c.what;
        EXPECT_EQ(text.substr(text.size() - lastLine.size()), lastLine) << c.what << "\n" << text;
        EXPECT_FALSE(fresh.exists("REPORT.DEF")) << c.what;
    }
}

// The report is stored in lower case and named in upper case, so comparing it with the target must
// look past the case. Otherwise REPORT.QVR would count as a new file.
TEST_F(QvcarveScenario, TheReportIsNeverEmptiedAsTheTarget) {
    tp.writeFile("report.qvr", invoices);
    tp.writeFile("REPORT.DES", desHeader('A', 1, 2, 1, 24) + des("NAME", 'N', 0, 0, 0, 0, 0, 7));
    EXPECT_EQ(run({"REPORT.QVR"}), exitJobNotDone);
    EXPECT_EQ(log(),
              "\r\n********* QVCARVE REPORT.QVR *********\r\n"
              "Cannot create file REPORT.QVR, press any key\r\n");
    EXPECT_EQ(tp.readFile("report.qvr"), invoices);
}

// A description that is only a header passes the format check but gives nothing to write. The run
// has to stop before the old REPORT.QVR is replaced.
TEST_F(QvcarveScenario, DescriptionWithoutFieldsWritesNoRecords) {
    tp.writeFile("REPORT.TXT", invoices);
    tp.writeFile("REPORT.QVR", "old");
    tp.writeFile("REPORT.DES", desHeader('A', 1, 2, 1, 24));
    EXPECT_EQ(run({"REPORT.TXT"}), exitJobNotDone);
    EXPECT_EQ(tp.console.errorText, "qvcarve: No field in REPORT.DES\n");
    EXPECT_EQ(tp.readFile("REPORT.QVR"), "old");
    EXPECT_FALSE(tp.exists("REPORT.DEF"));
}

TEST_F(QvcarveScenario, FullDiskEndsWithTheWriteMessage) {
    tp.writeFile("REPORT.TXT", invoices);
    tp.writeFile("REPORT.DES", desHeader('A', 1, 2, 1, 24) + des("NAME", 'N', 0, 0, 0, 0, 0, 7));
    // Room for 40 bytes is too little: the header takes 32 bytes and the one field another 32, and
    // two records of 8 follow, 80 in all.
    tp.files.fullDiskAfterBytes(40);
    press(openReport('2'));

    // The status is 0 here because the interactive user has seen the message on screen.
    EXPECT_EQ(run(), 0);

    EXPECT_TRUE(shown(22, "Error writing file: REPORT.QVR, press any key"));
}

// The space answers the message, and the Esc after it shows that the name is being asked again.
// Interactively a missing report does not end the run.
TEST_F(QvcarveScenario, MissingReportIsAskedAgainInteractively) {
    press(keys({"NONE.TXT", Key::Enter, ' ', Key::Esc}));
    EXPECT_EQ(run(), 0);
    EXPECT_EQ(tp.screen.beeps, 1);
    EXPECT_TRUE(shown(22, "File NONE.TXT not found, press any key"));
    EXPECT_EQ(keyboard.remaining(), 0u);
}

// The name reaches the menu with its folder in front, hence the backslash the check looks for.
TEST_F(QvcarveScenario, F2ChoosesTheReportFromTheDirectory) {
    tp.writeFile("REPORT.TXT", invoices);
    // F2, Enter on the only file, Enter to take the name; Esc on the menu
    // closes the report again.
    press({Key::F2, Key::Enter, Key::Enter, Key::Esc, Key::Esc});
    EXPECT_EQ(run(), 0);
    const MemoryScreen* menu = shotShowing(4, "Source file: ");
    ASSERT_NE(menu, nullptr);
    EXPECT_NE(menu->rowText(4).find("\\REPORT.TXT "), std::string::npos) << menu->rowText(4);
    EXPECT_NE(menu->rowText(11).find("1. Create new description file"), std::string::npos);
    EXPECT_EQ(keyboard.remaining(), 0u);
}

// The space closes the help window, and Esc then leaves the name dialog.
TEST_F(QvcarveScenario, HelpForTheReportName) {
    press({Key::F1, ' ', Key::Esc});
    EXPECT_EQ(run(), 0);
    const MemoryScreen* help = shotShowing(6, "[QVCARVE.HLP]");
    ASSERT_NE(help, nullptr) << tp.screenDump();
    EXPECT_NE(help->rowText(7).find("Name of file to prepare"), std::string::npos);
}

// Both descriptions are applied to the same report, giving ORDERS.QVR and PAGES.QVR side by side.
// PAGES is given without an extension.
TEST_F(QvcarveScenario, SampleReportCarvesWithBothDescriptions) {
    for (const char* name : {"ORDERS.TXT", "ORDERS.DES", "ORDERS.DEX", "PAGES.DES"})
        tp.writeFile(name, readSourceFile(std::string("samples/") + name));

    EXPECT_EQ(run({"ORDERS.TXT"}), 0);
    EXPECT_EQ(run({"ORDERS.TXT", "PAGES"}), 0);

    const std::string orders = tp.readFile("ORDERS.QVR");
    // The widths of the seven fields in order, 88 bytes in all.
    const int orderLength = 6 + 25 + 8 + 5 + 14 + 25 + 5;
    // The header is 32 bytes plus 32 for each of the seven fields, 256 in all; 16 orders of 88
    // bytes bring the file to 1664.
    ASSERT_EQ(orders.size(), 8u * 32 + 16u * orderLength);
    // Three words from byte 10 on: the record length, the number of records and the number of
    // fields.
    EXPECT_EQ(orders.substr(10, 6), word(orderLength) + word(16) + word(7));
    const std::string firstOrder = orders.substr(8 * 32, orderLength);
    EXPECT_EQ(firstOrder,
              "100231Baxter, Lamb and Co      03/02/89  120     12,480.00"
              "14 Mill Lane, Bristol    WEST ");
    const std::string lastOrder = orders.substr(orders.size() - orderLength);
    EXPECT_EQ(lastOrder.substr(0, 6), "100246");
    // Type letters of ORDER, CUSTOMER, QTY, AMOUNT.
    EXPECT_EQ(std::string() + orders[32 + 11] + orders[64 + 11] + orders[128 + 11] + orders[160 + 11], "NCNN");

    const std::string pages = tp.readFile("PAGES.QVR");
    // Three fields and the header make 4 * 32 = 128 bytes, and three records of 5 + 8 + 14 = 27
    // bring it to 209.
    ASSERT_EQ(pages.size(), 4u * 32 + 3u * (5 + 8 + 14));
    EXPECT_EQ(pages.substr(4 * 32),
              "    103/31/89    120,622.40    203/31/89     41,194.05    303/31/89      7,502.20");
    // Batch runs leave the descriptions as they were.
    EXPECT_EQ(tp.readFile("ORDERS.DES"), readSourceFile("samples/ORDERS.DES"));
}

// Asking for help is no batch run, although an argument is given, so no log appears. rfind with
// position 0 succeeds only if the text starts with the heading.
TEST_F(QvcarveScenario, ConsoleHelpPrintsTheCommandLineForms) {
    EXPECT_EQ(run({"/H"}), 0);
    EXPECT_EQ(tp.console.text.rfind("\n<b>QVCARVE - data preparation</b>\n", 0), 0u) << tp.console.text;
    EXPECT_NE(tp.console.text.find("  qvcarve report [description]\n"), std::string::npos);
    EXPECT_FALSE(tp.exists("QVRBATCH.MSG"));
}

}  // namespace
