#pragma once
#include <cstddef>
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

// The longest path a file-name field or a file-name parameter takes. A
// longer name is refused, never cut: a cut name names another file.
constexpr std::size_t fileNameMaxLength = 255;
bool fileNameTooLong(const ShortString& name);
// "File name too long: " and the name, shortened to fit one message row.
ShortString fileNameTooLongMessage(const ShortString& name);
// A path for a row of the screen: at most width characters; a longer one
// keeps its start and its end (where the name is) joined by "...".
ShortString shortenedPath(const ShortString& path, std::size_t width);

// An extension a program adds takes the case of the name it is added to:
// lower case when the letters of the name (its directory left out) are all
// lower case, upper case when any is upper case or there are none.
ShortString extensionInCaseOf(const ShortString& name, const ShortString& extension);
// name + "." + extension, when name has no extension of its own.
ShortString withDefaultExtension(const ShortString& name, const ShortString& extension);
// The name with its extension (if any) replaced by "." + extension.
ShortString replaceExtension(const ShortString& name, const ShortString& extension);

void setProgramDirectory(Runtime& rt);
ShortString directoryOf(const ShortString& path);
// The name messages show: without drive and folder, never cut.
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
