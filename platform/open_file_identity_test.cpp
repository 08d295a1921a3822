/*
 * Checks that an open file keeps its device and inode after another file is renamed over its name,
 * while a lookup by that name gives the new file's.
 */
#include <filesystem>
#include <fstream>
#include <string>

#include <gtest/gtest.h>
#include <unistd.h>

#include "platform/testing/failing_file_system.h"

namespace fs = std::filesystem;

namespace {

// The identity of an open file stays that of the file opened when another
// file takes its name, through a FailingFileSystem too.
TEST(OpenFileIdentity, IsTheFileOpenedNotTheFileTheNameLeadsToNow) {
    // mkdtemp writes the folder's real name over the X's in this string.
    std::string folder = (fs::temp_directory_path() / "vmid-XXXXXX").string();
    ASSERT_NE(mkdtemp(folder.data()), nullptr);
    const fs::path old = fs::current_path();
    fs::current_path(folder);
    std::ofstream("SHEET.WK1") << "first";
    std::ofstream("NEW.WK1") << "second";
    PosixFileSystem real;
    FailingFileSystem failing(real);
    // The second round starts from what the first left: SHEET.WK1 is by then the file that held
    // "second".
    for (DosFileSystem* files : {static_cast<DosFileSystem*>(&real), static_cast<DosFileSystem*>(&failing)}) {
        FileIdentity named, opened, replacement;
        ASSERT_TRUE(files->identity("SHEET.WK1", named));
        const auto file = files->open("SHEET.WK1", OpenMode::Read);
        ASSERT_TRUE(file);
        ASSERT_TRUE(file->identity(opened));
        EXPECT_EQ(opened, named);
        ASSERT_TRUE(files->replace("NEW.WK1", "SHEET.WK1"));
        ASSERT_TRUE(files->identity("SHEET.WK1", replacement));
        ASSERT_TRUE(file->identity(opened));
        EXPECT_EQ(opened, named);
        EXPECT_FALSE(opened == replacement);
        // replace has used up NEW.WK1, so the next round needs another.
        std::ofstream("NEW.WK1") << "third";
    }
    fs::current_path(old);
    fs::remove_all(folder);
}

}  // namespace
