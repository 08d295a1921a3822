#pragma once
#include <memory>
#include <string>

#include "platform/dos_file_system.h"

// Standard input and output as files, for the data of a run in a pipe:
// read or written straight through, no seek, and closing one leaves the
// stream itself open. A write to a pipe whose reader went away fails
// without the signal that would end the process, and the file then says
// readerGone.
std::unique_ptr<DosFile> openStreamFile(int fd, bool forWriting);

// A scratch file in hostFolder that never has a name: it is gone when the
// last of its opens is released, also when the process is killed. Null
// when none can be made there.
std::unique_ptr<DosFile> createScratchFile(const std::string& hostFolder);
