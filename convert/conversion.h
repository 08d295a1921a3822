#pragma once
#include <cstdint>

#include "common/record_file.h"
#include "common/text_utils.h"

struct Runtime;

enum class OutputFormat { ASCII, DBASE2, DBASE3, CSV, SYLK, SIF, DIF, JSONL, XLSX, SQLITE };

struct ConversionSettings {
    OutputFormat outputFormat = OutputFormat::ASCII;
    bool keepBlanks = false;
    bool difFieldNames = false;
    std::uint8_t fieldDelimiter = ',';
    // The text outputs in the record file's own code page 437 bytes rather
    // than in the set each format is read in on Linux.
    bool cp437Output = false;
    // CSV: a first row of field names, and a UTF-8 byte-order mark first.
    bool csvFieldNames = false;
    bool byteOrderMark = false;
    // SQLite: the records are added to the table rather than replacing it.
    bool sqliteAppend = false;
    // A batch run's output goes to standard output ("-"), not to a file.
    bool standardOutput = false;
    ShortString inputFileName;   // at most 80 characters
    ShortString outputFileName;  // at most 80 characters
};

const char* defaultExtension(OutputFormat f);  // "TXT", "DBF", ...

// Next driver state after a run.
constexpr int stateFormatSelection = 10;
constexpr int stateFileNames = 20;
constexpr int stateOptions = 40;

// The conversion run: the record file is open in rt.bufferedInput at its
// first record, the output name has been accepted. Returns stateOptions, or
// stateFormatSelection after a deleted output, or stateFileNames when the
// output could not be created, would be the record file itself, or the
// format cannot hold the file (after showing why). The caller closes the
// record file.
int runConversion(Runtime& rt, const ConversionSettings& settings, const RecordFileInfo& recordFile);
