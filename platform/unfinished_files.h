#pragma once

// The named files this process is still writing (temporary files before
// they take their names), so that a run ended by SIGINT, SIGTERM, SIGHUP or
// SIGQUIT leaves none of them behind. A fixed number of absolute host paths;
// the signal path removes them without taking a lock or memory.
namespace unfinished_files {

// Notes an absolute host path; false when it is too long or every place is
// taken (the file is then left to the cleaning of stale temporaries). Puts
// the handlers of the four signals in place the first time, unless the
// signal is ignored or handled already (the terminal session's handler
// calls removeAll itself).
bool note(const char* hostPath);
// The file took its name or was removed: the path is no longer removed.
void forget(const char* hostPath);
// Async-signal-safe: unlinks every path noted and forgets it.
void removeAll();

}  // namespace unfinished_files
