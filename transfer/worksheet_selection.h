#pragma once
#include <cstdint>

#include "common/text_utils.h"
#include "transfer/transfer.h"

struct Runtime;

// The worksheet kinds by the low byte of the BOF version word.
constexpr std::uint8_t kindLotus = 4;      // .WKS
constexpr std::uint8_t kindSymphony = 5;   // .WRK
constexpr std::uint8_t kindRelease2 = 6;   // .WK1, or .WR1 when one exists
constexpr std::uint8_t kindSymphony2 = 7;  // .WR1
constexpr std::uint8_t kindQuattro = 11;   // .WKQ

// Reads the first 6 bytes of the file: a BOF record of a known version.
bool checkWorksheetKind(Runtime& rt, const ShortString& name, std::uint8_t& kind);

// Asks for the worksheet and gets its files ready: the command copy (made
// as a new file beside the worksheet when there is none yet), the output
// written under a temporary name beside the worksheet, the worksheet input
// at the head of the source list. Nothing is renamed or replaced before the
// run is complete (putWorksheetInPlace). false when no worksheet was chosen.
bool chooseWorksheet(Transfer& t);

// After the pass: a new command copy takes its name where no other run made
// one first, then the output replaces the worksheet, which must still be the
// file that was read; when the output cannot, the new command copy goes
// again. false (with its message) when the output was not put in place.
bool putWorksheetInPlace(Transfer& t);

// Throws away the temporary files not put in place.
void discardWorksheetFiles(Transfer& t);
