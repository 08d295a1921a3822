#include <charconv>

#include "common/buffered_file.h"
#include "convert/format_writer.h"

namespace {

void writeSylkHeader(ConversionRun& run) {
    run.out.writeLine("ID;A");
    run.sylkRow = 0;
    run.sylkColumn = 0;
}

// Room for an int in decimal.
constexpr int numberRoom = 11;

char* putNumber(char* p, int n) { return std::to_chars(p, p + numberRoom, n).ptr; }

// One cell entry per field; the first entry of a record carries the row.
// A blank number has no entry: the cell stays empty. Written straight
// into the output block.
void writeCellStart(ConversionRun& run) {
    if (run.isFirstField()) {
        ++run.sylkRow;
        run.sylkColumn = 0;
        run.sylkRowStarted = false;
    }
    ++run.sylkColumn;
    if (run.isNumeric() && run.blankValue) return;
    constexpr int most = 2 + 2 * (numberRoom + 2) + 2;
    char* const start = run.out.room(most);
    char* p = start;
    *p++ = 'C';
    *p++ = ';';
    if (!run.sylkRowStarted) {
        run.sylkRowStarted = true;
        *p++ = 'Y';
        p = putNumber(p, run.sylkRow);
        *p++ = ';';
    }
    *p++ = 'X';
    p = putNumber(p, run.sylkColumn);
    *p++ = ';';
    *p++ = 'K';
    if (!run.isNumeric()) *p++ = '"';
    run.out.wrote(static_cast<int>(p - start));
}

// One copy of a known size rather than a byte at a time.
void writeCellEnd(ConversionRun& run) {
    if (run.isNumeric() && run.blankValue) return;
    if (run.isNumeric())
        run.out.writeBytes("\r\n", 2);
    else
        run.out.writeBytes("\"\r\n", 3);
}

void writeSylkTrailer(ConversionRun& run) { run.out.writeLine("E"); }

}  // namespace

const FormatWriter sylkWriter{
    .blanks = BlankHandling::Strip,
    .writeHeader = writeSylkHeader,
    .writeFieldPrefix = writeCellStart,
    .writeFieldSuffix = writeCellEnd,
    .writeTrailer = writeSylkTrailer,
    // A lone ";" would end the cell's text in a reader; nothing is cut.
    .doubledCharacter = ';',
    .doubledTextLimit = 2 * 255,
    .charset = OutputCharset::Latin1,
    .fixedFrames = true,
    .variableStart = true,
    .blankFrames = true,
};
