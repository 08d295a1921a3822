/*
 * Writes SIF as a row count, the quoted field names, and then one value per line, with a comma
 * between values and a semicolon at the end of a row. The table at the end hands these steps to
 * the shared conversion.
 */
#include "common/buffered_file.h"
#include "convert/format_writer.h"

namespace {

// The first line counts the row of field names too.
void writeSifHeader(ConversionRun& run) {
    BufferedFile& out = run.out;
    const FieldList& fields = run.recordFile.fields;
    writeRecountableCount(run, run.recordFile.header.recordCount + 1);
    out.writeLine("");
    for (std::size_t i = 0; i < fields.size(); ++i) {
        ShortString name = fields[i].name;
        trim(name);
        out.writeByte('\'');
        writeEncodedText(run, name);
        out.writeText(":K'");
        out.writeLine(i + 1 < fields.size() ? "," : ";");
    }
}

// Serves as both prefix and suffix, so the two apostrophes match and numbers get none.
void quoteCharacterValue(ConversionRun& run) {
    if (!run.isNumeric()) run.out.writeByte('\'');
}

void writeValueSeparator(ConversionRun& run) { run.out.writeBytes(",\r\n", 3); }

void writeRowEnd(ConversionRun& run) { run.out.writeBytes(";\r\n", 3); }

// Nine records announce 10 rows; if one is written, the count becomes 02, keeping its width.
void recountRows(ConversionRun& run) { rewriteCount(run, run.recordsConverted + 1); }

}  // namespace

const FormatWriter sifWriter{
    .blanks = BlankHandling::Strip,
    .writeHeader = writeSifHeader,
    .writeFieldPrefix = quoteCharacterValue,
    .writeFieldSuffix = quoteCharacterValue,
    .writeFieldSeparator = writeValueSeparator,
    .endRecord = writeRowEnd,
    .doubledCharacter = '\'',
    .doubledTextLimit = 255,
    .charset = OutputCharset::Latin1,
    .fixedFrames = true,
    .recountRecords = recountRows,
};
