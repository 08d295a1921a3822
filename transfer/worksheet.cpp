/*
 * Passes a worksheet from input to output record by record and adds the cells that commands
 * produce. readRecordHeader comes first and sets opcode, length and nextRecordStart; copyRecord,
 * readLabelCommand or handleBlankRecord then consumes the body. On the way the address of the
 * current cell, the used range and an index of written value cells are kept in the WorksheetPass.
 * The index lets lookupCellText and mergeBlankFormat reach a cell in the unfinished output without
 * scanning from its start. finishWorksheet comes last, as it fills in the range and closes the
 * output.
 */
#include "transfer/worksheet.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "common/file_names.h"
#include "common/program_error.h"
#include "common/prompts.h"
#include "common/runtime.h"
#include "common/screen.h"
#include "platform/platform.h"
#include "transfer/command.h"
#include "transfer/label_bytes.h"
#include "transfer/sources.h"

namespace {

constexpr int cellNameColumn = 9;
constexpr int cellNameRow = 3;
// A label's text starts after format, column, row and the alignment prefix.
constexpr int labelTextStart = 6;
constexpr int maxText = 255;

std::uint16_t wordAt(const std::uint8_t* p) { return static_cast<std::uint16_t>(p[0] | (p[1] << 8)); }
std::int16_t signedWordAt(const std::uint8_t* p) { return static_cast<std::int16_t>(wordAt(p)); }

// The opcodes whose address copyRecord notes for display and range. This is wider than what
// indexWrittenRecord accepts: string and formula records are copied but findCell does not read
// them.
bool isValueCellOpcode(std::uint16_t op) {
    return op == opcode::integer || op == opcode::number || op == opcode::string || op == opcode::formula;
}

// Compares an upper-case copy, so the caller's text keeps its case. The prefix must stand at the
// very start: "qvr:x" matches, " QVR:x" does not.
bool startsWithCommandPrefix(const ShortString& text) {
    if (text.size() < 4) return false;
    ShortString head = text.substr(0, 4);
    upperCase(head);
    return head == "QVR:";
}

void writeHeader(BufferedFile& out, std::uint16_t op, std::uint16_t length) {
    out.writeWord(op);
    out.writeWord(length);
}

// Writes the 5 bytes a cell body begins with. The format is the one noted from the command's own
// cell, so the new cell looks like the cell that held the command.
void writeCellAddress(WorksheetPass& s) {
    s.output.writeByte(s.commandFormat);
    s.output.writeWord(static_cast<std::uint16_t>(s.targetColumn));
    s.output.writeWord(static_cast<std::uint16_t>(s.targetRow));
}

// Copies n bytes of the input to the output as they come.
void copyBytes(WorksheetPass& s, std::int32_t n) {
    std::uint8_t block[512];
    while (n > 0) {
        const int k = static_cast<int>(std::min<std::int32_t>(n, sizeof block));
        s.input->readBytes(block, k);
        s.output.writeBytes(block, k);
        n -= k;
    }
}

// Shows and includes the cell whose address the body holds.
void noteBodyCell(Transfer& t) {
    WorksheetPass& s = t.sheet;
    // The body holds the format at 0, the column at 1 and the row at 3, so 5 bytes must have been
    // read. The command fields are set for any cell passed; nextTargetCell counts from them, so a
    // command has to run before another cell is noted.
    const std::int16_t column = signedWordAt(s.recordBody + 1);
    const std::int16_t row = signedWordAt(s.recordBody + 3);
    s.commandFormat = s.recordBody[0];
    s.commandColumn = column;
    s.commandRow = row;
    showCell(t, column, row);
    includeInRange(s, column, row);
}

// Indexes a record written at start, its body beginning with body: a
// record findCell takes for a value cell.
void indexWrittenRecord(WorksheetPass& s, std::int32_t start, std::uint16_t op, std::uint16_t length,
                        const std::uint8_t* body) {
    // The least lengths are the 5 address bytes plus the value: 2 for an integer, 8 for a number.
    // They must agree with the lengths findCell accepts, or the index would point at records it
    // then skips.
    const bool valueCell = (op == opcode::integer && length >= 7) || (op == opcode::number && length >= 13) ||
                           (op == opcode::label && length >= 5);
    if (valueCell) s.writtenCells.note(signedWordAt(body + 1), signedWordAt(body + 3), start);
}

[[noreturn]] void failOpening(Runtime& rt, const char* what, const ShortString& name) {
    reportFailure(rt, ShortString(what) + fileBaseName(name));
    throw ProgramExit{0};
}

// Searches the output written so far: it is closed behind a provisional EOF
// record, read by a reader of its own (room for which the caller made),
// then written on from where it was.
template <class Search>
void searchOutput(Transfer& t, Search search) {
    WorksheetPass& s = t.sheet;
    // Taken before the provisional EOF, so the next record overwrites that EOF; its 4 bytes are no
    // more than the shortest record. Closing brings all written bytes into the file before the
    // reader opens it, and the reader is gone before the output is reopened.
    const std::int32_t resumeAt = s.output.position;
    writeHeader(s.output, opcode::eof, 0);
    s.output.closeOutput();
    {
        BufferedFile reader(t.rt);
        if (!reader.openInput(s.outputFile, true)) failOpening(t.rt, "Error reading file: ", s.outputName);
        reader.name = s.outputName;
        search(reader);
        reader.closeInput();
    }
    if (!s.output.openOutput(s.outputFile, false)) failOpening(t.rt, "Error writing file: ", s.outputName);
    s.output.name = s.outputName;
    s.output.seekOutput(resumeAt);
}

}  // namespace

// Column and row count from 0. Columns up to 25 give one letter; 27 gives 27 / 26 - 1 = 0, A, and
// 27 % 26 = 1, B, so column 27, row 4 is "[AB5]". The padding to 10 wipes a longer name shown
// before.
ShortString cellName(int column, int row) {
    ShortString name = "[";
    if (column <= 25) {
        name += static_cast<char>('A' + column);
    } else {
        name += static_cast<char>('A' + column / 26 - 1);
        name += static_cast<char>('A' + column % 26);
    }
    name += intText(row + 1) + "]";
    padRight(name, 10);
    return name;
}

void showCell(Transfer& t, int column, int row) {
    writeAt(t.rt, cellNameColumn, cellNameRow, cellName(column, row), Palette::Value, Origin::Window);
}

// The rectangle only grows. finishWorksheet writes it into the range record, so a cell that skips
// this call may lie outside the stored range.
void includeInRange(WorksheetPass& s, int column, int row) {
    s.firstColumn = static_cast<std::int16_t>(std::min<int>(s.firstColumn, column));
    s.firstRow = static_cast<std::int16_t>(std::min<int>(s.firstRow, row));
    s.lastColumn = static_cast<std::int16_t>(std::max<int>(s.lastColumn, column));
    s.lastRow = static_cast<std::int16_t>(std::max<int>(s.lastRow, row));
}

// False ends the pass. With fewer than 4 bytes left the opcode becomes EOF, and truncated is set
// if 1 to 3 stray bytes remain. On success the input stands at the body: a header at 100 with
// length 7 gives a nextRecordStart of 111.
bool readRecordHeader(Transfer& t) {
    WorksheetPass& s = t.sheet;
    BufferedFile& in = *s.input;
    const std::int64_t size = in.file->size();
    if (in.position + 4 > size) {
        s.opcode = opcode::eof;
        s.length = 0;
        s.truncated = in.position < size;
        return false;
    }
    std::uint8_t head[4];
    in.readBytes(head, 4);
    s.opcode = wordAt(head);
    s.length = wordAt(head + 2);
    s.nextRecordStart = in.position + s.length;
    // A body that ends exactly with the file is still whole. In the cut case the opcode keeps the
    // record's own value, unlike at the end above.
    if (s.nextRecordStart > size) {
        // The record's length runs past the end of the file: it is not copied.
        s.truncated = true;
        return false;
    }
    return true;
}

void copyRecord(Transfer& t) {
    WorksheetPass& s = t.sheet;
    const std::int32_t start = s.output.position;
    writeHeader(s.output, s.opcode, s.length);
    std::int32_t rest = s.length;
    // Remembers where the body of the range record begins in the output. The length must be 8,
    // because finishWorksheet later overwrites four words there; the final range is not known yet.
    if (s.opcode == opcode::range && s.length == 8) s.rangePosition = s.output.position;
    if ((isValueCellOpcode(s.opcode) || s.opcode == opcode::blank || s.opcode == opcode::label) && rest >= 5) {
        s.input->readBytes(s.recordBody, 5);
        s.output.writeBytes(s.recordBody, 5);
        rest -= 5;
        indexWrittenRecord(s, start, s.opcode, s.length, s.recordBody);
        noteBodyCell(t);
    }
    copyBytes(s, rest);
}

// On false the label has already been written. On true nothing has been written: the label waits
// in recordBody, and the caller must use writeLabelBack if it is to stay, before another record is
// read into that buffer.
bool readLabelCommand(Transfer& t, ShortString& command) {
    WorksheetPass& s = t.sheet;
    s.bodyStart = s.input->position;
    s.bodyLength = std::min<int>(s.length, WorksheetPass::bodySize);
    s.input->readBytes(s.recordBody, s.bodyLength);
    if (s.bodyLength < 5) {
        // Too short to name a cell: copied as it is.
        writeHeader(s.output, s.opcode, s.length);
        s.output.writeBytes(s.recordBody, s.bodyLength);
        return false;
    }
    ShortString text;
    // A body of 5 or 6 bytes has an address but no text, which leaves the text empty and so not a
    // command.
    if (s.bodyLength > labelTextStart)
        text.assign(reinterpret_cast<const char*>(s.recordBody + labelTextStart), s.bodyLength - labelTextStart);
    if (!text.empty() && text.back() == '\0') text.pop_back();
    if (text.size() > maxText) text.resize(maxText);
    noteBodyCell(t);
    if (startsWithCommandPrefix(text)) {
        command = text;
        // A command label longer than the buffer: its text is cut to 255
        // characters; the rest of its body is passed over (and copied back
        // when the label is written back).
        s.input->seekInput(s.nextRecordStart);
        return true;
    }
    writeLabelBack(t);
    return false;
}

// Relies on bodyStart, bodyLength and recordBody as readLabelCommand left them. Indexing comes
// first because the output position is then still the record's start.
void writeLabelBack(Transfer& t) {
    WorksheetPass& s = t.sheet;
    if (s.bodyLength >= 5) indexWrittenRecord(s, s.output.position, s.opcode, s.length, s.recordBody);
    writeHeader(s.output, s.opcode, s.length);
    s.output.writeBytes(s.recordBody, s.bodyLength);
    if (s.length > s.bodyLength) {
        // A body longer than the buffer: the rest is copied unread.
        const std::int32_t back = s.input->position;
        s.input->seekInput(s.bodyStart + s.bodyLength);
        copyBytes(s, s.length - s.bodyLength);
        s.input->seekInput(back);
    }
}

// Any direction other than 'H' runs down the rows. The sum is made in int, so it is tested before
// it is narrowed to 16 bits. On failure the target stays as it was and sheetFull tells the caller
// to stop; cellOffset is only read here.
bool nextTargetCell(Transfer& t) {
    WorksheetPass& s = t.sheet;
    s.sheetFull = false;
    int column = s.commandColumn;
    int row = s.commandRow;
    bool inside;
    if (s.direction == 'H') {
        column += s.cellOffset;
        inside = column >= 0 && column < worksheetColumns;
    } else {
        row += s.cellOffset;
        inside = row >= 0 && row < worksheetRows;
    }
    if (!inside) {
        s.sheetFull = true;
        pressAnyKey(t.rt, "Spreadsheet too small", ",");
        return false;
    }
    s.targetColumn = static_cast<std::int16_t>(column);
    s.targetRow = static_cast<std::int16_t>(row);
    return true;
}

void writeLabelCell(Transfer& t, const ShortString& text, bool utf8) {
    WorksheetPass& s = t.sheet;
    if (!nextTargetCell(t)) return;
    showCell(t, s.targetColumn, s.targetRow);
    includeInRange(s, s.targetColumn, s.targetRow);
    ShortString body = utf8 ? labelBytesFromUtf8(text, maxText) : labelBytesForReaders(cutTo(text, maxText));
    trimRight(body);
    // A 0 byte would end the label early in every reader.
    for (char& c : body)
        if (c == '\0') c = ' ';
    s.writtenCells.note(s.targetColumn, s.targetRow, s.output.position);
    // The length is 5 address bytes, the prefix, the text and the closing 0: "Aldon" gives 5 + 7 =
    // 12. The position was indexed just before, while it still pointed at this header.
    writeHeader(s.output, opcode::label, static_cast<std::uint16_t>(body.size() + 7));
    writeCellAddress(s);
    s.output.writeByte('\'');
    s.output.writeText(body);
    s.output.writeByte(0);
    s.noteCommandCell();
}

// Checks the form by hand, since strtod alone would also take hexadecimal, "inf" or a number with
// text behind it. Leading blanks are allowed, trailing ones are not: " 45.25", "5." and ".5" pass,
// while "12 ", "." and "1e" fail. "1e999" has a valid form but overflows to infinity, so the last
// test refuses it.
bool readDecimalNumber(const ShortString& text, double& value) {
    std::size_t i = 0;
    const std::size_t n = text.size();
    while (i < n && text[i] == ' ') ++i;
    const std::size_t start = i;
    if (i < n && (text[i] == '+' || text[i] == '-')) ++i;
    std::size_t digits = 0;
    while (i < n && text[i] >= '0' && text[i] <= '9') ++i, ++digits;
    if (i < n && text[i] == '.') {
        ++i;
        while (i < n && text[i] >= '0' && text[i] <= '9') ++i, ++digits;
    }
    if (digits == 0) return false;
    if (i < n && (text[i] == 'e' || text[i] == 'E')) {
        ++i;
        if (i < n && (text[i] == '+' || text[i] == '-')) ++i;
        std::size_t exponentDigits = 0;
        while (i < n && text[i] >= '0' && text[i] <= '9') ++i, ++exponentDigits;
        if (exponentDigits == 0) return false;
    }
    if (i != n) return false;
    const std::string numeral = text.substr(start);
    value = std::strtod(numeral.c_str(), nullptr);
    return std::isfinite(value);
}

void writeValueCell(Transfer& t, const ShortString& text, bool utf8) {
    WorksheetPass& s = t.sheet;
    double value = 0;
    const bool isNumber = readDecimalNumber(text, value);
    const bool notAvailable = !isNumber && (text.rfind("NA", 0) == 0 || text == "N");
    if (!isNumber && !notAvailable) {
        // Handed over before nextTargetCell is called here, as writeLabelCell finds the target and
        // notes the cell itself.
        writeLabelCell(t, text, utf8);
        return;
    }
    if (!nextTargetCell(t)) return;
    showCell(t, s.targetColumn, s.targetRow);
    includeInRange(s, s.targetColumn, s.targetRow);
    if (notAvailable) {
        static constexpr std::uint8_t naValue[] = {0, 0, 0, 0, 0, 0, 0xF0, 0xFF, 2, 0, 0x1F, 0x03};
        // 17 is the 5 address bytes plus the 12 of naValue. The record is not indexed, because
        // findCell does not read formula cells.
        writeHeader(s.output, opcode::formula, 17);
        writeCellAddress(s);
        s.output.writeBytes(naValue, sizeof naValue);
    } else if (value == std::floor(value) && value >= -32767 && value <= 32767) {
        // Whole numbers from -32767 to 32767 fit the two-byte form: "12034" and "3.00" end up
        // here. 45.25 and 40000 go to the eight-byte form below, as does -32768.
        s.writtenCells.note(s.targetColumn, s.targetRow, s.output.position);
        writeHeader(s.output, opcode::integer, 7);
        writeCellAddress(s);
        s.output.writeWord(static_cast<std::uint16_t>(static_cast<std::int16_t>(value)));
    } else {
        std::uint8_t bytes[8];
        std::memcpy(bytes, &value, 8);  // little-endian hosts only, like the rest of the suite's files
        s.writtenCells.note(s.targetColumn, s.targetRow, s.output.position);
        writeHeader(s.output, opcode::number, 13);
        writeCellAddress(s);
        s.output.writeBytes(bytes, 8);
    }
    s.noteCommandCell();
}

// Scans forward from a position that must be the start of a record and returns the first usable
// cell at the address. A blank there is passed over, as a value may follow. Without a hit the
// result keeps its initial state, which lookupCellText recognises by a negative position.
FoundCell findCell(BufferedFile& stream, int mode, int column, int row, std::int32_t from) {
    FoundCell found;
    const std::int64_t size = stream.file->size();
    std::int32_t start = from;
    for (;;) {
        if (start + 4 > size) break;
        stream.seekInput(start);
        std::uint8_t head[4];
        stream.readBytes(head, 4);
        const std::uint16_t op = wordAt(head);
        const std::uint16_t length = wordAt(head + 2);
        const std::int32_t next = start + 4 + length;
        if (op == opcode::eof) break;
        if ((op == opcode::blank || op == opcode::integer || op == opcode::number || op == opcode::label) &&
            length >= 5 && next <= size) {
            std::uint8_t body[5];
            stream.readBytes(body, 5);
            const std::int16_t c = signedWordAt(body + 1);
            const std::int16_t r = signedWordAt(body + 3);
            if (c == column && r == row && op != opcode::blank) {
                ShortString text;
                bool usable = true;
                if (op == opcode::integer) {
                    std::uint8_t v[2];
                    usable = length >= 7;
                    stream.readBytes(v, 2);
                    text = intText(signedWordAt(v));
                } else if (op == opcode::number) {
                    std::uint8_t v[8];
                    usable = length >= 13;
                    stream.readBytes(v, 8);
                    double d;
                    std::memcpy(&d, v, 8);
                    char digits[400];
                    // Eleven decimals are printed and the zeros at the end removed: 45.25 comes
                    // back as "45.25". For 1200 the removal stops at the point, which is then
                    // dropped, leaving "1200". The largest double needs 309 digits before the
                    // point, so 400 bytes suffice.
                    std::snprintf(digits, sizeof digits, "%.11f", d);
                    text = cutTo(digits, maxText);
                    deleteAll(' ', text);
                    while (text.size() > 1 && text.back() == '0') text.pop_back();
                    if (!text.empty() && text.back() == '.') text.pop_back();
                } else {
                    std::uint8_t body2[WorksheetPass::bodySize];
                    const int n = std::min<int>(length - 5, sizeof body2);
                    stream.readBytes(body2, n);
                    for (int i = 1; i < n && body2[i] != 0 && text.size() < maxText; ++i)
                        text += static_cast<char>(body2[i]);
                }
                if (usable) {
                    found.position = start;
                    found.text = text;
                    found.opcode = op;
                    return found;
                }
            } else if (mode == 1 && r > row) {
                // Mode 1 relies on cells coming in row order, so a later row ends the search.
                // Commands write cells ahead of that order, hence mode 2 for the output.
                break;
            }
        }
        if (next <= start) break;
        start = next;
    }
    return found;
}

bool lookupCellText(Transfer& t, int column, int row, ShortString& text) {
    WorksheetPass& s = t.sheet;
    t.counters.cellReferenceUsed = true;
    // The input is in the middle of the pass, so its position is put back after the search.
    const std::int32_t back = s.input->position;
    FoundCell found = findCell(*s.input, 1, column, row);
    s.input->seekInput(back);
    // A command label is not a value. Treating it as not found sends the search on to the output,
    // where a command may have written that cell.
    if (found.position >= 0 && found.opcode == opcode::label && startsWithCommandPrefix(found.text))
        found.position = -1;
    if (found.position < 0 && s.outputOpen) {
        // Room for the output's reader is made whether the cell is there
        // or not: a run short of memory ends at the same cell either way.
        ensureMemory(t.sources, sourceEntryBytes);
        if (const std::int32_t at = s.writtenCells.find(column, row); at >= 0)
            searchOutput(t, [&](BufferedFile& reader) { found = findCell(reader, 2, column, row, at); });
    }
    text = found.position >= 0 ? found.text : ShortString();
    return found.position >= 0;
}

bool mergeBlankFormat(Transfer& t, int column, int row, std::uint8_t format) {
    WorksheetPass& s = t.sheet;
    // Only a cell some command wrote can share the blank's address; none
    // lies outside the rectangle of those cells, so no search is needed there.
    if (!s.commandCellsWritten || column < s.writtenFirstColumn || column > s.writtenLastColumn ||
        row < s.writtenFirstRow || row > s.writtenLastRow)
        return false;
    ensureMemory(t.sources, sourceEntryBytes);  // as for a reader of the output (see lookupCellText)
    const std::int32_t at = s.writtenCells.find(column, row);
    if (at < 0) return false;
    const std::int32_t end = s.output.position;
    // The format is the first body byte, 4 behind the record's start: a record at 500 has it at
    // 504. Writing must then return to the end, or the next record would overwrite older ones.
    s.output.seekOutput(at + 4);
    s.output.writeByte(format);
    s.output.seekOutput(end);
    return true;
}

// An EOF record that was copied from the input is not written twice. The EOF goes out before the
// seek back to the range record, while the output still stands at its end; -1 means that no range
// record was copied.
void finishWorksheet(Transfer& t, std::uint16_t lastOpcode) {
    WorksheetPass& s = t.sheet;
    if (lastOpcode != opcode::eof) writeHeader(s.output, opcode::eof, 0);
    if (s.rangePosition != -1) {
        s.output.seekOutput(s.rangePosition);
        s.output.writeWord(static_cast<std::uint16_t>(s.firstColumn));
        s.output.writeWord(static_cast<std::uint16_t>(s.firstRow));
        s.output.writeWord(static_cast<std::uint16_t>(s.lastColumn));
        s.output.writeWord(static_cast<std::uint16_t>(s.lastRow));
    }
    s.output.closeOutput();
    s.outputOpen = false;
}

// The first cell sets all four bounds, so their initial values do not matter. Only cells written
// by commands count here, as the rectangle spares mergeBlankFormat needless searches.
void WorksheetPass::noteCommandCell() {
    if (!commandCellsWritten) {
        writtenFirstColumn = writtenLastColumn = targetColumn;
        writtenFirstRow = writtenLastRow = targetRow;
        commandCellsWritten = true;
        return;
    }
    writtenFirstColumn = std::min(writtenFirstColumn, targetColumn);
    writtenLastColumn = std::max(writtenLastColumn, targetColumn);
    writtenFirstRow = std::min(writtenFirstRow, targetRow);
    writtenLastRow = std::max(writtenLastRow, targetRow);
}

// A blank record that follows a command's cell at the same address would hide its value. Its
// format is therefore moved into that cell and the blank dropped, with the input sent past the
// rest of its body. Its address still counts for the range.
void handleBlankRecord(Transfer& t) {
    WorksheetPass& s = t.sheet;
    if (s.length < 5) {
        copyRecord(t);
        return;
    }
    s.input->readBytes(s.recordBody, 5);
    noteBodyCell(t);
    if (mergeBlankFormat(t, s.commandColumn, s.commandRow, s.recordBody[0])) {
        s.input->seekInput(s.nextRecordStart);
        return;
    }
    writeHeader(s.output, s.opcode, s.length);
    s.output.writeBytes(s.recordBody, 5);
    copyBytes(s, s.length - 5);
}
