/*
 * Gives each test a fresh temporary folder as the process's current folder, and takes both away
 * again at the end. Files are written and read back byte for byte through the stored folder path,
 * so they can be checked even after the current folder has moved on. Source tree files are read
 * separately, by a path relative to its root.
 */
#include "tests/support/test_platform.h"

#include <fstream>
#include <sstream>
#include <stdexcept>

#include <cstdlib>

namespace fs = std::filesystem;

TestPlatform::TestPlatform() : realFiles(std::string(VM_BINARY_DIR) + "/qvtest") {
    realFiles.captureStandardStreams(&streams);
    oldCwd_ = fs::current_path();
    // mkdtemp replaces the X's in place, so the string has to be writable.
    std::string templ = (fs::temp_directory_path() / "qvtest-XXXXXX").string();
    if (!mkdtemp(templ.data())) throw std::runtime_error("mkdtemp failed");
    dir_ = templ;
    fs::current_path(dir_);
}

TestPlatform::~TestPlatform() {
    std::error_code ec;
    // Leaves the folder before deleting it; the error codes keep the destructor from throwing.
    fs::current_path(oldCwd_, ec);
    fs::remove_all(dir_, ec);
}

void TestPlatform::writeFile(const std::string& name, const std::string& bytes) const {
    std::ofstream out(dir_ / name, std::ios::binary);
    out << bytes;
}

std::string TestPlatform::readFile(const std::string& name) const {
    std::ifstream in(dir_ / name, std::ios::binary);
    if (!in) return "<missing " + name + ">";
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

bool TestPlatform::exists(const std::string& name) const { return fs::exists(dir_ / name); }

std::vector<std::string> TestPlatform::screenRows() const {
    std::vector<std::string> rows;
    for (int r = 1; r <= TextScreen::rows; ++r) rows.push_back(screen.rowText(r));
    return rows;
}

std::string TestPlatform::screenDump() const {
    std::string s;
    for (const auto& r : screenRows()) s += r + "\n";
    return s;
}

std::string readSourceFile(const std::string& relativePath) {
    std::ifstream in(std::string(VM_SOURCE_DIR) + "/" + relativePath, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

std::string binaryDir() { return VM_BINARY_DIR; }
