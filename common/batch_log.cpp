/*
 * Appends a run's header and lines to a shared log file. openBatchLog opens the log held in the
 * Runtime and writes the header first; logLine then adds single lines while in batch mode. Both go
 * through writeLines, which does nothing when no log is open, so callers carry on without asking
 * whether opening worked.
 */
#include "common/batch_log.h"

#include <string>

#include "common/file_names.h"
#include "common/program_error.h"
#include "common/runtime.h"

namespace {

// Appends text with its control characters as blanks, so that none of them
// can start a line of its own where a line is written.
void appendOnOneLine(std::string& to, const ShortString& text) {
    // The cast matters where char is signed: a byte from 0x80 up would be negative and turn into a
    // blank.
    for (char c : text) to += static_cast<unsigned char>(c) < 0x20 ? ' ' : c;
}

}  // namespace

BatchLog::Opening BatchLog::open(DosFileSystem& fs) {
    close();
    file_ = fs.open(batchLogName(), OpenMode::Append);
    if (!file_) return Opening::NotOpened;
    // Counted on the open file rather than by name, and before anything is written.
    if (file_->linkCount() != 1) {
        close();
        return Opening::LeftForItsLinks;
    }
    return Opening::Opened;
}

bool BatchLog::writeLines(const std::vector<ShortString>& lines) {
    if (!file_) return false;
    std::string entry;
    for (const ShortString& line : lines) {
        appendOnOneLine(entry, line);
        entry += "\r\n";
    }
    return file_->write(entry.data(), static_cast<long>(entry.size()));
}

void BatchLog::close() {
    if (!file_) return;
    file_->close();
    file_.reset();
}

ShortString batchLogName() { return ShortString("QVR") + "BATCH.MSG"; }

ShortString defaultLogOpening(const ShortString& programName) {
    const ShortString name = withoutExtension(programName);
    return name == "QVCARVE" ? "********* " + name + " " : "*********  " + name + " ";
}

// The header already puts a blank after each parameter, so QVCARVE gets one blank before the
// closing stars, as in "X *********", and other programs get two.
ShortString defaultLogClosing(const ShortString& programName) {
    return withoutExtension(programName) == "QVCARVE" ? "*********" : " *********";
}

void openBatchLog(Runtime& rt, const ShortString& opening, const ShortString& closing) {
    BatchLog& log = rt.batchLog;
    if (log.open(rt.platform.files) == BatchLog::Opening::LeftForItsLinks)
        rt.platform.console.writeErrorLine(commandName(rt) + ": " + batchLogName() +
                                           " has other names (hard links); this run keeps no log");
    ShortString header = opening;
    for (const std::string& parameter : rt.args) header += cutTo(parameter, 255) + " ";
    log.writeLines({"", header + closing});
}

void logLine(Runtime& rt, const ShortString& text) {
    if (rt.batchMode) rt.batchLog.writeLine(text);
}
