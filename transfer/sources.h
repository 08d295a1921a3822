#pragma once
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "common/buffered_file.h"
#include "common/record_file.h"
#include "common/text_utils.h"

struct Runtime;

// The data sources of the transfer commands: record files, dBASE II and
// dBASE III files. A source stays described after its command, so that a
// later command on the same file reads no layout again; its file is open
// only while a command uses it. The list holds the worksheet input at its
// head.
//
// Who calls what:
//   worksheet selection  addWorksheetInput, once, before any command
//   commands             openSource, currentSource / currentTable (its
//                        recordPosition moved from record to record),
//                        findField, readSourceField, closeSource
//   conditions           findField, readSourceField (keeping the position)
//   the output reader    ensureMemory(sourceEntryBytes) before reopening
//   end of run           releaseAllSources

enum class SourceKind : std::uint8_t { recordFile = 0, dbaseII = 1, dbaseIII = 2 };

// How a source stores its texts.
enum class SourceText : std::uint8_t {
    cp437,
    // A dBASE III file whose language driver names the Windows (ANSI)
    // character set: its texts are read as code page 437.
    windows1252,
    // A kind 2 record file, or a dBASE file beside a code page file
    // (.CPG) that names UTF-8.
    utf8,
};

struct SourceTable {
    std::int16_t recordLength = 0;  // dBASE: the deletion flag included
    std::int16_t recordCount = 0;
    // Names upper case, padded with blanks to 10 characters; start counted
    // from 1 inside the record. Every field lies inside the record.
    FieldList fields;
    std::int32_t dataStart = 0;
    SourceText text = SourceText::cp437;
};

struct SourceEntry {
    explicit SourceEntry(Runtime& rt) : file(rt) {}
    SourceKind kind = SourceKind::recordFile;
    // Named by the resolved name: full path, upper case, with extension.
    BufferedFile file;
    SourceTable table;                // empty for the worksheet input
    std::int32_t recordPosition = 0;  // of the current record
    bool worksheetInput = false;
};

// What one cached entry costs before its fields: the figure the memory
// check is made with, also by the reader that reopens the output.
constexpr std::size_t sourceEntryBytes = 3310;
// What the descriptions of all sources may take together.
constexpr std::size_t defaultSourceMemory = std::size_t{32} << 20;

struct SourceList {
    explicit SourceList(Runtime& runtime) : rt(runtime) {}
    SourceList(const SourceList&) = delete;
    SourceList& operator=(const SourceList&) = delete;

    Runtime& rt;
    // entries[0] is the worksheet input once it was added.
    std::vector<std::unique_ptr<SourceEntry>> entries;
    SourceEntry* current = nullptr;
    std::size_t memoryLimit = defaultSourceMemory;
    // Called after "Not enough memory to load files" when nothing can be
    // released; it is to end the program (finishing the output worksheet
    // first). Without it the program ends at once.
    std::function<void()> outOfMemory;
};

// Puts the worksheet input at the head of the list, opened for reading
// (trailing Ctrl-Z bytes are data), and makes it the current source.
// Null when the file cannot be opened; the entry then stays, closed.
BufferedFile* addWorksheetInput(SourceList& sources, const ShortString& name);
void useWorksheetInput(SourceList& sources);
// The source a command works on (a program error when there is none).
SourceEntry& currentSource(SourceList& sources);
SourceTable& currentTable(SourceList& sources);

// Resolves the name written in a command (worksheet's folder, ".QVR"
// before ".DBF", the file chooser for a pattern when a user is there),
// opens the file, describes it unless it is known, makes it the current
// source and sets its recordPosition to the data start. Shows its own
// messages; on failure the worksheet input is the current source.
bool openSource(SourceList& sources, const ShortString& nameAsWritten);
// Closes the current source's file (never the worksheet input's) and makes
// the worksheet input current; the description stays in the list.
void closeSource(SourceList& sources);

// In the current source. By name: the first field of that 10-character
// name; by number: the field at that position (from 1). On success number
// is the field's position.
const FieldDescriptor* findField(SourceList& sources, bool byName, const ShortString& name, std::int16_t& number);
// The field's bytes in the record at recordPosition: in code page 437, or
// UTF-8 as stored for a source whose texts are UTF-8.
ShortString readSourceField(SourceList& sources, const FieldDescriptor& field, bool keepPosition);

// Makes room for bytes more by releasing the oldest description whose file
// is closed; with none to release, the program ends with its message.
void ensureMemory(SourceList& sources, std::size_t bytes);
std::size_t memoryInUse(const SourceList& sources);
// Closes every file and releases every entry, the worksheet input too.
void releaseAllSources(SourceList& sources);

// The layout readers, on a file open at any position; the table is filled
// on success. Exposed for the tests and the fuzz target.
bool readRecordFileLayout(BufferedFile& file, SourceTable& table);
bool readDbase2Layout(BufferedFile& file, SourceTable& table);
bool readDbase3Layout(BufferedFile& file, SourceTable& table);
SourceKind sourceKindOf(std::uint8_t firstByte);
bool readLayout(BufferedFile& file, SourceKind kind, SourceTable& table);
