#pragma once
#include <memory>
#include <string>

#include "common/text_utils.h"
#include "platform/dos_file_system.h"

struct Runtime;

// In a batch run "-" names a standard stream where a file name would
// stand: standard output as what QVCONV writes, standard input as the
// report QVCARVE reads.
constexpr const char* standardStreamName = "-";
inline bool namesStandardStream(const std::string& parameter) { return parameter == standardStreamName; }

// Standard input copied into a scratch file that rt keeps (a report is
// read twice, and backwards). False, with nothing kept, when it could not
// be read or copied.
bool copyStandardInput(Runtime& rt);
// The file of that name opened for reading, or for "-" another open of
// the copy of standard input once there is one.
std::unique_ptr<DosFile> openForReading(Runtime& rt, const ShortString& name);
