#pragma once
#include <vector>

#include "common/text_utils.h"

struct Runtime;

// Reads the section "#" + marker of a help file (first 53 characters of each
// line, at most 100 lines). False when the file, the marker or any line is
// missing.
bool loadHelpSection(Runtime& rt, const ShortString& fileName, const ShortString& marker,
                     std::vector<ShortString>& lines);

void showHelp(Runtime& rt, int context);
