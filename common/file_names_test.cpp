/*
 * Runs the path and file-name routines over tables of inputs and wanted results, naming the
 * failing input in the message of most checks. Plain TEST cases cover functions that work on text
 * alone; TEST_F cases need a Runtime and plant real files first. Where a routine reports or asks
 * something, the test either switches on batch mode and compares the log text, or queues key
 * presses. The sameFile and sameAsAny functions of common/file_replacement.h are covered here too.
 */
#include "common/file_names.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "common/batch_log.h"
#include "common/file_replacement.h"
#include "common/runtime.h"
#include "common/screen.h"
#include "tests/support/test_runtime.h"

namespace {

// An input path and the text wanted for it. NormaliseMask puts the current directory before
// expected, so there it is only the tail of the result.
struct PathCase {
    const char* path;
    const char* expected;
};

// The directory keeps its closing separator, so directory + base name gives the path back. "C:"
// counts as a directory only when a name follows it: "C:FILE" gives "C:", but "C:" alone gives "".
TEST(FileNames, DirectoryOf) {
    const PathCase cases[] = {
        {"C:\\DIR\\FILE.TXT", "C:\\DIR\\"},
        {"C:FILE", "C:"},
        {"FILE", ""},
        {"C:", ""},
        {"\\FILE", "\\"},
        {"C:\\", "C:\\"},
        {"DIR/FILE", "DIR/"},
    };
    for (const PathCase& c : cases) EXPECT_EQ(directoryOf(c.path), c.expected) << c.path;
}

// Unlike extensionOf, which cuts "TEXT" to "TEX", the base name comes back whole at any length; a
// path that ends in a separator has an empty one.
TEST(FileNames, FileBaseName) {
    const PathCase cases[] = {
        {"C:\\DIR\\VERYLONGNAME.TEXT", "VERYLONGNAME.TEXT"},
        {"ubuntu-1.04_sizes.txt", "ubuntu-1.04_sizes.txt"},
        {"C:FILE.TXT", "FILE.TXT"},
        {"REPORT", "REPORT"},
        {"VERYLONGNAME", "VERYLONGNAME"},
        {"A.QVR", "A.QVR"},
        {"DIR/X.QVR", "X.QVR"},
        {"C:\\DIR\\", ""},
        {"EIGHTCHR.LONGEXT", "EIGHTCHR.LONGEXT"},
    };
    for (const PathCase& c : cases) EXPECT_EQ(fileBaseName(c.path), c.expected) << c.path;
}

// Positions count from 1 over the whole path: in "C:\A\FILE.TEXT" the dot is character 10. "FILE."
// and "FILE" both have an empty extension, and only the position (5 or 0) tells them apart. Dots
// in a folder name or right after "C:" do not count, yet the leading dot of ".QVR" does.
TEST(FileNames, Extensions) {
    struct Case {
        const char* path;
        int dot;
        const char* without;
        const char* extension;
    } cases[] = {
        {"FILE.TXT", 5, "FILE", "TXT"},  {"C:\\A\\FILE.TEXT", 10, "C:\\A\\FILE", "TEX"},
        {"FILE", 0, "FILE", ""},         {"FILE.", 5, "FILE", ""},
        {"..\\DATA", 0, "..\\DATA", ""}, {"C:\\A.B\\FILE", 0, "C:\\A.B\\FILE", ""},
        {"C:.X", 0, "C:.X", ""},         {".\\FILE", 0, ".\\FILE", ""},
        {".QVR", 1, "", "QVR"},          {"A.B.C", 4, "A.B", "C"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(extensionDotPos(c.path), c.dot) << c.path;
        EXPECT_EQ(withoutExtension(c.path), c.without) << c.path;
        EXPECT_EQ(extensionOf(c.path), c.extension) << c.path;
    }
}

// One capital is enough for upper case ("Sales" gives "Sales.QVR"), and so is a name without
// letters ("2024"). The old extension takes part in the choice even when it is replaced:
// "report.TXT" becomes "report.DES", while "report.txt" becomes "report.des".
TEST(FileNames, AnAddedExtensionTakesTheCaseOfTheName) {
    struct Case {
        const char* name;
        const char* withDefault;  // withDefaultExtension(name, "QVR")
        const char* replaced;     // replaceExtension(name, "DES")
    } cases[] = {
        {"sales", "sales.qvr", "sales.des"},
        {"SALES", "SALES.QVR", "SALES.DES"},
        {"report.txt", "report.txt", "report.des"},
        {"REPORT.TXT", "REPORT.TXT", "REPORT.DES"},
        {"Sales", "Sales.QVR", "Sales.DES"},
        {"report.TXT", "report.TXT", "report.DES"},
        {"2024", "2024.QVR", "2024.DES"},
        {"ubuntu-18.04_df.out", "ubuntu-18.04_df.out", "ubuntu-18.04_df.des"},
        {"/HOME/Data/sales", "/HOME/Data/sales.qvr", "/HOME/Data/sales.des"},
        {"C:\\DATA\\x1", "C:\\DATA\\x1.qvr", "C:\\DATA\\x1.des"},
        {"../data", "../data.qvr", "../data.des"},
        {"a.b/c", "a.b/c.qvr", "a.b/c.des"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(withDefaultExtension(c.name, "QVR"), c.withDefault) << c.name;
        EXPECT_EQ(replaceExtension(c.name, "DES"), c.replaced) << c.name;
    }
}

TEST(FileNames, TooLongANameIsToldOnOneRow) {
    // 251 letters and the 4 of ".qvr" make exactly 255, the longest name accepted; one more
    // character is refused.
    const ShortString longest = ShortString(251, 'a') + ".qvr";
    EXPECT_FALSE(fileNameTooLong(longest));
    EXPECT_TRUE(fileNameTooLong(longest + "x"));
    const ShortString name = "/home/user/" + ShortString(280, 'n') + "_end.qvr";
    const ShortString message = fileNameTooLongMessage(name);
    EXPECT_EQ(message, "File name too long: /home/user/nnnnnnnnn...nnnnnnnnn_end.qvr");
    // With the press-any-key text it fits the 78 columns of the prompt row.
    EXPECT_LE(message.size() + 15, 78u);
    EXPECT_EQ(fileNameTooLongMessage("short.txt"), "File name too long: short.txt");
}

// The function gets no Runtime, so the text alone decides: "C:\DATA" is no pattern even if it is a
// folder, but a closing backslash makes it one. A bare drive needs a letter, so "1:" is not a
// pattern.
TEST(FileNames, IsPattern) {
    struct Case {
        const char* path;
        bool pattern;
    } cases[] = {
        {"*.QVR", true}, {"A?.TXT", true}, {"C:\\DATA\\", true}, {"C:", true}, {"d:", true},
        {"C:X", false},  {"FILE", false},  {"1:", false},        {"", false},  {"C:\\DATA", false},
    };
    for (const Case& c : cases) EXPECT_EQ(isPattern(c.path), c.pattern) << c.path;
}

class FileNamesTest : public RuntimeTest {
protected:
    FileNamesTest() { initScreen(rt); }
    // Call this before the routine under test: batch mode makes questions answer themselves, and
    // the open log receives the text that log() reads back.
    void startBatch() {
        rt.batchMode = true;
        rt.batchLog.open(tp.files);
    }
    std::string log() { return tp.readFile("QVRBATCH.MSG"); }
    // The current directory as the name routines give it.
    ShortString here() {
        ShortString d = tp.files.currentDirectory();
        upperCase(d);
        return d;
    }
};

TEST_F(FileNamesTest, DriveLetter) {
    EXPECT_EQ(driveLetterOf(rt, "d:\\X"), 'D');
    EXPECT_EQ(driveLetterOf(rt, "FILE"), 'C');
}

// Three checks pin down the folder: it ends with a backslash, it starts the program path, and no
// backslash follows it there, so it cannot be a mere parent folder. The ASSERT stops the test
// first when it is empty, because back() on an empty string is undefined.
TEST_F(FileNamesTest, ProgramDirectoryEndsWithABackslash) {
    setProgramDirectory(rt);
    const ShortString program = tp.files.programPath();
    ASSERT_FALSE(rt.programDirectory.empty());
    EXPECT_EQ(rt.programDirectory.back(), '\\');
    EXPECT_EQ(program.substr(0, rt.programDirectory.size()), rt.programDirectory);
    EXPECT_EQ(program.find('\\', rt.programDirectory.size()), ShortString::npos);
}

// Hidden and read-only files exist like others, and case does not matter. A folder is not a file,
// and wildcards are not expanded: "*.TXT" is false although REPORT.TXT would match it.
TEST_F(FileNamesTest, FileExists) {
    tp.writeFile("report.txt", "x");
    tp.writeFile(".hidden", "x");
    tp.writeFile("LOCKED.TXT", "x");
    std::filesystem::permissions(tp.dir() / "LOCKED.TXT", std::filesystem::perms::owner_read);
    std::filesystem::create_directory(tp.dir() / "SUB");
    struct Case {
        const char* name;
        bool exists;
    } cases[] = {
        {"REPORT.TXT", true}, {"report.txt", true},  {".HIDDEN", true}, {"LOCKED.TXT", true}, {"MISSING.TXT", false},
        {"*.TXT", false},     {"REPORT.TX?", false}, {"SUB", false},    {"", false},
    };
    for (const Case& c : cases) EXPECT_EQ(fileExists(rt, c.name), c.exists) << c.name;
}

TEST_F(FileNamesTest, SameFileByIdentityOrElseByFullName) {
    tp.writeFile("ONE.TXT", "1");
    tp.writeFile("TWO.TXT", "2");
    std::filesystem::create_directory(tp.dir() / "SUB");
    std::filesystem::create_hard_link(tp.dir() / "ONE.TXT", tp.dir() / "SUB" / "LINK.TXT");
    const struct {
        const char* a;
        const char* b;
        bool same;
    } cases[] = {
        {"ONE.TXT", "one.txt", true},  {"ONE.TXT", "SUB\\LINK.TXT", true},    {"ONE.TXT", "TWO.TXT", false},
        {"NEW.QVR", "new.qvr", true},  {"NEW.QVR", "SUB\\..\\NEW.QVR", true}, {"NEW.QVR", "ONE.TXT", false},
        {"ONE.TXT", "NEW.QVR", false}, {"NEW.QVR", "OTHER.QVR", false},       {"", "", false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(sameFile(rt, c.a, c.b), c.same) << c.a << " " << c.b;
        EXPECT_EQ(sameFile(rt, c.b, c.a), c.same) << c.b << " " << c.a;
        // TWO.TXT is in every list, so a row whose first name is TWO.TXT would match even with
        // same false; the second half of the expectation allows for that.
        EXPECT_EQ(sameAsAny(rt, c.a, {"TWO.TXT", c.b, "NONE.QVR"}), c.same || ShortString(c.a) == "TWO.TXT")
            << c.a << " " << c.b;
    }
    EXPECT_FALSE(sameAsAny(rt, "ONE.TXT", {}));
    // The empty entry must be skipped and not end the search, since the match comes after it.
    EXPECT_TRUE(sameAsAny(rt, "new.qvr", {"ONE.TXT", "", "NEW.QVR"}));
}

// An existing folder gets "\*" and the extension, so "data" becomes "\data\*.QVR"; "report" is no
// folder and becomes a file name. The extension follows the case of the last part, and "*" has no
// letters, hence the upper case. "C:" stands for the current directory, unlike "C:\" below.
TEST_F(FileNamesTest, NormaliseMask) {
    std::filesystem::create_directory(tp.dir() / "DATA");
    // Names keep the case they were typed in; the host's names keep theirs.
    const ShortString dir = tp.files.currentDirectory();
    const PathCase cases[] = {
        {"data", "\\data\\*.QVR"},
        {"DATA\\", "\\DATA\\*.QVR"},
        {"report", "\\report.qvr"},
        {"DATA\\A*.TXT", "\\DATA\\A*.TXT"},
        {"", "\\*.QVR"},
        {"DATA\\X", "\\DATA\\X.QVR"},
        {"C:", "\\*.QVR"},
        {"data/x*", "\\data\\x*.qvr"},
    };
    for (const PathCase& c : cases) {
        ShortString mask = c.path;
        normaliseMask(rt, mask, "QVR");
        EXPECT_EQ(mask, dir + c.expected) << c.path;
    }
    // A root already ends in a backslash, so none is added, and the current directory is not put
    // before it.
    ShortString absolute = "C:\\";
    normaliseMask(rt, absolute, "TXT");
    EXPECT_EQ(absolute, "C:\\*.TXT");
}

TEST_F(FileNamesTest, CreateFileLeavesNothingBehind) {
    EXPECT_TRUE(createFile(rt, "NEW.QVR"));
    EXPECT_FALSE(tp.exists("NEW.QVR"));
}

// The three refusals differ in cause: a folder that does not exist, a read-only file, and a folder
// that already has the name. The messages show only the base name, so NODIR does not appear in the
// log.
TEST_F(FileNamesTest, CreateFileFailuresAndNothingTouched) {
    tp.writeFile("OLD.QVR", "old");
    tp.writeFile("LOCKED.QVR", "locked");
    std::filesystem::permissions(tp.dir() / "LOCKED.QVR", std::filesystem::perms::owner_read);
    std::filesystem::create_directory(tp.dir() / "DIR.QVR");
    startBatch();
    EXPECT_FALSE(createFile(rt, "NODIR\\VERYLONGNAME.QVR"));
    EXPECT_FALSE(createFile(rt, "LOCKED.QVR"));
    EXPECT_FALSE(createFile(rt, "DIR.QVR"));
    EXPECT_TRUE(createFile(rt, "OLD.QVR"));
    EXPECT_TRUE(createFile(rt, "NEW.QVR"));
    EXPECT_EQ(log(),
              "Cannot create file VERYLONGNAME.QVR, press any key\r\n"
              "Cannot create file LOCKED.QVR, press any key\r\n"
              "Cannot create file DIR.QVR, press any key\r\n");
    EXPECT_EQ(tp.readFile("OLD.QVR"), "old") << "the test that a file can be made empties nothing";
    EXPECT_FALSE(tp.exists("NEW.QVR")) << "and makes nothing";
}

// These modes leave the name as it was given; only Temporary replaces it. Overwrite logs nothing
// for NEW.QVR because there is no file to ask about, and NoCheck accepts even wildcards in a
// folder that does not exist.
TEST_F(FileNamesTest, ModesThatCheckOnly) {
    tp.writeFile("OLD.QVR", "old");
    startBatch();
    struct Case {
        const char* name;
        FileMode mode;
        bool accepted;
        const char* logged;
    } cases[] = {
        {"NEW.QVR", FileMode::Create, true, ""},
        {"NODIR\\NEW.QVR", FileMode::Create, false, "Cannot create file NEW.QVR, press any key\r\n"},
        {"NEW.QVR", FileMode::Overwrite, true, ""},
        {"NEW.QVR", FileMode::OverwriteCreate, true, ""},
        {"OLD.QVR", FileMode::Read, true, ""},
        {"C:MISSING.QVR", FileMode::Read, false, "File MISSING.QVR not found, press any key\r\n"},
        {"NODIR\\*.*", FileMode::NoCheck, true, ""},
    };
    for (const Case& c : cases) {
        // The log grows from case to case, so its earlier length is cut off to leave what this
        // case added.
        const std::string before = log();
        ShortString name = c.name;
        EXPECT_EQ(checkFileForMode(rt, name, c.mode), c.accepted) << c.name;
        EXPECT_EQ(name, c.name);
        EXPECT_EQ(log().substr(before.size()), c.logged) << c.name;
    }
    EXPECT_EQ(tp.readFile("OLD.QVR"), "old");
    EXPECT_FALSE(tp.exists("NEW.QVR"));
}

// The old file is written anew for each key, so that each round has something to ask about. Esc
// counts as a no.
TEST_F(FileNamesTest, OverwriteQuestionAnswers) {
    struct Case {
        KeyCode key;
        FileMode mode;
        bool accepted;
    } cases[] = {
        {'Y', FileMode::Overwrite, true},       {'y', FileMode::Overwrite, true},
        {'N', FileMode::Overwrite, false},      {'n', FileMode::OverwriteCreate, false},
        {Key::Esc, FileMode::Overwrite, false}, {'Y', FileMode::OverwriteCreate, true},
    };
    for (const Case& c : cases) {
        tp.writeFile("OLD.QVR", "old");
        tp.press({c.key});
        ShortString name = "OLD.QVR";
        EXPECT_EQ(checkFileForMode(rt, name, c.mode), c.accepted) << c.key;
        // No key left over shows that the question was really asked, not skipped.
        EXPECT_EQ(tp.keys.remaining(), 0u);
    }
}

TEST_F(FileNamesTest, OverwriteQuestionAnswersYesByItselfInBatchMode) {
    tp.writeFile("OLD.QVR", "old");
    startBatch();
    const std::int32_t start = tp.clock.timeOfDay();
    ShortString name = "OLD.QVR";
    EXPECT_TRUE(checkFileForMode(rt, name, FileMode::Overwrite));
    // No key is queued here; the clock must move on by at least 100 before the default answer is
    // taken, so the question stays up for a while.
    EXPECT_GE(tp.clock.timeOfDay() - start, 100);
    EXPECT_EQ(log(), "Overwrite existing file OLD.QVR (Y/N) ? Y\r\n");
}

// The yes to the question is not enough in this mode: the creation test follows it and fails on
// the read-only file, which gives the two log lines in this order.
TEST_F(FileNamesTest, OverwriteThenCreateReportsAFileThatCannotBeCreated) {
    tp.writeFile("OLD.QVR", "old");
    std::filesystem::permissions(tp.dir() / "OLD.QVR", std::filesystem::perms::owner_read);
    startBatch();
    ShortString name = "OLD.QVR";
    EXPECT_FALSE(checkFileForMode(rt, name, FileMode::OverwriteCreate));
    EXPECT_EQ(log(),
              "Overwrite existing file OLD.QVR (Y/N) ? Y\r\n"
              "Cannot create file OLD.QVR, press any key\r\n");
}

// Numbers are sought per folder: QV000000.TMP is taken here but free in SUB. A relative name stays
// relative and a full one stays full. The last check gets QV000001.TMP again, so the first one
// left no file under that name.
TEST_F(FileNamesTest, TemporaryNameIsTheFirstFreeOne) {
    tp.writeFile("QV000000.TMP", "");
    std::filesystem::create_directory(tp.dir() / "SUB");
    const ShortString dir = here() + "\\";
    const PathCase cases[] = {
        {"X.QVR", "QV000001.TMP"},
        {"SUB\\X.QVR", "SUB\\QV000000.TMP"},
    };
    for (const PathCase& c : cases) {
        ShortString name = c.path;
        EXPECT_TRUE(checkFileForMode(rt, name, FileMode::Temporary));
        EXPECT_EQ(name, c.expected);
    }
    ShortString full = dir + "X.QVR";
    EXPECT_TRUE(checkFileForMode(rt, full, FileMode::Temporary));
    EXPECT_EQ(full, dir + "QV000001.TMP");
}

}  // namespace
