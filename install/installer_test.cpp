/*
 * Runs the whole installer on temporary folders that stand for the diskettes and the hard disk,
 * with scripted keys as the user, and checks exit code, copied files and console text. The fixture
 * fills the first diskette and makes it the current directory; the second is left to the tests
 * that need it. Its install method queues the keys, joins the parts of the test platform and calls
 * runInstall. Text is compared raw where bells, marks or backspaces matter, otherwise through
 * shown. Console text and current directory outlast a run, so tests that install repeatedly reset
 * them where it matters.
 */
#include "install/installer.h"

#include <filesystem>
#include <fstream>
#include <functional>
#include <cstring>
#include <sstream>

#include <gtest/gtest.h>

#include "tests/support/test_runtime.h"

namespace fs = std::filesystem;

namespace {

// Scripted keys that can change the machine when the program asks for the
// nth key (0 = the first), as a person swapping diskettes would.
class SwappingKeyboard : public ScriptKeyboard {
public:
    using ScriptKeyboard::ScriptKeyboard;
    KeyCode nextKey() override {
        // The hook runs before the key is handed over, so the program already finds the changed
        // machine when it acts on that key.
        if (atKey) atKey(asked_);
        ++asked_;
        return ScriptKeyboard::nextKey();
    }
    std::function<void(int)> atKey;

private:
    // Counts over the life of the keyboard and is not reset between installs of one test.
    int asked_ = 0;
};

// A disk that is nearly full.
class SmallDisk : public FailingFileSystem {
public:
    SmallDisk(DosFileSystem& inner, std::int64_t free) : FailingFileSystem(inner), free_(free) {}
    // The answer is the same for whatever drive is asked about.
    std::int64_t freeSpace(char) override { return free_; }

private:
    std::int64_t free_;
};

// The console as a terminal shows it: backspaces and carriage returns move
// back, later text overwrites, intensity marks dropped. A character of
// UTF-8 takes one column.
std::string shown(std::string text) {
    // The marks go first, because their characters would otherwise take up columns and upset the
    // overwriting below.
    for (const char* mark : {"<b>", "</b>"})
        for (std::size_t p; (p = text.find(mark)) != std::string::npos;) text.erase(p, std::strlen(mark));
    std::string out;
    std::vector<std::string> row;
    std::size_t col = 0;
    // Writes out the row without a line end, so that a last line that was never ended still
    // appears in the result.
    const auto endRow = [&] {
        for (const std::string& cell : row) out += cell;
        row.clear();
        col = 0;
    };
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        // The whole row is kept wherever the cursor stands: "abc\r\n" gives "abc" and a line end,
        // as on a terminal.
        if (c == '\n') {
            endRow();
            out += "\n";
        } else if (c == '\r') {
            col = 0;
        } else if (c == '\b') {
            // A backspace moves but erases nothing, and at column 0 it stays: "ab\bc" shows "ac",
            // while "ab\b" still shows "ab".
            if (col > 0) --col;
        } else if (c != '\a') {
            // Bytes of the form 10xxxxxx continue a UTF-8 character and join its cell. Without
            // this a two-byte Ä would count as two columns, and a later backspace would land in
            // the middle of it.
            std::string cell(1, c);
            while (i + 1 < text.size() && (static_cast<unsigned char>(text[i + 1]) & 0xC0) == 0x80) cell += text[++i];
            // The column never passes the end of the row, since it grows only after a cell is
            // written, so a pushed cell always lands in the column meant.
            if (col < row.size())
                row[col] = cell;
            else
                row.push_back(cell);
            ++col;
        }
    }
    endRow();
    return out;
}

// The first diskette in DISK1 (the current directory), the second in
// DISK2 beside it, drive D: a folder of its own.
class InstallerTest : public ::testing::Test {
protected:
    // The current directory has to be DISK1 before a run, since the installer takes it as its
    // source. DISK2 is not made here, so a test can decide when the second diskette turns up.
    InstallerTest() {
        disk1 = tp.dir() / "DISK1";
        disk2 = tp.dir() / "DISK2";
        hd = tp.dir() / "hd";
        fs::create_directories(disk1);
        fs::create_directories(hd);
        tp.realFiles.mapDrive('D', hd.string());
        fs::current_path(disk1);
        put(disk1, "INSTALL.EXE", "installer");
        put(disk1, "QVCARVE.EXE", "carve program");
        put(disk1, "QVCARVE.HLP", "carve help");
        // Help for a program that is on the second diskette only. It is still to be copied,
        // because what counts is the program table and not which programs lie beside it.
        put(disk1, "QVCONV.HLP", "convert help");
        // This file and the two after it are there to be left out: no test expects them on the
        // hard disk, even when both questions are answered with yes.
        put(disk1, "OTHER.HLP", "help of no program");
        put(disk1, "STRAY.EXE", "not in the table");
        put(disk1, "TOOL.COM", "a COM file");
        put(disk1, "ORDERS.TXT", "sample report");
        put(disk1, "README", "sample without extension");
    }
    void makeDisk2() {
        fs::create_directories(disk2);
        put(disk2, "QVCONV.EXE", "convert program");
        put(disk2, "QVSHEET.EXE", "sheet program");
        put(disk2, "SALES.QVR", "sample record file");
    }
    static void put(const fs::path& dir, const std::string& name, const std::string& bytes) {
        // Replaces a file of the same name, which the tests use to change a program's size. The
        // folder must exist already, as a failed open is not reported.
        std::ofstream(dir / name, std::ios::binary) << bytes;
    }
    static std::string get(const fs::path& file) {
        std::ifstream in(file, std::ios::binary);
        // The marker keeps a missing file apart from an empty one, which gives an empty string.
        if (!in) return "<missing>";
        std::ostringstream s;
        s << in.rdbuf();
        return s.str();
    }
    // Sorted, because a directory is listed in no fixed order. A folder that does not exist gives
    // the same empty list as an empty one.
    static std::vector<std::string> names(const fs::path& dir) {
        std::vector<std::string> all;
        if (fs::is_directory(dir))
            for (const auto& e : fs::directory_iterator(dir)) all.push_back(e.path().filename().string());
        std::sort(all.begin(), all.end());
        return all;
    }

    // Without a file system of its own a test gets the fixture's. The console and the keyboard are
    // shared by all runs of a test, so output gathers until the test clears it. The empty home
    // makes drive C: propose the root's \VELTRAM.
    int install(const std::vector<KeyCode>& ks, DosFileSystem* files = nullptr, std::vector<std::string> args = {},
                const std::string& home = "") {
        typed.add(ks);
        Platform p{tp.screen, typed, tp.clock, files ? *files : tp.files, tp.console};
        Runtime rt(p, std::move(args));
        return runInstall(rt, home);
    }
    std::string screen() const { return shown(tp.console.text); }

    TestPlatform tp;
    SwappingKeyboard typed{&tp.clock};
    fs::path disk1, disk2, hd;
};

const std::string dashes(79, '-');

// The full dialogue, compared to the letter. The keys are the drive, Enter for the proposed
// directory, yes to help and samples, and a blank once the second diskette is asked for. The name
// field is 13 columns wide: two blanks and the 11 characters of QVCARVE.EXE, later nine blanks and
// "done".
TEST_F(InstallerTest, InstallsBothDiskettesOnDriveD) {
    makeDisk2();
    ASSERT_EQ(install(keys({"d", Key::Enter, "y", "y", " "})), 0);
    EXPECT_EQ(screen(),
              "\n"
              "VELTRAMOND hard disk installation\n" +
                  dashes +
                  "\n"
                  "\n"
                  "What is the letter of your hard disk ? d\n"
                  "\n"
                  "Copy to directory : \\VELTRAM\n"
                  "\n"
                  "Do you want to copy all help files (Y/N) ? y\n"
                  "\n"
                  "\n"
                  "Do you want to copy all sample files (Y/N) ? y\n"
                  "\n" +
                  dashes +
                  "\n"
                  "\n"
                  "Copying program files:         done\n"
                  "\n"
                  "Copying help files:         done\n"
                  "\n"
                  "Copying example files:         done\n"
                  "\n"
                  "Copy of disk 1 complete\n" +
                  dashes +
                  "\n"
                  "\n"
                  "Insert VELTRAMOND second diskette, then press any key\n"
                  "\n"
                  "\n" +
                  dashes +
                  "\n"
                  "Copying program files:         done\n"
                  "\n"
                  "Copying help files:         done\n"
                  "\n"
                  "Copying example files:         done\n"
                  "\n"
                  "Copy of disk 2 complete\n" +
                  dashes +
                  "\n"
                  "\n"
                  "\n" +
                  dashes +
                  "\n"
                  "\n"
                  "Installation complete\n"
                  "\n"
                  "To start VELTRAMOND enter : CD \\VELTRAM\n"
                  "                            QVCARVE\n"
                  "In a shell: cd '" +
                  (hd / "VELTRAM").string() + "' && ./QVCARVE.EXE\n" + dashes + "\n");
    // Each name replaces the one before on its line.
    EXPECT_NE(tp.console.text.find(std::string(13, '\b') + "  QVCARVE.EXE" + std::string(13, '\b') + "         done"),
              std::string::npos);
    // Looked for in the raw text, since shown drops the intensity marks.
    EXPECT_NE(tp.console.text.find("<b>Insert VELTRAMOND second diskette"), std::string::npos);

    const fs::path target = hd / "VELTRAM";
    // INSTALL.EXE, OTHER.HLP, STRAY.EXE and TOOL.COM are on the first diskette but must not
    // arrive, neither as programs nor as samples.
    EXPECT_EQ(names(target), (std::vector<std::string>{"ORDERS.TXT", "QVCARVE.EXE", "QVCARVE.HLP", "QVCONV.EXE",
                                                       "QVCONV.HLP", "QVSHEET.EXE", "README", "SALES.QVR"}));
    EXPECT_EQ(get(target / "QVCARVE.EXE"), "carve program");
    EXPECT_EQ(get(target / "QVCONV.EXE"), "convert program");
    EXPECT_EQ(get(target / "QVCONV.HLP"), "convert help");
    EXPECT_EQ(get(target / "README"), "sample without extension");
    // The closing message tells the user to start ./QVCARVE.EXE from a shell, so installed
    // programs need the owner's execute permission.
    EXPECT_TRUE((fs::status(target / "QVCONV.EXE").permissions() & fs::perms::owner_exec) != fs::perms::none);
}

TEST_F(InstallerTest, DirectoryAnswers) {
    makeDisk2();
    // The leading slash is cut off because the prompt already holds the root's backslash in front
    // of what is typed.
    const std::string root = tp.dir().string().substr(1);  // below C:\ .
    std::string hostRoot = root;
    for (char& c : hostRoot)
        if (c == '/') c = '\\';
    struct Case {
        const char* what;
        std::vector<KeyCode> keys;
        fs::path installed;        // where QVCONV.EXE lands
        std::string finalCommand;  // the CD line
    };
    // Takes back the seven letters of the proposed VELTRAM and leaves "\", after which a path from
    // the root can be typed. One backspace more, as in the third case, must leave that root
    // standing.
    const std::string bs7(7, '\b');
    const Case cases[] = {
        {"Enter for drive C, a path below its root",
         keys({Key::Enter, bs7.c_str(), hostRoot.c_str(), "\\hd\\TARGET", Key::Enter, "n", "n", " "}), hd / "TARGET",
         "CD \\" + hostRoot + "\\hd\\TARGET"},
        {"a final backslash is dropped", keys({"d", "\\", Key::Enter, "n", "n", " "}), hd / "VELTRAM", "CD \\VELTRAM"},
        {"the whole name backspaced away: the root", keys({"d", bs7.c_str(), "\b", Key::Enter, "n", "n", " "}), hd,
         "CD \\"},
        {"a drive that does not exist is asked again", keys({"q", "d", Key::Enter, "n", "n", " "}), hd / "VELTRAM",
         "CD \\VELTRAM"},
        {"keys without a character and blanks make no name",
         keys({"d", Key::Up, " ", Key::Tab, "2", Key::Enter, "n", "n", " "}), hd / "VELTRAM2", "CD \\VELTRAM2"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        tp.console.text.clear();
        // Each run has to start on the first diskette, wherever the run before left the current
        // directory.
        fs::current_path(disk1);
        ASSERT_EQ(install(c.keys), 0);
        EXPECT_EQ(get(c.installed / "QVCONV.EXE"), "convert program") << screen();
        EXPECT_NE(screen().find("To start VELTRAMOND enter : " + c.finalCommand + "\n"), std::string::npos) << screen();
        // Several cases install into the same \VELTRAM, so the programs are removed again.
        // Otherwise a case could pass on the files of an earlier one.
        fs::remove(c.installed / "QVCARVE.EXE");
        fs::remove(c.installed / "QVCONV.EXE");
        fs::remove(c.installed / "QVSHEET.EXE");
    }
    // Asked again: the letter, and the directory with its proposed name.
    tp.console.text.clear();
    fs::current_path(disk1);
    // The typed text is added to the proposal and gives \VELTRAM\NEW\SUB. As \VELTRAM\NEW does not
    // exist, the question comes again with the plain proposal, which the second Enter accepts.
    ASSERT_EQ(install(keys({"q", "d", "\\NEW\\SUB", Key::Enter, Key::Enter, "n", "n", " "})), 0);
    EXPECT_NE(screen().find("hard disk ? q\nWhat is the letter of your hard disk ? d\n\n"
                            "Copy to directory : \\VELTRAM\\NEW\\SUB\nCopy to directory : \\VELTRAM\n"),
              std::string::npos)
        << screen();
    // The refused answer must not leave a part of its path behind.
    EXPECT_FALSE(fs::exists(hd / "VELTRAM" / "NEW"));
}

TEST_F(InstallerTest, EnterAtEveryQuestionInstallsIntoTheHomeFolder) {
    makeDisk2();
    const fs::path home = tp.dir() / "home" / "ann";
    fs::create_directories(home);
    std::string typed = home.string().substr(1);
    for (char& c : typed)
        if (c == '/') c = '\\';
    // The four Enters take the proposed drive, directory and both answers. The slash added to the
    // home folder must not show up as a doubled backslash in the proposal.
    ASSERT_EQ(install(keys({Key::Enter, Key::Enter, Key::Enter, Key::Enter, " "}), nullptr, {}, home.string() + "/"),
              0);
    EXPECT_NE(screen().find("Copy to directory : \\" + typed + "\\VELTRAM\n"), std::string::npos) << screen();
    EXPECT_EQ(get(home / "VELTRAM" / "QVCONV.EXE"), "convert program");
}

// The homes are an empty one, a relative one, one with a backslash in a name, which would read as
// a separator in a DOS path, and one of 91 characters. Each must fall back to \VELTRAM. Esc then
// ends the run before anything is copied.
TEST_F(InstallerTest, AHomeFolderThatCannotBeTypedLeavesTheRootProposed) {
    for (const std::string& home :
         {std::string(), std::string("relative/home"), std::string("/back\\slash"), "/" + std::string(90, 'h')}) {
        tp.console.text.clear();
        ASSERT_EQ(install(keys({Key::Enter, Key::Esc}), nullptr, {}, home), 0);
        EXPECT_NE(screen().find("Copy to directory : \\VELTRAM\n"), std::string::npos) << home << screen();
    }
}

// No keys are scripted, because the refusal has to come before the first question: exit code 2, a
// line on standard error, nothing on standard output and nothing on drive D:.
TEST_F(InstallerTest, OutsideADisketteItRefusesAtOnce) {
    const fs::path elsewhere = tp.dir() / "elsewhere";
    fs::create_directories(elsewhere);
    put(elsewhere, "NOTES.TXT", "a file of the user's");
    fs::current_path(elsewhere);
    EXPECT_EQ(install({}), 2);
    EXPECT_EQ(tp.console.text, "");
    EXPECT_EQ(tp.console.errorText, "qvinstall: " + elsewhere.string() +
                                        " holds no VELTRAMOND diskette; start it in the folder DISK1 of the diskettes "
                                        "(built with: cmake --build BUILD --target diskettes)\n");
    EXPECT_EQ(names(hd), std::vector<std::string>{});
}

// The name is cut for display to its first 10 characters and three dots, which fill the 13 columns
// exactly, so the same 13 backspaces lead back to the start of the field. The file itself keeps
// its whole name.
TEST_F(InstallerTest, ALongNameKeepsTheProgressLineInItsColumns) {
    put(disk1, "a-rather-long-sample-name.txt", "sample");
    makeDisk2();
    ASSERT_EQ(install(keys({"d", Key::Enter, "n", "y", " "})), 0);
    EXPECT_NE(tp.console.text.find(std::string(13, '\b') + "a-rather-l..." + std::string(13, '\b')), std::string::npos)
        << tp.console.text;
    EXPECT_NE(screen().find("Copying example files:         done\n"), std::string::npos) << screen();
    EXPECT_EQ(get(hd / "VELTRAM" / "a-rather-long-sample-name.txt"), "sample");
}

TEST_F(InstallerTest, ATypedNameIsMadeInUtf8) {
    makeDisk2();
    // What the keyboard gives for a typed Ä and Å.
    ASSERT_EQ(install(keys({"d", std::string(7, '\b').c_str(), "V\x8eLTR\x8fM", Key::Enter, "n", "n", " "})), 0);
    // The typed bytes 0x8E and 0x8F are Ä and Å in code page 437. The folder and the messages must
    // carry the same letters in UTF-8, two bytes each.
    const std::string name = "V\u00C4LTR\u00C5M";
    EXPECT_EQ(names(hd), std::vector<std::string>{name});
    EXPECT_EQ(get(hd / name / "QVCONV.EXE"), "convert program");
    EXPECT_NE(screen().find("Copy to directory : \\" + name + "\n"), std::string::npos) << screen();
    EXPECT_NE(screen().find("enter : CD \\" + name + "\n"), std::string::npos) << screen();
    EXPECT_NE(screen().find("In a shell: cd '" + (hd / name).string() + "' && "), std::string::npos) << screen();
}

// Names with an escape sequence, a bell, line ends or a C1 control are neither copied nor sent to
// the terminal as they are. They are listed after the samples with a glyph for each control byte,
// and with "?" for U+009B, which code page 437 lacks. A name that merely holds a letter outside
// ASCII is copied as usual.
TEST_F(InstallerTest, NamesOnTheDisketteAreShownNotObeyed) {
    const std::string hostile = "A\x1b]0;PWNED\a\x1b[2JB.TXT";
    const std::string returned = "LINE\r\nEND.TXT";
    const std::string c1 = "C\u009B2J.TXT";  // CSI as one character
    for (const std::string& name : {hostile, returned, c1}) put(disk1, name, "sample");
    put(disk1, "M\u00DCLLER.TXT", "sample with a UTF-8 name");
    makeDisk2();
    ASSERT_EQ(install(keys({"d", Key::Enter, "n", "y", " "})), 0);
    const fs::path target = hd / "VELTRAM";
    EXPECT_EQ(names(target), (std::vector<std::string>{"M\u00DCLLER.TXT", "ORDERS.TXT", "QVCARVE.EXE", "QVCONV.EXE",
                                                       "QVSHEET.EXE", "README", "SALES.QVR"}));
    // Nothing but the installer's own line ends, carriage returns and
    // backspaces reaches the terminal.
    for (char c : tp.console.text)
        EXPECT_TRUE(c == '\n' || c == '\r' || c == '\b' || static_cast<unsigned char>(c) >= 0x20) << int(c);
    // Padding goes by characters and not by bytes: MÜLLER.TXT has 10 characters in 11 bytes, so
    // three blanks fill the 13 columns.
    EXPECT_NE(tp.console.text.find(std::string(13, '\b') + "   M\u00DCLLER.TXT"), std::string::npos);
    EXPECT_NE(screen().find("Copying example files:         done\n\n"
                            "Not copied, its name holds control characters: "
                            "A\u2190]0;PWNED\u2022\u2190[2JB.TXT\n"
                            "Not copied, its name holds control characters: C?2J.TXT\n"
                            "Not copied, its name holds control characters: LINE\u266A\u25D9END.TXT\n\n"
                            "Copy of disk 1 complete\n"),
              std::string::npos)
        << screen();
}

// One answer is a capital and one a small letter, and both must count as no. The headings of the
// skipped groups must be absent too, not just their files.
TEST_F(InstallerTest, NoToBothQuestionsCopiesOnlyThePrograms) {
    makeDisk2();
    ASSERT_EQ(install(keys({"d", Key::Enter, "N", "n", " "})), 0);
    EXPECT_EQ(names(hd / "VELTRAM"), (std::vector<std::string>{"QVCARVE.EXE", "QVCONV.EXE", "QVSHEET.EXE"}));
    EXPECT_EQ(screen().find("Copying help files"), std::string::npos);
    EXPECT_EQ(screen().find("Copying example files"), std::string::npos);
}

TEST_F(InstallerTest, TheFirstDisketteOfferedAgainIsRefusedUntilTheSecondComes) {
    // DISK2 appears only once the prompt has been answered twice.
    typed.atKey = [this](int asked) {
        // Keys 0 to 3 answer the questions and keys 4 and 5 answer the prompt while there is no
        // DISK2. Key 6 is the third answer, and the folder exists just before it is delivered, so
        // the prompt must stand there exactly three times.
        if (asked == 6) makeDisk2();
    };
    ASSERT_EQ(install(keys({"d", Key::Enter, "y", "y", " ", " ", " "})), 0);
    const std::string prompt = "Insert VELTRAMOND second diskette, then press any key\n\n";
    const std::string s = screen();
    EXPECT_NE(s.find(prompt + prompt + prompt + "\n" + dashes + "\nCopying program files:"), std::string::npos) << s;
    EXPECT_EQ(get(hd / "VELTRAM" / "QVSHEET.EXE"), "sheet program");
    EXPECT_NE(s.find("Installation complete"), std::string::npos);
}


// Ctrl+L is also what the keyboard gives when the installer comes back with
// fg after Ctrl+Z: the shell's lines then stand below the question.
TEST_F(InstallerTest, CtrlLShowsTheQuestionAgainWithWhatWasTyped) {
    // Ctrl with a letter gives its place in the alphabet, and L is the twelfth.
    const KeyCode ctrlL = 12;
    makeDisk2();
    // Three backspaces turn \VELTRAM into \VELT, and NEW makes it \VELTNEW. The Ctrl+L that
    // follows must bring back this edited text and not the first proposal.
    ASSERT_EQ(install(keys({ctrlL, "d", "\b\b\bNEW", ctrlL, Key::Enter, ctrlL, "y", ctrlL, "n", ctrlL, " "})), 0);
    // The raw text is searched because shown would hide the repetition. Each repeat starts with a
    // carriage return, and a proposed letter is followed by a backspace, so that the cursor stands
    // on it and the answer overwrites it.
    const std::string& text = tp.console.text;
    for (const std::string again :
         {"\rWhat is the letter of your hard disk ? C\b", "\rCopy to directory : \\VELTNEW",
          "\rDo you want to copy all help files (Y/N) ? Y\b", "\rDo you want to copy all sample files (Y/N) ? Y\b",
          "\r<b>Insert VELTRAMOND second diskette, then press any key"})
        EXPECT_NE(text.find(again), std::string::npos) << again;
    // Written again over itself, the question reads as once.
    EXPECT_NE(screen().find("What is the letter of your hard disk ? d\n\nCopy to directory : \\VELTNEW\n"),
              std::string::npos)
        << screen();
    EXPECT_EQ(get(hd / "VELTNEW" / "QVSHEET.EXE"), "sheet program") << "the Ctrl+L was no answer";
    EXPECT_EQ(get(hd / "VELTNEW" / "QVCARVE.HLP"), "carve help");
}
// Esc is tried at the drive, after a refused drive, within the directory, at both yes-or-no
// questions and at the diskette prompt. An interrupted run still returns 0, so only the message
// tells it from a finished one.
TEST_F(InstallerTest, EscInterruptsEveryQuestionAndKeepsWhatWasCopied) {
    const std::vector<KeyCode> cases[] = {
        keys({Key::Esc}),
        keys({"x", Key::Esc}),
        keys({"d", "AB", Key::Esc}),
        keys({"d", Key::Enter, Key::Esc}),
        keys({"d", Key::Enter, "y", Key::Esc}),
        keys({"d", Key::Enter, "y", "y", Key::Esc}),  // at the second-diskette prompt
    };
    for (const auto& ks : cases) {
        tp.console.text.clear();
        fs::current_path(disk1);
        ASSERT_EQ(install(ks), 0);
        // The expected ending is 34 characters long, 32 of text and two line ends, and must be the
        // very last thing shown.
        EXPECT_EQ(shown(tp.console.text).substr(screen().size() - 34), "\nInstallation program interrupted\n")
            << screen();
        EXPECT_EQ(screen().find("Installation complete"), std::string::npos);
    }
    EXPECT_EQ(get(hd / "VELTRAM" / "QVCARVE.EXE"), "carve program");  // from the last run, before its Esc
}

TEST_F(InstallerTest, ADiskTooFullStopsTheCopy) {
    // Five bytes are free while the first program, "carve program", needs 13, so the copy has to
    // stop at that file.
    SmallDisk small(tp.realFiles, 5);
    ASSERT_EQ(install(keys({"d", Key::Enter, "y", "y"}), &small), 0);
    // Compared raw, because shown would drop the bell and the intensity marks.
    EXPECT_NE(tp.console.text.find("\a\n\n<b>Insuffisant disk space</b>\n\r\nError copying QVCARVE.EXE\n"
                                   "Installation program interrupted\n"),
              std::string::npos)
        << tp.console.text;
    EXPECT_EQ(names(hd / "VELTRAM"), std::vector<std::string>{});
}

TEST_F(InstallerTest, AFailedWriteLeavesTheInstalledFileAsItWas) {
    fs::create_directories(hd / "VELTRAM");
    put(hd / "VELTRAM", "QVCARVE.EXE", "older program");
    // The limit of 4 lies below the 13 bytes of the new program, so the copy is expected to break
    // off partway.
    tp.files.fullDiskAfterBytes(4);
    ASSERT_EQ(install(keys({"d", Key::Enter, "y", "y"})), 0);
    EXPECT_NE(screen().find("\nError copying QVCARVE.EXE\nInstallation program interrupted\n"), std::string::npos)
        << screen();
    // No partly written file may stay beside the old program, and the old program must keep its
    // contents.
    EXPECT_EQ(names(hd / "VELTRAM"), std::vector<std::string>{"QVCARVE.EXE"});
    EXPECT_EQ(get(hd / "VELTRAM" / "QVCARVE.EXE"), "older program");
}

// With help and samples declined, QVCARVE.EXE is the only file copied from the first diskette, so
// its size is the whole sum. At 362000 bytes the second diskette is still asked for, at 362001 no
// longer.
TEST_F(InstallerTest, MoreThan362000BytesFromTheFirstDisketteMeanNoSecond) {
    makeDisk2();
    for (std::uint32_t size : {singleDisketteBytes, singleDisketteBytes + 1}) {
        SCOPED_TRACE(size);
        tp.console.text.clear();
        // Without this the QVCONV.EXE of the first round would still be there in the second, where
        // its absence is the proof that no second diskette was read.
        fs::remove_all(hd / "VELTRAM");
        fs::current_path(disk1);
        put(disk1, "QVCARVE.EXE", std::string(size, 'x'));
        ASSERT_EQ(install(keys({"d", Key::Enter, "n", "n", " "})), 0);
        const bool prompted = screen().find("second diskette") != std::string::npos;
        EXPECT_EQ(prompted, size <= singleDisketteBytes);
        EXPECT_EQ(fs::exists(hd / "VELTRAM" / "QVCONV.EXE"), prompted);
        EXPECT_NE(screen().find("Installation complete"), std::string::npos);
    }
}

// Both spellings of the help option print to standard output and return 0, while another parameter
// returns 2. The error text is compared whole, so the help runs must have written nothing to it.
TEST_F(InstallerTest, HelpAndParameters) {
    ASSERT_EQ(install({}, nullptr, {"--help"}), 0);
    EXPECT_NE(tp.console.text.find("VELTRAMOND_DRIVE_D"), std::string::npos);
    tp.console.text.clear();
    ASSERT_EQ(install({}, nullptr, {"/H"}), 0);
    EXPECT_NE(tp.console.text.find("DISK2"), std::string::npos);
    EXPECT_EQ(install({}, nullptr, {"C:"}), 2);
    EXPECT_EQ(tp.console.errorText, "qvinstall: takes no parameters (--help tells what it does)\n");
    EXPECT_EQ(names(hd), std::vector<std::string>{});
}

}  // namespace
