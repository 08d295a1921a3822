#pragma once

// One run of QVSHEET: everything the program keeps for the whole run, in
// four parts owned by the units that use them most. Every operation of the
// transfer program takes a Transfer&; a test may run the program many times
// in one process, each time with fresh parts.
//
//   rt        the common run-time state (screen, keyboard, batch log, ...)
//   sheet     the worksheet pass: input and output worksheet, the record
//             being handled, target cells, range (transfer/worksheet.h)
//   sources   the list of open data sources, the worksheet input at its
//             head (transfer/sources.h)
//   counters  the run counters and flags of the commands: cells
//             transferred, repetitions, stop request, cell reference used
//             (transfer/command.h)
struct Runtime;
struct WorksheetPass;
struct SourceList;
struct TransferCounters;

struct Transfer {
    Runtime& rt;
    WorksheetPass& sheet;
    SourceList& sources;
    TransferCounters& counters;
};
