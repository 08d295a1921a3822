#pragma once
#include <cstdint>
#include <memory>

#include "common/buffered_file.h"
#include "common/text_utils.h"
#include "platform/dos_file_system.h"
#include "transfer/cell_index.h"
#include "transfer/transfer.h"

// Worksheet record opcodes the program looks into.
namespace opcode {
constexpr std::uint16_t bof = 0;
constexpr std::uint16_t eof = 1;
constexpr std::uint16_t range = 6;
constexpr std::uint16_t blank = 12;
constexpr std::uint16_t integer = 13;
constexpr std::uint16_t number = 14;
constexpr std::uint16_t label = 15;
constexpr std::uint16_t formula = 16;
constexpr std::uint16_t string = 51;
}  // namespace opcode

// Target cells lie below these.
constexpr int worksheetColumns = 256;
constexpr int worksheetRows = 8192;

// The single pass over the worksheet: one per run.
struct WorksheetPass {
    explicit WorksheetPass(Runtime& rt) : output(rt) {}

    // The worksheet input: the command copy, read through the file of the
    // head entry of the source list. Set when the worksheet is chosen.
    BufferedFile* input = nullptr;
    // The output worksheet, written under a temporary name (outputFile)
    // beside outputName and put in place when the run is complete.
    BufferedFile output;
    ShortString outputName;  // the worksheet's own name
    ShortString outputFile;  // the name the output is written under
    bool outputOpen = false;
    // The command copy: its name, and the temporary name of a new one made
    // by this run (empty when the command copy existed already).
    ShortString commandCopyName;
    ShortString commandCopyFile;
    // Of a run that makes the command copy: the worksheet as it was opened
    // to be read, and which file that was.
    std::unique_ptr<DosFile> worksheetRead;
    FileIdentity worksheetIdentity;

    // Header of the record just read, and where the record after it starts.
    std::uint16_t opcode = 0;
    std::uint16_t length = 0;
    std::int32_t nextRecordStart = 0;
    // The input ended inside a record header or body; that record is left out.
    bool truncated = false;

    // Body of the current cell record: format, column, row, rest. bodyLength
    // is the part of the body held here (a longer label is cut, see
    // readLabelCommand).
    static constexpr int bodySize = 262;
    std::uint8_t recordBody[bodySize] = {};
    int bodyLength = 0;
    std::int32_t bodyStart = 0;  // input position of a label's body

    // The command cell: its format goes to every cell the command writes,
    // its address is the base of the target cells.
    std::uint8_t commandFormat = 0;
    std::int16_t commandColumn = 0;
    std::int16_t commandRow = 0;

    char direction = 'V';         // 'V' down the column, 'H' along the row
    std::int16_t cellOffset = 0;  // of the next target cell from the command cell
    std::int16_t targetColumn = 0;
    std::int16_t targetRow = 0;
    bool sheetFull = false;

    // Smallest rectangle holding every cell of the new worksheet.
    std::int16_t firstColumn = 32767;
    std::int16_t firstRow = 32767;
    std::int16_t lastColumn = -1;
    std::int16_t lastRow = -1;
    std::int32_t rangePosition = -1;  // of the RANGE body in the output, -1 while none

    // The rectangle of the cells commands wrote: a BLANK record outside it
    // cannot share its address with one of them.
    bool commandCellsWritten = false;
    std::int16_t writtenFirstColumn = 0;
    std::int16_t writtenFirstRow = 0;
    std::int16_t writtenLastColumn = 0;
    std::int16_t writtenLastRow = 0;
    void noteCommandCell();
    // Every value cell of the output so far, commands' and copied ones:
    // the searches of cell references and BLANK records read no output.
    CellIndex writtenCells;
};

// A value cell found by findCell.
struct FoundCell {
    std::int32_t position = -1;  // start of its record, -1 when none
    ShortString text;
    std::uint16_t opcode = 0;
};

// Reads the header of the next input record. false when no whole record is
// left: at the end of the input, or when the header or the body it
// announces runs past the end (truncated is then set).
bool readRecordHeader(Transfer& t);
// Copies the current record (any opcode but LABEL and BLANK) to the output.
void copyRecord(Transfer& t);
// Handles the current BLANK record: its format goes to a cell a command
// wrote at its address, or the record is copied.
void handleBlankRecord(Transfer& t);
// Reads the current LABEL record; true with its text when it is a transfer
// command ("QVR:..."), otherwise the label is copied to the output.
bool readLabelCommand(Transfer& t, ShortString& command);
// Writes the label record just read back unchanged, its whole body.
void writeLabelBack(Transfer& t);
// The text is in code page 437, or UTF-8 when utf8 says so; either reaches
// the label in the bytes its readers take (transfer/label_bytes.h), at
// most 255 of them.
void writeLabelCell(Transfer& t, const ShortString& text, bool utf8 = false);
// INTEGER, NUMBER, NA formula or LABEL, as the text reads.
void writeValueCell(Transfer& t, const ShortString& text, bool utf8 = false);
// false (and sheetFull, with its message) when the cell lies outside.
bool nextTargetCell(Transfer& t);
void includeInRange(WorksheetPass& sheet, int column, int row);
// Reads a whole text as a decimal numeral (leading blanks allowed).
bool readDecimalNumber(const ShortString& text, double& value);
// "[B12]" padded with blanks to 10 characters.
ShortString cellName(int column, int row);
// Shows the cell as the current cell on the screen.
void showCell(Transfer& t, int column, int row);
// Searches a worksheet stream from its start, or from the record at from.
// Mode 1 ends at the first cell of a later row, mode 2 reads to the end.
FoundCell findCell(BufferedFile& stream, int mode, int column, int row, std::int32_t from = 0);
// The text of a cell of the input, or else of the output written so far.
bool lookupCellText(Transfer& t, int column, int row, ShortString& text);
// Gives a BLANK record's format to a cell a command wrote there.
bool mergeBlankFormat(Transfer& t, int column, int row, std::uint8_t format);
// Adds the missing EOF record, rewrites the RANGE record, closes the output.
void finishWorksheet(Transfer& t, std::uint16_t lastOpcode);
