#pragma once
#include <memory>
#include <vector>

#include "common/text_utils.h"
#include "platform/dos_file_system.h"

struct Runtime;

// No file is written in place: its new content goes to a temporary file
// beside it, created afresh (never through a link somebody placed there),
// and takes the target's name only once it is complete and closed. A run
// that fails, stops or is killed leaves the old file as it was.

// A new temporary file in the folder of target, under a fresh hidden name
// that carries the process number (temporaryName): the file has that name
// only once it is closed where the file system knows unnamed files, so a
// run killed before leaves nothing. Stale temporary files of target, of
// runs gone or a day old, are removed first. Null when none can be created.
std::unique_ptr<DosFile> createBeside(Runtime& rt, const ShortString& target, ShortString& temporaryName);
// A complete, closed temporary file and the name it is to take.
struct PendingFile {
    ShortString temporaryName;
    ShortString target;
};

// Gives the closed temporary file the target's name. When a batch run
// replaces a file nobody was asked about (see confirmOverwrite), the old
// file is kept first under backupNameFor's name and the batch log says so.
// False when that failed; the temporary file is then gone and the target
// untouched.
bool putInPlace(Runtime& rt, const ShortString& temporaryName, const ShortString& target);
// Files that belong together take their names together: when one cannot,
// the files already put in place make room for the old ones again. False
// then, with every temporary file gone. No two renames are one step, so the
// files share one modification time first (that of the first): a pair
// whose times differ was not put in place together.
bool putInPlaceTogether(Runtime& rt, const std::vector<PendingFile>& files);
// The name a backup of target takes, never one in namesInFolder (compared
// without regard to case): target + "~" while neither it nor any numbered
// backup exists, else target + ".~N~" with N one more than the highest
// numbered backup there (1 when only target + "~" is). The name is spelt
// as namesInFolder spells target.
ShortString backupNameFor(const ShortString& target, const std::vector<std::string>& namesInFolder);
// Whether a file of that name could be created or replaced: it is no folder
// and no read-only file, and its folder takes new files. Nothing is touched.
bool canCreate(Runtime& rt, const ShortString& name);

// Asks `question` (+ "(Y/N) ? ") when the file exists; true to go on. In
// batch mode the answer is the default Y, and the old file is then kept as
// a backup when it is replaced.
bool confirmOverwrite(Runtime& rt, const ShortString& name, const ShortString& question);
// For a file replaced without a question (a record file's information
// file): in batch mode the old file is kept as a backup, as after
// confirmOverwrite.
void keepWhenReplaced(Runtime& rt, const ShortString& name);

// Whether two names lead to the same file: the same file by its device and
// number (links followed), or, for files that do not exist yet, the same
// full name. a is looked up first (a file about to be made, best): when it
// is not there, b needs no looking up.
bool sameFile(Runtime& rt, const ShortString& a, const ShortString& b);
// Whether name leads to the same file as any of others, as sameFile tells;
// name is looked up once for all of them.
bool sameAsAny(Runtime& rt, const ShortString& name, const std::vector<ShortString>& others);

// A file written through a DosFile and put in place with putInPlace; the
// temporary file goes when this does without having been put in place.
class ReplacementFile {
public:
    ReplacementFile(Runtime& rt, const ShortString& target);
    // Takes charge of a file already written and closed.
    ReplacementFile(Runtime& rt, const PendingFile& closed);
    ~ReplacementFile();
    ReplacementFile(const ReplacementFile&) = delete;
    ReplacementFile& operator=(const ReplacementFile&) = delete;

    DosFile* file() { return file_.get(); }  // null when it could not be created
    // Closes and puts in place; false when a step failed (nothing replaced).
    bool putInPlace();
    // Closes without putting in place; false when that failed.
    bool close();
    // The closed file, for putInPlaceTogether; this one then forgets it.
    PendingFile release();

private:
    Runtime& rt_;
    ShortString target_;
    ShortString temporaryName_;
    std::unique_ptr<DosFile> file_;
};
