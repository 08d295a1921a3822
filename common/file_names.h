#pragma once
#include <cstdint>

#include "common/text_utils.h"

struct Runtime;

// What a caller is about to do with a file it names.
enum class FileMode : std::uint8_t {
    Create = 1,           // the file can be created
    Overwrite = 2,        // if it exists, ask before replacing
    OverwriteCreate = 3,  // as 2, then create it
    Read = 4,             // the file must exist
    Temporary = 5,        // replaced by a free temporary name in the same directory
    NoCheck = 6,
};

void setProgramDirectory(Runtime& rt);
ShortString directoryOf(const ShortString& path);
ShortString fileBaseName(const ShortString& path);
int extensionDotPos(const ShortString& path);  // 1-based, 0 when none
ShortString withoutExtension(const ShortString& path);
ShortString extensionOf(const ShortString& path);
char driveLetterOf(Runtime& rt, const ShortString& path);
bool fileExists(Runtime& rt, const ShortString& name);
bool isPattern(const ShortString& path);
void normaliseMask(Runtime& rt, ShortString& path, const ShortString& defaultExt);
bool createFile(Runtime& rt, const ShortString& name);
bool checkFileForMode(Runtime& rt, ShortString& name, FileMode mode);
