/*
 * Checks drive letters against real folders: path lookup, changing drives, letters from the
 * environment, and the executable bit of program files. Each test gets two fresh temporary
 * folders, one mapped as D: and one as the current directory, which shows that D: does not depend
 * on where the process stands. Results are compared with what the host file system itself reports.
 */
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "platform/dos_file_system.h"

namespace fs = std::filesystem;

namespace {

// Drive D: pointed at a fresh folder; the current directory elsewhere.
class DriveLettersTest : public ::testing::Test {
protected:
    void SetUp() override {
        oldCwd_ = fs::current_path();
        for (fs::path* d : {&drive_, &work_}) {
            std::string templ = (fs::temp_directory_path() / "vmdrive-XXXXXX").string();
            // mkdtemp writes the folder's real name over the X's in templ, so the string must be
            // writable and is read only afterwards.
            ASSERT_NE(mkdtemp(templ.data()), nullptr);
            *d = fs::canonical(templ);
        }
        fs::create_directories(drive_ / "Data" / "Sub");
        // The unnamed stream closes at the end of this statement, so the text is on disk before a
        // test reads it.
        std::ofstream(drive_ / "Data" / "report.txt") << "on D";
        fs::current_path(work_);
        // The lower-case letter and the trailing slash are deliberate input: the tests use "D:"
        // and expect host paths without a doubled slash.
        files.mapDrive('d', drive_.string() + "/");
    }
    void TearDown() override {
        // The current directory belongs to the whole process, so it is put back before the folder
        // it points to is deleted.
        fs::current_path(oldCwd_);
        fs::remove_all(drive_);
        fs::remove_all(work_);
    }
    static std::string read(DosFile& f) {
        char buf[64];
        const long n = f.read(buf, sizeof buf);
        // An error result of -1 becomes an empty string instead of a huge length.
        return std::string(buf, n > 0 ? static_cast<std::size_t>(n) : 0);
    }

    fs::path oldCwd_, drive_, work_;
    PosixFileSystem files;
};

TEST_F(DriveLettersTest, AMappedLetterStandsForItsFolder) {
    struct Case {
        const char* dosPath;
        std::string host;
    };
    const Case cases[] = {
        {"D:\\DATA\\REPORT.TXT", (drive_ / "Data" / "report.txt").string()},
        {"d:data\\sub", (drive_ / "Data" / "Sub").string()},  // relative to the drive's root
        {"D:\\..\\..\\DATA", (drive_ / "Data").string()},     // ".." stops at the drive's root
        {"D:\\", drive_.string()},
        {"E:\\DATA", ""},  // not mapped: no drive
        {"C:\\", "/"},
    };
    for (const Case& c : cases) EXPECT_EQ(files.hostPath(c.dosPath), c.host) << c.dosPath;

    auto f = files.open("D:\\DATA\\REPORT.TXT", OpenMode::Read);
    ASSERT_TRUE(f);
    EXPECT_EQ(read(*f), "on D");
    // Attributes 0 ask for normal files only, so the folder Sub could not be counted even under a
    // wider pattern.
    EXPECT_EQ(files.search("D:\\DATA\\*.TXT", 0).size(), 1u);
    EXPECT_TRUE(files.makeDirectory("D:\\NEW"));
    EXPECT_TRUE(fs::is_directory(drive_ / "NEW"));
    EXPECT_GT(files.freeSpace('d'), 0);
    EXPECT_EQ(files.freeSpace('E'), -1);
    EXPECT_FALSE(files.open("E:\\X.TXT", OpenMode::Create));
}

TEST_F(DriveLettersTest, ChangingToADriveAndBack) {
    const std::string before = files.currentDirectory();
    ASSERT_TRUE(files.setCurrentDirectory("D:\\DATA"));
    EXPECT_EQ(fs::current_path(), drive_ / "Data");
    EXPECT_FALSE(files.setCurrentDirectory("Q:\\"));
    ASSERT_TRUE(files.setCurrentDirectory(before));
    EXPECT_EQ(fs::current_path(), work_);
}

TEST_F(DriveLettersTest, LettersFromTheEnvironmentAndOnesThatCannotBeMoved) {
    ::setenv("VELTRAMOND_DRIVE_Q", drive_.c_str(), 1);
    ::setenv("VELTRAMOND_DRIVE_R", "relative/folder", 1);  // only absolute folders count
    PosixFileSystem fromEnvironment;
    // The variables are turned into drives during this call, so they can be unset before the paths
    // are looked up.
    fromEnvironment.mapDrivesFromEnvironment();
    ::unsetenv("VELTRAMOND_DRIVE_Q");
    ::unsetenv("VELTRAMOND_DRIVE_R");
    EXPECT_EQ(fromEnvironment.hostPath("Q:\\DATA"), (drive_ / "Data").string());
    EXPECT_EQ(fromEnvironment.hostPath("R:\\DATA"), "");

    files.mapDrive('C', drive_.string());  // C: stays the host root
    EXPECT_EQ(files.hostPath("C:\\"), "/");
    files.mapDrive('D', "");
    EXPECT_EQ(files.hostPath("D:\\DATA"), "");
}

TEST_F(DriveLettersTest, ProgramFilesAreMadeExecutable) {
    for (const char* name : {"D:\\QVCARVE.EXE", "D:\\TOOL.com", "D:\\NOTES.TXT", "D:\\PLAIN"}) {
        auto f = files.open(name, OpenMode::Create);
        ASSERT_TRUE(f) << name;
        f->close();
    }
    const auto executable = [&](const char* host) {
        // A file that is missing also counts as not executable, since stat must succeed first.
        struct stat st {};
        return ::stat((drive_ / host).c_str(), &st) == 0 && (st.st_mode & S_IXUSR) != 0;
    };
    EXPECT_TRUE(executable("QVCARVE.EXE"));
    EXPECT_TRUE(executable("TOOL.com"));
    EXPECT_FALSE(executable("NOTES.TXT"));
    EXPECT_FALSE(executable("PLAIN"));
    // The name ends in ".tmp", so the EXE in its middle earns no executable bit; the file gets it
    // only when replace puts it in the place of QVCONV.EXE.
    auto tmp = files.open("D:\\.QVCONV.EXE.1.tmp", OpenMode::CreateNew);
    ASSERT_TRUE(tmp);
    tmp->close();
    EXPECT_FALSE(executable(".QVCONV.EXE.1.tmp"));
    ASSERT_TRUE(files.replace("D:\\.QVCONV.EXE.1.tmp", "D:\\QVCONV.EXE"));
    EXPECT_TRUE(executable("QVCONV.EXE"));
}

}  // namespace
