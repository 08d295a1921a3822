#pragma once
#include <memory>
#include <vector>

#include "common/text_utils.h"
#include "platform/dos_file_system.h"

struct Runtime;

// The batch log, QVRBATCH.MSG in the current directory, shared by runs
// that may go on at the same time: it is only ever appended to, and each
// entry reaches it in one write, so entries of two runs never mix.
class BatchLog {
public:
    bool isOpen() const { return file_ != nullptr; }
    enum class Opening { Opened, NotOpened, LeftForItsLinks };
    // Opens the log for appending, creating it when missing. A log that is
    // read-only, a symbolic link, or cannot be opened otherwise stays closed
    // and untouched, and so does a file with more names than the log's (hard
    // links): what a run appends would show in another file.
    Opening open(DosFileSystem& fs);
    // Each line + CR LF, all in one write. Control characters in a line
    // become blanks, so data never starts a line of its own. false when the
    // text did not reach the file; callers may ignore it.
    bool writeLines(const std::vector<ShortString>& lines);
    bool writeLine(const ShortString& text) { return writeLines({text}); }
    void close();

private:
    std::unique_ptr<DosFile> file_;
};
ShortString batchLogName();  // "QVR" + "BATCH.MSG"

// Opens the run's log and appends its header: an empty line, then opening,
// the parameters, closing.
void openBatchLog(Runtime& rt, const ShortString& opening, const ShortString& closing);
// The header texts a program uses unless it gives its own.
ShortString defaultLogOpening(const ShortString& programName);
ShortString defaultLogClosing(const ShortString& programName);

// Writes text + CR LF to the batch log when in batch mode.
void logLine(Runtime& rt, const ShortString& text);
