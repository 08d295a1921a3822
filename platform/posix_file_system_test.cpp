/*
 * Runs a POSIX-backed file system, called with DOS-style names, against real files on the host.
 * Before a test runs, the fixture makes an empty temporary directory and enters it, so that
 * relative names and full names built with dosDir() reach the same place. Tests change the disk
 * directly, as another program would, and check what the file system reports, or act through it
 * and read the result back with get() and hostNames(). Many cases rest on a host that tells upper
 * from lower case, since they need two spellings to be two entries. The later cases deal with
 * temporaries, replacement and backups, and one forks children that end by a signal.
 */
#include <algorithm>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <sstream>

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <utime.h>

#include "platform/dos_file_system.h"

namespace fs = std::filesystem;

namespace {

// A fresh directory that is the current directory while the test runs.
class PosixFileSystemTest : public ::testing::Test {
protected:
    void SetUp() override {
        oldCwd_ = fs::current_path();
        std::string templ = (fs::temp_directory_path() / "vmfs-XXXXXX").string();
        // mkdtemp writes the chosen name over the X characters in place, so templ holds the real
        // directory name only after this call.
        ASSERT_NE(mkdtemp(templ.data()), nullptr);
        // Resolves links in the temporary path. The system reports the current directory in
        // resolved form, so comparisons with dosDir() would fail wherever the temporary folder is
        // reached through a link.
        dir_ = fs::canonical(templ);
        fs::current_path(dir_);
    }
    void TearDown() override {
        // Leaves the directory before it is deleted, so the process is not left with a current
        // directory that no longer exists.
        fs::current_path(oldCwd_);
        // Gives the owner full rights back on entries that a test made read-only, so that removal
        // can't stop at them. Links are skipped because changing permissions follows them, and a
        // dangling one would throw.
        for (const auto& e : fs::recursive_directory_iterator(dir_))
            if (!e.is_symlink()) fs::permissions(e.path(), fs::perms::owner_all, fs::perm_options::add);
        fs::remove_all(dir_);
    }

    void put(const std::string& name, const std::string& bytes) {
        // The stream is a temporary that closes at the end of the statement, so the bytes are on
        // disk before the next call looks at the file. An existing file is overwritten.
        std::ofstream(dir_ / name, std::ios::binary) << bytes;
    }
    // A missing file gives an empty string, just as an empty file does, so this can't show by
    // itself that a file exists.
    std::string get(const std::string& name) {
        std::ifstream in(dir_ / name, std::ios::binary);
        std::ostringstream s;
        s << in.rdbuf();
        return s.str();
    }
    std::vector<std::string> hostNames(const fs::path& where) {
        std::vector<std::string> names;
        for (const auto& e : fs::directory_iterator(where)) names.push_back(e.path().filename().string());
        // The iterator's order is unspecified, hence the sort. It compares bytes, so upper case
        // comes before lower case and expected lists must be written that way.
        std::sort(names.begin(), names.end());
        return names;
    }
    // Gives the test directory as a full DOS name: /tmp/vmfs-ab becomes C:\tmp\vmfs-ab.
    std::string dosDir() {
        std::string s = "C:" + dir_.string();
        for (char& c : s)
            if (c == '/') c = '\\';
        return s;
    }
    // Keeps the order of the entries, unlike hostNames(), so that tests also check how search()
    // sorts.
    static std::vector<std::string> names(const std::vector<DirEntry>& entries) {
        std::vector<std::string> out;
        for (const auto& e : entries) out.push_back(e.name);
        return out;
    }

    // The argument is the host path that programPath() gives back in DOS form. Several later tests
    // hide this member behind a local object built without it.
    PosixFileSystem files{"/opt/veltramond/qvconv"};
    fs::path dir_;
    fs::path oldCwd_;
};

TEST_F(PosixFileSystemTest, FindsNamesWithoutRegardToCase) {
    fs::create_directories(dir_ / "Data" / "Sub");
    std::ofstream(dir_ / "Data" / "Sub" / "Report.txt") << "hello";
    auto f = files.open("DATA\\SUB\\REPORT.TXT", OpenMode::Read);
    ASSERT_TRUE(f);
    char buf[16];
    EXPECT_EQ(f->read(buf, sizeof buf), 5);
    EXPECT_EQ(std::string(buf, 5), "hello");
    // Mixed separators and mixed case in one full name still lead to the spelling on disk.
    EXPECT_EQ(files.hostPath(dosDir() + "\\data/sub\\report.TXT"), (dir_ / "Data/Sub/Report.txt").string());
}

TEST_F(PosixFileSystemTest, CreateReusesAnExistingNameAndOtherwiseKeepsTheNameAsGiven) {
    put("Report.txt", "old");
    auto f = files.open("REPORT.TXT", OpenMode::Create);
    ASSERT_TRUE(f);
    EXPECT_TRUE(f->write("new", 3));
    EXPECT_TRUE(f->close());
    auto g = files.open("NEW.QVR", OpenMode::Create);
    ASSERT_TRUE(g);
    // One entry for the report shows that REPORT.TXT was matched to Report.txt, while NEW.QVR,
    // which matched nothing, kept its given case.
    EXPECT_EQ(hostNames(dir_), (std::vector<std::string>{"NEW.QVR", "Report.txt"}));
    EXPECT_EQ(get("Report.txt"), "new");
}

TEST_F(PosixFileSystemTest, FileOperations) {
    auto f = files.open("A.BIN", OpenMode::Create);
    ASSERT_TRUE(f);
    EXPECT_TRUE(f->write("0123456789", 10));
    EXPECT_EQ(f->size(), 10);
    EXPECT_TRUE(f->seek(4));
    EXPECT_EQ(f->position(), 4);
    char buf[4];
    EXPECT_EQ(f->read(buf, 4), 4);  // Create opens for writing and reading
    EXPECT_EQ(std::string(buf, 4), "4567");
    // The read before this moved the position from 4 to 8, so two of the ten bytes are left. The
    // next read is at the end and gives 0, which is distinct from the -1 for a closed file.
    EXPECT_EQ(f->read(buf, 4), 2);
    EXPECT_EQ(f->read(buf, 4), 0);
    EXPECT_FALSE(f->seek(-1));
    EXPECT_TRUE(f->close());
    // Closing twice reports failure, so a caller can't take a second close as proof that data was
    // saved.
    EXPECT_FALSE(f->close());
    EXPECT_EQ(f->read(buf, 4), -1);

    auto rw = files.open("a.bin", OpenMode::ReadWrite);
    ASSERT_TRUE(rw);
    // Writing at offset 2 replaces the bytes 2 and 3 in place: 0123456789 becomes 01xy456789, and
    // ReadWrite leaves the rest as it was.
    EXPECT_TRUE(rw->seek(2));
    EXPECT_TRUE(rw->write("xy", 2));
    EXPECT_TRUE(rw->seek(0));
    EXPECT_EQ(rw->read(buf, 4), 4);
    EXPECT_EQ(std::string(buf, 4), "01xy");
    rw.reset();  // the destructor closes

    auto app = files.open("A.BIN", OpenMode::Append);
    ASSERT_TRUE(app);
    EXPECT_TRUE(app->write("!", 1));
    // Closes the file before get() reads it through a separate stream.
    app.reset();
    EXPECT_EQ(get("A.BIN"), "01xy456789!");
    EXPECT_TRUE(files.open("LOG.MSG", OpenMode::Append));  // made when missing
}

TEST_F(PosixFileSystemTest, OpenRefusesWhatIsNoPlainFile) {
    fs::create_directory(dir_ / "DIR");
    EXPECT_FALSE(files.open("MISSING.TXT", OpenMode::Read));
    EXPECT_FALSE(files.open("MISSING.TXT", OpenMode::ReadWrite));
    EXPECT_FALSE(files.open("DIR", OpenMode::Read));
    EXPECT_FALSE(files.open("DIR", OpenMode::Create));
    EXPECT_FALSE(files.open("C:\\", OpenMode::Read));
    EXPECT_FALSE(files.open("D:\\X.TXT", OpenMode::Create));  // C: is the only drive
    // The length is given because a plain literal would end at the zero byte and ask for the valid
    // name A. A name with a zero byte must be refused, not cut short.
    EXPECT_FALSE(files.open(std::string("A\0B", 3), OpenMode::Create));
    ASSERT_EQ(mkfifo((dir_ / "PIPE").c_str(), 0600), 0);
    EXPECT_FALSE(files.open("PIPE", OpenMode::Read));  // would block for a writer
}

TEST_F(PosixFileSystemTest, Paths) {
    fs::create_directory(dir_ / "Work");
    EXPECT_EQ(files.currentDirectory(), dosDir());
    // No such file exists here. A full path is worked out from the text and the current directory,
    // and the name keeps the case it was given.
    EXPECT_EQ(files.fullPath("report.txt"), dosDir() + "\\report.txt");
    // The dot is dropped and B is cancelled by the two dots after it, which leaves A and C. The
    // drive letter comes out in upper case.
    EXPECT_EQ(files.fullPath("c:\\A\\.\\B\\..\\C"), "C:\\A\\C");
    // Going up from the root stays at the root, so surplus double dots have no effect.
    EXPECT_EQ(files.fullPath("C:\\..\\..\\X"), "C:\\X");
    EXPECT_EQ(files.fullPath("C:/A/B/"), "C:\\A\\B");
    // A drive without a backslash means the current directory on that drive, not its root.
    EXPECT_EQ(files.fullPath("C:"), dosDir());
    EXPECT_EQ(files.hostPath("C:\\"), "/");
    EXPECT_TRUE(files.setCurrentDirectory("WORK"));
    // The directory is reported as spelled on disk, Work, and not as it was asked for, WORK.
    EXPECT_EQ(files.currentDirectory(), dosDir() + "\\Work");
    EXPECT_EQ(files.fullPath("..\\X.TXT"), dosDir() + "\\X.TXT");
    EXPECT_FALSE(files.setCurrentDirectory("NOWHERE"));
    EXPECT_EQ(files.currentDrive(), 'C');
    EXPECT_EQ(files.programPath(), "C:\\opt\\veltramond\\qvconv");
}

TEST_F(PosixFileSystemTest, SearchWithWildcardsAndAttributes) {
    for (const char* n : {"b.qvr", "A.QVR", "R.QVR", "c.txt", "NOEXT", ".hidden"}) put(n, "12345");
    fs::create_directory(dir_ / "SubDir");
    std::ofstream(dir_ / "SubDir" / "IN.QVR") << "x";
    ASSERT_TRUE(files.setAttributes("R.QVR", Attr::ReadOnly));

    // With no attributes asked for, the read-only file is still listed; only hidden files and
    // directories have to be requested. The order ignores case, so b.qvr stands between A.QVR and
    // R.QVR.
    EXPECT_EQ(names(files.search("*.QVR", 0)), (std::vector<std::string>{"A.QVR", "b.qvr", "R.QVR"}));
    // As on DOS, this pattern also matches names without a dot, so NOEXT is included.
    EXPECT_EQ(names(files.search("*.*", 0)), (std::vector<std::string>{"A.QVR", "b.qvr", "c.txt", "NOEXT", "R.QVR"}));
    EXPECT_EQ(names(files.search("*.*", Attr::Directory | Attr::Hidden)),
              (std::vector<std::string>{".hidden", "A.QVR", "b.qvr", "c.txt", "NOEXT", "R.QVR", "SubDir"}));
    // Without a dot in the pattern only names without an extension match. Asking for directories
    // adds them to the plain files instead of leaving the files out.
    EXPECT_EQ(names(files.search("*", Attr::Directory)), (std::vector<std::string>{"NOEXT", "SubDir"}));
    EXPECT_EQ(names(files.search("SUBDIR\\*.QVR", 0)), (std::vector<std::string>{"IN.QVR"}));
    // A name without wildcards finds the directory itself, not what is in it. With a trailing
    // backslash, as in the next check, there is no name left to match and the result is empty.
    EXPECT_EQ(names(files.search(dosDir() + "\\SUBDIR", Attr::Directory)), (std::vector<std::string>{"SubDir"}));
    EXPECT_TRUE(files.search("SUBDIR\\", Attr::Directory).empty());
    EXPECT_TRUE(files.search("NOWHERE\\*.*", 0).empty());

    const auto all = files.search("*.*", Attr::Directory | Attr::Hidden);
    const auto attrOf = [&](const std::string& n) {
        for (const auto& e : all)
            if (e.name == n) return e.attributes;
        // A value that no check below expects, so a missing name fails the comparison. The
        // explicit type is needed because both returns of the lambda must deduce the same one.
        return std::uint8_t{0xFF};
    };
    EXPECT_EQ(attrOf("A.QVR"), Attr::Archive);
    EXPECT_EQ(attrOf("R.QVR"), Attr::Archive | Attr::ReadOnly);
    EXPECT_EQ(attrOf(".hidden"), Attr::Archive | Attr::Hidden);
    EXPECT_EQ(attrOf("SubDir"), Attr::Directory);
    // Entry 1 is A.QVR, since .hidden sorts first, and put() wrote five bytes into it.
    EXPECT_EQ(all[1].size, 5);
}

TEST_F(PosixFileSystemTest, IsFileAsSearchFindsIt) {
    fs::create_directories(dir_ / "Sub");
    put("Report.txt", "r");
    put("NOEXT", "n");
    put(".hidden", "h");
    put("Sub/Data.QVR", "d");
    // The folder matches the name BOTH exactly and the file only when case is ignored. isFile()
    // must still find the file and not stop at the folder.
    fs::create_directory(dir_ / "BOTH");
    put("both", "a file beside a folder of the same name in another case");
    fs::create_symlink(dir_ / "Report.txt", dir_ / "LINK.TXT");
    fs::create_symlink(dir_ / "NOWHERE", dir_ / "DANGLING");
    // The less obvious rows: a link counts as a file only if its target exists, a trailing dot
    // stands for an empty extension, and a file name followed by a backslash and a dot is not a
    // file.
    const struct {
        std::string name;
        bool file;
    } cases[] = {
        {"Report.txt", true},   {"REPORT.TXT", true},    {"SUB\\DATA.QVR", true}, {"sub/data.qvr", true},
        {dosDir(), false},      {"Sub", false},          {"BOTH", true},          {"LINK.TXT", true},
        {"DANGLING", false},    {"NOEXT.", true},        {".HIDDEN", true},       {"Report.txt\\.", false},
        {"MISSING.TXT", false}, {"SUB\\MISSING", false}, {"NOWHERE\\X", false},   {"", false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(files.isFile(c.name), c.file) << c.name;
        // The mask leaves out directories, so a result that isn't empty means a file was found.
        // isFile() must agree with search() on each name, whichever way it gets its answer.
        EXPECT_EQ(files.isFile(c.name), !files.search(c.name, Attr::ReadOnly | Attr::Hidden | Attr::Archive).empty())
            << c.name;
    }
}

TEST_F(PosixFileSystemTest, HeldLookupsListAFolderOnceAndForgetItAtEveryChange) {
    // While this object lives, a folder's listing is kept and reused. Changes made outside the
    // file system stay unseen until forgetLookups() or a change made through the file system.
    const LookupsTogether together(files);
    EXPECT_FALSE(files.isFile("new.txt"));
    put("New.TXT", "made beside the program");
    EXPECT_FALSE(files.isFile("new.txt")) << "the folder as it was listed a moment ago";
    files.forgetLookups();
    EXPECT_TRUE(files.isFile("new.txt"));

    EXPECT_FALSE(files.isFile("out.txt"));
    // The returned file is a temporary and closes at once. Creating it must drop the listing made
    // by the check before it, which had no such name.
    ASSERT_TRUE(files.open("OUT.TXT", OpenMode::CreateNew));
    EXPECT_TRUE(files.isFile("out.txt")) << "made through the file system";
    EXPECT_TRUE(files.rename("OUT.TXT", "MOVED.TXT"));
    EXPECT_FALSE(files.isFile("out.txt"));
    EXPECT_TRUE(files.isFile("moved.txt"));
    EXPECT_TRUE(files.remove("moved.txt"));
    EXPECT_FALSE(files.isFile("MOVED.TXT"));
    put("KEPT.TMP", "k");
    // The file was placed from outside after the last listing, so that listing has to be dropped
    // before replace() can find the source name.
    files.forgetLookups();
    EXPECT_TRUE(files.replace("kept.tmp", "Final.txt"));
    EXPECT_TRUE(files.isFile("FINAL.TXT"));
    EXPECT_FALSE(files.isFile("KEPT.TMP"));
    // The folder listed under its relative and its full name, then a file put in place.
    ASSERT_TRUE(files.open("T.TMP", OpenMode::CreateNew));
    EXPECT_FALSE(files.isFile("late.txt"));
    // The same folder has now been listed under two spellings. The replace() below must drop both
    // listings, or one of the last checks would answer from an old one.
    EXPECT_FALSE(files.isFile(dosDir() + "\\late.txt"));
    EXPECT_TRUE(files.replace("t.tmp", "Late.TXT"));
    EXPECT_TRUE(files.isFile("LATE.TXT"));
    EXPECT_TRUE(files.isFile(dosDir() + "\\late.txt"));
    EXPECT_FALSE(files.isFile("T.TMP"));
    ASSERT_TRUE(files.makeDirectory("Sub"));
    // Relative names now mean another folder, so what was learned for them in the old one must not
    // be used. Final.txt exists only in the parent.
    EXPECT_TRUE(files.setCurrentDirectory("SUB"));
    EXPECT_FALSE(files.isFile("final.txt")) << "another current directory";
    EXPECT_EQ(files.hostPath("x.txt"), (dir_ / "Sub" / "x.txt").string());
}

TEST_F(PosixFileSystemTest, LookupsNotHeldSeeTheFolderAsItIsNow) {
    EXPECT_FALSE(files.isFile("late.txt"));
    put("LATE.TXT", "l");
    EXPECT_TRUE(files.isFile("late.txt"));
    {
        // The listing made in this block must not outlive it: the file put down afterwards has to
        // be found without a call to forgetLookups().
        const LookupsTogether together(files);
        EXPECT_FALSE(files.isFile("later.txt"));
    }
    put("Later.txt", "l");
    EXPECT_TRUE(files.isFile("LATER.TXT"));
    FileIdentity id;
    EXPECT_TRUE(files.identity("later.TXT", id));
}

TEST_F(PosixFileSystemTest, NamesFoundAreKeptUntilAChangeAndLookedUpAfreshOnceGone) {
    fs::create_directories(dir_ / "Data");
    put("Data/Report.txt", "r");
    // Cuts the test directory off the host path, so the checks show just the spelling that was
    // chosen for the folder and the file.
    const auto found = [&](const std::string& name) { return fs::path(files.hostPath(name)).lexically_relative(dir_); };
    EXPECT_EQ(found("DATA\\REPORT.TXT"), "Data/Report.txt");
    // From here a fresh lookup would prefer this folder, whose case matches exactly. The next
    // checks still give Data, which shows that the earlier result was kept.
    fs::create_directory(dir_ / "DATA");
    EXPECT_EQ(found("DATA\\REPORT.TXT"), "Data/Report.txt") << "as found a moment ago";
    EXPECT_EQ(found(dosDir() + "\\DATA\\REPORT.TXT"), "Data/Report.txt") << "under its full name too";
    ASSERT_TRUE(files.open("OTHER.TXT", OpenMode::Create));
    // Creating OTHER.TXT dropped the kept names. The new lookup takes the exact folder DATA, which
    // is empty, so the file part stays as it was given.
    EXPECT_EQ(found("DATA\\REPORT.TXT"), "DATA/REPORT.TXT") << "forgotten at a change";
    fs::remove(dir_ / "DATA");
    files.forgetLookups();
    EXPECT_EQ(found("DATA\\REPORT.TXT"), "Data/Report.txt");
    // Renamed from outside: the file, its folder, and a missing name in a folder gone.
    fs::rename(dir_ / "Data" / "Report.txt", dir_ / "Data" / "REPORT.txt");
    // No call to forgetLookups() here: a kept name whose file has gone must be noticed and looked
    // up again.
    EXPECT_EQ(found("DATA\\REPORT.TXT"), "Data/REPORT.txt");
    fs::rename(dir_ / "Data", dir_ / "data");
    EXPECT_EQ(found("DATA\\REPORT.TXT"), "data/REPORT.txt");
    fs::rename(dir_ / "data", dir_ / "dAtA");
    // The file is missing, but its folder must still be found under its new spelling. Otherwise a
    // file created with this path would aim at a folder that is gone.
    EXPECT_EQ(found("DATA\\MISSING.TXT"), "dAtA/MISSING.TXT");
    EXPECT_FALSE(files.isFile("DATA\\NEW.TXT"));
    put("dAtA/New.txt", "made beside the program");
    EXPECT_TRUE(files.isFile("DATA\\NEW.TXT")) << "a name not found is not kept";
}

TEST_F(PosixFileSystemTest, NamesAboveTheCurrentDirectoryAreLookedUpFromItsOwnPath) {
    fs::create_directories(dir_ / "Work" / "Here");
    put("Work/Report.TXT", "r");
    // Changes the directory of the process without going through the file system, which therefore
    // can't rely on a directory it noted earlier.
    fs::current_path(dir_ / "Work" / "Here");
    EXPECT_EQ(files.hostPath("..\\report.txt"), (dir_ / "Work" / "Report.TXT").string());
    // The steps go from Here up to Work, down to Here, up to Work, up to the test directory and
    // down to Work again, with the spelling on disk used for the names on the way.
    EXPECT_EQ(files.hostPath("..\\HERE\\..\\..\\WORK\\REPORT.TXT"), (dir_ / "Work" / "Report.TXT").string());
    EXPECT_EQ(files.hostPath("."), (dir_ / "Work" / "Here").string());
    EXPECT_EQ(files.hostPath("new.txt"), (dir_ / "Work" / "Here" / "new.txt").string());
    EXPECT_TRUE(files.isFile("..\\REPORT.txt"));
    // An empty name stands for the current directory.
    EXPECT_TRUE(files.canCreateIn(""));
    EXPECT_TRUE(files.canCreateIn(".."));
}

TEST_F(PosixFileSystemTest, PackedDateTimeFromTheModificationTime) {
    put("OLD.TXT", "x");
    std::tm t{};
    t.tm_year = 1990 - 1900;
    // Months count from zero, so 4 is May, which is passed as 5 to packDosDateTime() below.
    t.tm_mon = 4;
    t.tm_mday = 17;
    t.tm_hour = 10;
    t.tm_min = 20;
    t.tm_sec = 31;
    // Lets mktime decide whether daylight saving applied on that day. The packed time is local
    // time, so a wrong guess would shift the hour.
    t.tm_isdst = -1;
    const utimbuf times{mktime(&t), mktime(&t)};
    ASSERT_EQ(utime((dir_ / "OLD.TXT").c_str(), &times), 0);
    const auto found = files.search("OLD.TXT", 0);
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0].packedDateTime, packDosDateTime(1990, 5, 17, 10, 20, 31));
    // The date fills the upper 16 bits, with years counted from 1980, so 1990 gives 10. Seconds
    // are stored in steps of two: 31 becomes 15, and the odd second is lost.
    EXPECT_EQ(packDosDateTime(1990, 5, 17, 10, 20, 31),
              (10u << 9 | 5u << 5 | 17u) << 16 | (10u << 11 | 20u << 5 | 15u));
    // Years before 1980 can't be stored, so earlier times become the first moment of 1980.
    EXPECT_EQ(packDosDateTime(1970, 1, 1, 0, 0, 0), packDosDateTime(1980, 1, 1, 0, 0, 0));
}

TEST_F(PosixFileSystemTest, ReadOnlyFilesStayAsOnDos) {
    put("KEEP.TXT", "data");
    ASSERT_TRUE(files.setAttributes("keep.txt", Attr::ReadOnly));
    EXPECT_TRUE(files.open("KEEP.TXT", OpenMode::Read));
    EXPECT_FALSE(files.open("KEEP.TXT", OpenMode::ReadWrite));
    EXPECT_FALSE(files.open("KEEP.TXT", OpenMode::Create));
    EXPECT_FALSE(files.open("KEEP.TXT", OpenMode::Append));
    // POSIX decides on deletion by the rights on the folder, not on the file, so the file system
    // has to check for read-only files itself.
    EXPECT_FALSE(files.remove("KEEP.TXT"));
    EXPECT_EQ(get("KEEP.TXT"), "data");
    ASSERT_TRUE(files.setAttributes("KEEP.TXT", 0));
    // Archive is reported although the attributes were set to 0; clearing them here only takes the
    // read-only mark away.
    EXPECT_EQ(files.search("KEEP.TXT", 0)[0].attributes, Attr::Archive);
    EXPECT_TRUE(files.remove("KEEP.TXT"));
    EXPECT_FALSE(fs::exists(dir_ / "KEEP.TXT"));
    EXPECT_FALSE(files.remove("KEEP.TXT"));
}

TEST_F(PosixFileSystemTest, RenameMakeDirectoryAndFreeSpace) {
    put("one.txt", "1");
    put("TWO.TXT", "2");
    // The target differs in case from TWO.TXT but still names it, so the rename is refused and
    // neither file changes.
    EXPECT_FALSE(files.rename("ONE.TXT", "two.txt"));  // never replaces
    // The target name finds the source file itself, which must not count as a name already taken.
    EXPECT_TRUE(files.rename("ONE.TXT", "ONE.TXT"));   // only the case changes
    EXPECT_TRUE(files.rename("one.TXT", "THREE.TXT"));
    EXPECT_FALSE(files.rename("MISSING", "X"));
    EXPECT_EQ(hostNames(dir_), (std::vector<std::string>{"THREE.TXT", "TWO.TXT"}));
    EXPECT_TRUE(files.makeDirectory("NEWDIR"));
    EXPECT_FALSE(files.makeDirectory("newdir"));
    EXPECT_TRUE(fs::is_directory(dir_ / "NEWDIR"));
    EXPECT_FALSE(files.remove("NEWDIR"));
    EXPECT_GT(files.freeSpace('C'), 0);
    EXPECT_EQ(files.freeSpace('D'), -1);
}

}  // namespace

namespace {

TEST_F(PosixFileSystemTest, CreateNewMakesOnlyAFileThatIsNotThere) {
    PosixFileSystem files;
    put("OLD.TXT", "old");
    fs::create_symlink(dir_ / "OLD.TXT", dir_ / "LINK.TXT");
    fs::create_symlink(dir_ / "NOWHERE.TXT", dir_ / "DANGLING.TXT");
    EXPECT_EQ(files.open("OLD.TXT", OpenMode::CreateNew), nullptr);
    EXPECT_EQ(files.open("old.txt", OpenMode::CreateNew), nullptr) << "names are looked up without regard to case";
    EXPECT_EQ(files.open("LINK.TXT", OpenMode::CreateNew), nullptr);
    // Following the link would create NOWHERE.TXT at a place the caller never named, so the link
    // itself counts as an existing name.
    EXPECT_EQ(files.open("DANGLING.TXT", OpenMode::CreateNew), nullptr) << "a link somebody placed is not followed";
    EXPECT_FALSE(fs::exists(dir_ / "NOWHERE.TXT"));
    auto file = files.open("NEW.TXT", OpenMode::CreateNew);
    ASSERT_NE(file, nullptr);
    EXPECT_TRUE(file->write("new", 3));
    EXPECT_TRUE(file->close());
    EXPECT_EQ(get("NEW.TXT"), "new");
    EXPECT_EQ(get("OLD.TXT"), "old");
}

TEST_F(PosixFileSystemTest, ReplaceTakesTheNameAndLeavesWhatALinkPointedTo) {
    PosixFileSystem files;
    put("REAL.TXT", "real");
    fs::create_symlink(dir_ / "REAL.TXT", dir_ / "OUT.TXT");
    put("NEW.TMP", "new");
    // The target keeps its spelling on disk, OUT.TXT. The link is replaced as an entry, so the
    // bytes of REAL.TXT stay untouched.
    EXPECT_TRUE(files.replace("NEW.TMP", "out.txt"));
    EXPECT_EQ(get("OUT.TXT"), "new");
    EXPECT_FALSE(fs::is_symlink(dir_ / "OUT.TXT"));
    EXPECT_EQ(get("REAL.TXT"), "real");
    EXPECT_EQ(hostNames(dir_), (std::vector<std::string>{"OUT.TXT", "REAL.TXT"}));

    fs::create_directory(dir_ / "DIR");
    // The first replace() used up the temporary, so it is made anew. The refusal below is then due
    // to the directory and not to a missing source.
    put("NEW.TMP", "new");
    EXPECT_FALSE(files.replace("NEW.TMP", "DIR"));
    EXPECT_FALSE(files.replace("MISSING.TMP", "OUT.TXT"));
    EXPECT_EQ(get("OUT.TXT"), "new");
}

TEST_F(PosixFileSystemTest, IdentityFollowsLinks) {
    PosixFileSystem files;
    put("A.TXT", "a");
    // Has the same content as A.TXT, so the last check shows that identity is about the file and
    // not about its bytes.
    put("B.TXT", "a");
    fs::create_hard_link(dir_ / "A.TXT", dir_ / "HARD.TXT");
    fs::create_symlink(dir_ / "A.TXT", dir_ / "SOFT.TXT");
    FileIdentity a, b, hard, soft, none;
    ASSERT_TRUE(files.identity("a.txt", a));
    ASSERT_TRUE(files.identity("B.TXT", b));
    ASSERT_TRUE(files.identity("HARD.TXT", hard));
    ASSERT_TRUE(files.identity(dosDir() + "\\SOFT.TXT", soft));
    EXPECT_FALSE(files.identity("NONE.TXT", none));
    EXPECT_EQ(a, hard);
    EXPECT_EQ(a, soft);
    EXPECT_FALSE(a == b);
}

TEST_F(PosixFileSystemTest, AnUnnamedFileTakesItsNameOnlyWhenClosed) {
    PosixFileSystem files;
    auto file = files.open("OUT.TXT", OpenMode::CreateUnnamed);
    ASSERT_NE(file, nullptr);
    ASSERT_TRUE(file->write("new", 3));
    EXPECT_EQ(hostNames(dir_), std::vector<std::string>{});
    ASSERT_TRUE(file->close());
    EXPECT_EQ(get("OUT.TXT"), "new");
    auto dropped = files.open("DROPPED.TXT", OpenMode::CreateUnnamed);
    ASSERT_NE(dropped, nullptr);
    ASSERT_TRUE(dropped->write("x", 1));
    // Dropped without close(), so the file never gets a name and its data is gone. Callers must
    // call close() to keep what they wrote.
    dropped.reset();
    EXPECT_EQ(files.open("OUT.TXT", OpenMode::CreateUnnamed), nullptr) << "the name is taken";
    EXPECT_EQ(hostNames(dir_), std::vector<std::string>{"OUT.TXT"});
}

// A process that was and is no more.
pid_t goneProcess() {
    const pid_t child = ::fork();
    // _exit skips the exit handlers and buffered output the child inherited from the test program.
    // The wait that follows reaps the child; until then its number would still belong to a
    // process.
    if (child == 0) ::_exit(0);
    ::waitpid(child, nullptr, 0);
    return child;
}

void makeDaysOld(const fs::path& path, int days) {
    fs::last_write_time(path, fs::file_time_type::clock::now() - std::chrono::hours(24 * days));
}

TEST_F(PosixFileSystemTest, TemporariesOfRunsGoneOrADayOldAreRemovedAsTheyAreMet) {
    PosixFileSystem files;
    const std::string gone = std::to_string(goneProcess()), own = std::to_string(::getpid());
    // Names that must go: two from a process that has ended, one of them in another case; one
    // whose process 1 still runs but which is two days old; and one without a process number that
    // is also two days old.
    const std::vector<std::string> removed = {".OUT.TXT." + gone + "-0000abcd.tmp", ".out.txt." + gone + "-1.tmp",
                                              ".OUT.TXT.1-00000002.tmp", ".OUT.TXT.043.tmp"};
    const std::vector<std::string> kept = {".OUT.TXT." + own + "-00000001.tmp",  // this run's own
                                           ".OUT.TXT.1-00000001.tmp",            // a run still going
                                           ".OUT.TXT.042.tmp",                   // of an earlier version, fresh
                                           ".OTHER.TXT." + gone + "-0000abcd.tmp",
                                           ".OUT.TXT.notes.tmp",
                                           ".OUT.TXT." + gone + "-0000abcd.old",
                                           "OUT.TXT"};
    for (const auto& n : removed) put(n, "left");
    for (const auto& n : kept) put(n, "kept");
    makeDaysOld(dir_ / ".OUT.TXT.1-00000002.tmp", 2);
    makeDaysOld(dir_ / ".OUT.TXT.043.tmp", 2);
    // This one is old too, yet it must stay: age alone is not enough when the part before .tmp is
    // not of a known form.
    makeDaysOld(dir_ / ".OUT.TXT.notes.tmp", 2);
    files.removeStaleTemporaries("OUT.TXT");
    std::vector<std::string> expected = kept;
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(hostNames(dir_), expected);
}

TEST_F(PosixFileSystemTest, TemporaryNamesCarryTheProcessAndAreFreshEachTime) {
    PosixFileSystem files;
    const std::string a = files.temporaryNameBeside("C:\\DATA\\SALES.CSV"), b = files.temporaryNameBeside("SALES.CSV");
    EXPECT_TRUE(a.starts_with("C:\\DATA\\.SALES.CSV." + std::to_string(::getpid()) + "-")) << a;
    EXPECT_TRUE(a.ends_with(".tmp")) << a;
    // The folder is cut off the first name so that only the file parts are compared. They differ
    // although both calls were made for the same target.
    EXPECT_NE(a.substr(a.rfind('\\') + 1), b);
    // The target name alone has 250 characters, so it must be shortened to leave room for the
    // process number and the ending within common file name limits.
    EXPECT_LE(files.temporaryNameBeside(std::string(250, 'X')).size(), 240u);
}

// The files a run still writes under temporary names go with it when a
// signal ends it.
TEST_F(PosixFileSystemTest, AnEndingSignalRemovesTheTemporariesStillHeld) {
    for (int sig : {SIGINT, SIGTERM, SIGHUP, SIGQUIT}) {
        SCOPED_TRACE(sig);
        const pid_t child = ::fork();
        if (child == 0) {
            // SIGQUIT writes a core file by default, which could land in the current directory and
            // spoil the listing checked below. The default action is restored as well, since an
            // ignored signal would not end the child.
            const struct rlimit noCore { 0, 0 };
            ::setrlimit(RLIMIT_CORE, &noCore);
            ::signal(sig, SIG_DFL);
            PosixFileSystem files;
            // The child holds temporaries in each state: open with a name, open without one,
            // closed under its temporary name, and a second name made by keepBackup(). None may be
            // left behind.
            auto named = files.open(files.temporaryNameBeside("OUT.TXT"), OpenMode::CreateNew);
            auto unnamed = files.open(files.temporaryNameBeside("OUT.TXT"), OpenMode::CreateUnnamed);
            const std::string done = files.temporaryNameBeside("OUT.TXT");
            auto closed = files.open(done, OpenMode::CreateUnnamed);
            // Exit code 3 means the preparation failed and 4 that the signal did not end the
            // child. Either one fails the WIFSIGNALED check in the parent, which prints the
            // status.
            if (!named || !unnamed || !closed || !closed->close() ||
                !files.keepBackup(done, files.temporaryNameBeside("OUT.TXT")))
                ::_exit(3);
            put("OUT.TXT", "not a temporary");
            ::raise(sig);
            ::_exit(4);
        }
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFSIGNALED(status)) << status;
        // The parent must see the original signal as the cause of death, so cleaning up may not
        // turn it into a normal exit.
        EXPECT_EQ(WTERMSIG(status), sig);
        EXPECT_EQ(hostNames(dir_), std::vector<std::string>{"OUT.TXT"});
        fs::remove(dir_ / "OUT.TXT");
    }
}

TEST_F(PosixFileSystemTest, ABackupIsASecondNameThatOutlivesTheReplacement) {
    PosixFileSystem files;
    put("OUT.TXT", "old");
    put("OUT.TXT~", "older");
    EXPECT_FALSE(files.keepBackup("OUT.TXT", "OUT.TXT~")) << "a backup is never replaced";
    EXPECT_FALSE(files.keepBackup("OUT.TXT", "out.txt~")) << "under any case of its name";
    EXPECT_EQ(get("OUT.TXT~"), "older");
    // The backup is another name for the same file. When replace() gives OUT.TXT to the new file,
    // the old bytes live on under this name.
    ASSERT_TRUE(files.keepBackup("OUT.TXT", "OUT.TXT.~1~"));
    put("NEW.TMP", "new");
    ASSERT_TRUE(files.replace("NEW.TMP", "OUT.TXT"));
    EXPECT_EQ(get("OUT.TXT"), "new");
    EXPECT_EQ(get("OUT.TXT.~1~"), "old");
    // A name that already is the same file: renaming a link onto it would
    // do nothing and leave the link's own name behind.
    ASSERT_TRUE(files.keepBackup("OUT.TXT", "OUT.TXT.~2~"));
    EXPECT_FALSE(files.keepBackup("OUT.TXT", "OUT.TXT.~2~"));
    EXPECT_FALSE(files.keepBackup("MISSING.TXT", "MISSING.TXT~"));
    // The dot sorts before the tilde, so the numbered backups come before OUT.TXT~. The list also
    // shows that the refused calls left no extra names.
    EXPECT_EQ(hostNames(dir_), (std::vector<std::string>{"OUT.TXT", "OUT.TXT.~1~", "OUT.TXT.~2~", "OUT.TXT~"}));
}

}  // namespace
