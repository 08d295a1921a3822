#include "common/buffered_file.h"
#include "convert/format_writer.h"

namespace {

void writeSylkHeader(ConversionRun& run) {
    run.out.writeLine("ID;A");
    run.sylkRow = 0;
    run.sylkColumn = 0;
}

// One cell entry per field; the first field of a record starts a new row.
void writeCellStart(ConversionRun& run) {
    BufferedFile& out = run.out;
    out.writeText("C;");
    if (run.isFirstField()) {
        ++run.sylkRow;
        run.sylkColumn = 1;
        out.writeText("Y" + intText(run.sylkRow) + ";");
    } else {
        ++run.sylkColumn;
    }
    out.writeText("X" + intText(run.sylkColumn) + ";");
    out.writeText(run.isNumeric() ? "K" : "K\"");
}

void writeCellEnd(ConversionRun& run) { run.out.writeLine(run.isNumeric() ? "" : "\""); }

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
};
