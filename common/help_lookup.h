#pragma once
#include "common/text_utils.h"

struct Runtime;

// programName without extension + ".HLP"
ShortString helpFileName(Runtime& rt);
// The help file to read: in the current directory, or else beside the
// running program (a program is seldom started from its own folder here),
// or else in the share folder of an installation (PREFIX/share/veltramond
// for PREFIX/bin/qvconv). The plain name when none exists.
ShortString locateHelpFile(Runtime& rt);
// The "#H" section of the help file on standard output, its first line
// bright and followed by the banner; a notice when there is no help file.
void printConsoleHelp(Runtime& rt);
