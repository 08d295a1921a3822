#pragma once
#include <cstdint>

#include "common/text_utils.h"
#include "prepare/qvcarve.h"

struct Runtime;
struct RecordLayout;
class ReportReader;
class ReportWindow;
class SelectionList;
struct LayoutPatterns;

// What the user chose to do with the report and its description.
enum class PreparationKind : std::uint8_t { createNew, processExisting, editExisting };

// The files of one preparation run, names as entered.
struct PreparationFiles {
    ShortString report;
    ShortString description;
    ShortString selection;  // selectionFileName(description)
    ShortString target;     // the record file, already open as rt.bufferedOutput
};

// The most records a record file holds, and the longest record.
constexpr std::int32_t mostRecords = 32767;
constexpr std::int32_t longestRecord = 32767;

// Cuts the whole report (open as rt.bufferedInput) into records and writes
// the record file (rt.bufferedOutput) and the information file (.DEF).
// Runs the selection dialog first when the mode and kind ask for it, and
// saves the selection file in modes 'S' and 'T'. The fields' type letters,
// decimals and integer widths found are left in the layout, names trimmed.
// True when the record file and the information file are complete and in
// place (the number of records in *recordsWritten, when given); false when
// the user stopped and chose not to keep the records (the old record file
// then stays as it was). Ends the program through window.endProgram on a
// layout without fields, a layout beyond the record-file limits, an empty
// selection, and selection- or information-file failures. With patterns
// that say something, records are found by them (the mode's selection is
// not asked for), their heading fields follow the record's, and a report
// without a record ends the program.
bool runPreparation(Runtime& rt, ReportWindow& window, RecordLayout& layout, SelectionList& selection,
                    PreparationKind kind, const PreparationFiles& files, std::int32_t* recordsWritten = nullptr,
                    const LayoutPatterns* patterns = nullptr);

// The same run of kind processExisting, which asks for no selection: the
// report is read by `reader` alone, and the program ends through
// endPreparation(rt, end).
bool runPreparation(Runtime& rt, ReportReader& reader, RecordLayout& layout, SelectionList& selection,
                    const PreparationFiles& files, const EndPreparation& end = {},
                    std::int32_t* recordsWritten = nullptr, const LayoutPatterns* patterns = nullptr);

// The information file that goes with a description file.
ShortString informationFileName(const ShortString& description);
