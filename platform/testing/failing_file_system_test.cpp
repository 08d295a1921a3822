/*
 * Tries the failure counts and the full disk on real files. Each test gets its own temporary
 * folder, removed afterwards, and looks into it with std::filesystem to see what reached the disk
 * past the wrapper.
 */
#include <filesystem>

#include <gtest/gtest.h>

#include "platform/testing/failing_file_system.h"

namespace fs = std::filesystem;

namespace {

class FailingFileSystemTest : public ::testing::Test {
protected:
    void SetUp() override {
        // mkdtemp replaces the X characters in place, so templ holds the real folder name only
        // after the call.
        std::string templ = (fs::temp_directory_path() / "vmfail-XXXXXX").string();
        ASSERT_NE(mkdtemp(templ.data()), nullptr);
        dir_ = templ;
    }
    void TearDown() override { fs::remove_all(dir_); }
    std::string path(const std::string& name) { return "C:" + (dir_ / name).string(); }

    fs::path dir_;
    // Declared before files, which binds a reference to it, so it is built first and destroyed
    // last.
    PosixFileSystem real;
    FailingFileSystem files{real};
};

TEST_F(FailingFileSystemTest, FailsOnlyTheNthWriteAcrossFiles) {
    files.failNth(FailingFileSystem::Op::Write, 3);
    auto a = files.open(path("A"), OpenMode::Create);
    auto b = files.open(path("B"), OpenMode::Create);
    ASSERT_TRUE(a && b);
    EXPECT_TRUE(a->write("1", 1));
    EXPECT_TRUE(b->write("2", 1));
    // The count runs on over both files: this is the third write, though only the second to A, so
    // A keeps one byte.
    EXPECT_FALSE(a->write("3", 1));
    EXPECT_TRUE(b->write("4", 1));
    EXPECT_EQ(fs::file_size(dir_ / "A"), 1u);
}

TEST_F(FailingFileSystemTest, FailedCreateLeavesNoFileAndOpenCountsApart) {
    files.failNth(FailingFileSystem::Op::Create, 1);
    EXPECT_FALSE(files.open(path("NEW"), OpenMode::Create));
    EXPECT_FALSE(fs::exists(dir_ / "NEW"));
    EXPECT_TRUE(files.open(path("NEW"), OpenMode::Create));

    // Setting a new failure starts the count again. The Read open is number 1, the Create is not
    // counted, and the ReadWrite open is number 2, which fails.
    files.failNth(FailingFileSystem::Op::Open, 2);
    EXPECT_TRUE(files.open(path("NEW"), OpenMode::Read));
    EXPECT_TRUE(files.open(path("NEW"), OpenMode::Create));  // no Open
    EXPECT_FALSE(files.open(path("NEW"), OpenMode::ReadWrite));
}

TEST_F(FailingFileSystemTest, ReadSeekAndCloseFailures) {
    auto w = files.open(path("F"), OpenMode::Create);
    ASSERT_TRUE(w && w->write("abc", 3) && w->close());
    char buf[3];

    files.failNth(FailingFileSystem::Op::Read, 1);
    auto r = files.open(path("F"), OpenMode::Read);
    EXPECT_EQ(r->read(buf, 3), -1);
    // The failed read never reached the inner file, so its position did not move and all three
    // bytes are still to come.
    EXPECT_EQ(r->read(buf, 3), 3);

    files.failNth(FailingFileSystem::Op::Seek, 1);
    EXPECT_FALSE(r->seek(0));
    EXPECT_TRUE(r->seek(0));

    files.failNth(FailingFileSystem::Op::Close, 1);
    EXPECT_FALSE(r->close());
    EXPECT_EQ(r->read(buf, 3), -1);  // the file was released all the same
}

TEST_F(FailingFileSystemTest, FullDisk) {
    files.fullDiskAfterBytes(10);
    auto f = files.open(path("BIG"), OpenMode::Create);
    ASSERT_TRUE(f);
    EXPECT_TRUE(f->write("123456", 6));
    // 6 + 6 passes the limit of 10, and the write is refused whole instead of storing the 4 bytes
    // that would fit.
    EXPECT_FALSE(f->write("789012", 6));
    EXPECT_FALSE(f->write("7", 1));  // full stays full
    EXPECT_TRUE(f->close());
    EXPECT_EQ(fs::file_size(dir_ / "BIG"), 6u);
}

}  // namespace
