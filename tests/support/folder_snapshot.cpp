/*
 * Reads a test folder into a map from name to content, so that two states can be compared and
 * their differences named.
 */
#include "tests/support/folder_snapshot.h"

#include <filesystem>

namespace fs = std::filesystem;

FolderSnapshot folderOf(const TestPlatform& tp) {
    FolderSnapshot entries;
    for (const auto& e : fs::directory_iterator(tp.dir())) {
        const std::string name = e.path().filename();
        // The link test comes first because readFile would follow the link and hide that the entry
        // is one.
        entries[name] = e.is_symlink() ? "-> " + fs::read_symlink(e.path()).string() : tp.readFile(name);
    }
    return entries;
}

FolderSnapshot withoutLogAndBackups(FolderSnapshot entries) {
    std::erase_if(entries, [](const auto& e) { return e.first == "QVRBATCH.MSG" || e.first.back() == '~'; });
    return entries;
}

std::string differences(const FolderSnapshot& a, const FolderSnapshot& b) {
    std::string names;
    for (const auto& [name, bytes] : a)
        if (!b.contains(name) || b.at(name) != bytes) names += " " + name;
    // Changed entries were named above; only new ones are left.
    for (const auto& [name, bytes] : b)
        if (!a.contains(name)) names += " " + name;
    return names;
}
