#pragma once
#include <cstdint>
#include <string_view>
#include <vector>

#include "common/text_utils.h"
#include "transfer/conditions.h"
#include "transfer/transfer.h"

// The run's counters and flags of the commands. The driver resets
// repetition and wantedExecutions for every command label and reads
// stopRequested and cellReferenceUsed after each execution.
struct TransferCounters {
    // Cells written by all commands of the run. Wider than the 16 bits of
    // a command's own counters: a run may fill more cells than that.
    std::int32_t totalCellsTransferred = 0;
    // Successful executions so far of the command label being handled.
    std::int16_t repetition = 0;
    // How often the current label is to be executed: 1, or what D asks for.
    std::int16_t wantedExecutions = 1;
    bool stopRequested = false;
    // A condition of the current execution looked a worksheet cell up.
    bool cellReferenceUsed = false;
    // From G: the distance from one target cell to the next.
    std::int16_t step = 1;
    // From U: conditions compare their texts in upper case.
    bool upperCaseCompare = false;
    // The command as the first execution read it, for the repetitions:
    // "QVR:" + the source's resolved name + every parameter applied,
    // conditions last, "?" already replaced, each "/" in a parameter
    // doubled. The repetitions show it and apply savedParameters to
    // savedSource, which is what it says without splitting it again.
    ShortString savedCommand;
    ShortString savedSource;
    std::vector<ShortString> savedParameters;
    // Why the last execution did nothing when it showed no message saying so.
    ShortString whyNothingDone;
};

// One execution of a command. Fields are counted from 1 in the source's
// field list; 0 is no field.
struct CommandState {
    bool ok = true;
    ShortString remaining;  // parameters not yet taken
    std::int16_t firstRecord = 1;
    std::int16_t lastRecord = 0;
    // Wider than a record number: it steps past the last record, which may
    // be record 32767.
    std::int32_t currentRecord = 1;
    int firstField = 0;
    int lastField = 0;
    int currentField = 0;
    bool fieldsValid = false;
    bool constantMode = false;
    ShortString constantValue;  // type letter + text
    bool newRecord = true;      // the conditions are still to be tested for this record
    std::int16_t cellsWritten = 0;
    std::int16_t cellLimit = 32767;
    bool sumMode = false;
    bool sumFinished = false;
    double sum = 0;
    std::int32_t valuesAdded = 0;
    bool repeatMode = false;
    bool stopRepeating = false;  // a cell reference found no cell: the repetitions end
    std::vector<Condition> conditions;
};

// Executes a command once: the command text is the label text without its
// alignment prefix, "QVR:" included. Repetitions (counters.repetition > 0)
// work from counters.savedCommand instead.
bool executeCommand(Transfer& t, const ShortString& command);

// Asked when a key is waiting: reads it, and for Esc asks the question.
// True when the answer is yes. Whenever the run goes on, the hint line is
// shown again.
bool askStop(Transfer& t, const ShortString& question);
// When a key is waiting: askStop with "Stop processing file " + the output
// worksheet's short name + " (Y/N) ? "; a yes sets stopRequested.
void checkStopKey(Transfer& t);
// "Press [ESC] at any time to stop processing" on row 22.
void showEscHint(Transfer& t);

// A from:to pair of F, R or a condition. A bound "*..." gives -9; a bound
// that is no number is a delimited name: number 0, the name upper case,
// without its delimiters, padded with blanks to 10 characters.
struct Span {
    std::int16_t from = 0;
    std::int16_t to = 0;
    bool fromIsName = false;
    bool toIsName = false;
    ShortString fromName;
    ShortString toName;
};
// The text's first character (the parameter letter) is skipped.
Span parseSpan(const ShortString& text);

// A number in a parameter: leading blanks, an optional sign, decimal
// digits and nothing else. A number beyond the 16-bit range is taken as
// the nearest end of it.
bool readParameterNumber(std::string_view text, std::int16_t& n);
// Takes the next parameter off the front of remaining: up to the first
// "/" that is not part of a "//", which stands for one "/".
ShortString takeParameter(ShortString& remaining);
// The total of a sum as the value text of its cell ("N" + exponent form);
// it reads back as exactly the total. A total beyond the double range is
// not available ("NNA").
ShortString sumValueText(double sum);
