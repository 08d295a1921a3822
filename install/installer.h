#pragma once
#include <array>
#include <cstdint>
#include <string>

#include "common/text_utils.h"

struct Runtime;

// The suite's programs as they stand on the diskettes, the one a user
// starts first at the top; an empty entry ends the table.
constexpr int programTableSize = 11;
extern const std::array<const char*, programTableSize + 1> programTable;

// More bytes than this from the first diskette mean it held the whole
// suite, so no second one is asked for.
constexpr std::uint32_t singleDisketteBytes = 362000;

// On Linux a diskette is a folder. One named DISK1 is the first diskette;
// when the second is asked for, its sibling DISK2 (once it exists) is the
// diskette in the drive. Empty when the current folder has no such sibling.
ShortString nextDisketteFolder(Runtime& rt);

// The whole program: copies the suite from the diskette in the current
// directory onto a hard disk, asking on the console. Returns the exit code.
// homeFolder (the host's, as $HOME gives it) is where drive C: proposes to
// install.
int runInstall(Runtime& rt, const std::string& homeFolder = "");
