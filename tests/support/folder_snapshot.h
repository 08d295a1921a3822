#pragma once
#include <map>
#include <string>

#include "tests/support/test_platform.h"

// What a test folder holds, to compare before and after a run: each
// entry's bytes, or "-> target" for a symbolic link.
using FolderSnapshot = std::map<std::string, std::string>;
FolderSnapshot folderOf(const TestPlatform& tp);
// Without the batch log and the NAME~ backups a batch run keeps.
FolderSnapshot withoutLogAndBackups(FolderSnapshot entries);
// The names whose entries differ, for a message that can be read; empty
// when the two are the same.
std::string differences(const FolderSnapshot& a, const FolderSnapshot& b);
