/*
 * Renames real files in a fresh temporary folder. An attempt on a name held by a file or a link
 * has to fail and leave both entries as they were, and one on a free name has to carry the content
 * over and take the old name away.
 */
#include "platform/rename_without_replacing.h"

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include <gtest/gtest.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

std::string contentOf(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

TEST(RenameWithoutReplacing, TakesOnlyAFreeName) {
    std::string folder = (fs::temp_directory_path() / "vmrn-XXXXXX").string();
    // mkdtemp writes the name it made over the X's in folder, so dir can be built only after this
    // call.
    ASSERT_NE(mkdtemp(folder.data()), nullptr);
    const fs::path dir(folder);
    std::ofstream(dir / "a") << "mine";
    std::ofstream(dir / "taken") << "theirs";
    fs::create_symlink("nowhere", dir / "link");

    EXPECT_FALSE(renameWithoutReplacing((dir / "a").string(), (dir / "taken").string()));
    EXPECT_FALSE(renameWithoutReplacing((dir / "a").string(), (dir / "link").string()));  // even a dangling link
    EXPECT_EQ(contentOf(dir / "taken"), "theirs");
    EXPECT_EQ(fs::read_symlink(dir / "link"), "nowhere");
    EXPECT_EQ(contentOf(dir / "a"), "mine");

    EXPECT_TRUE(renameWithoutReplacing((dir / "a").string(), (dir / "free").string()));
    EXPECT_EQ(contentOf(dir / "free"), "mine");
    EXPECT_FALSE(fs::exists(dir / "a"));
    fs::remove_all(dir);
}

}  // namespace
