/*
 * Writes a conversion as a DIF file: a header of three-line entries, then one tuple per record and
 * an end mark. The functions are hooked into difWriter, and the conversion run passes through them
 * in the order header, tuple start, start and end of each value, trailer. The record count goes
 * into the header before the records are converted, so it is written in a form that recountTuples
 * can correct later.
 */
#include <string_view>

#include "common/buffered_file.h"
#include "common/file_names.h"
#include "convert/format_writer.h"

namespace {

const ShortString emptyText = "\"\"";

ShortString quoted(const ShortString& s) { return "\"" + s + "\""; }

// A header entry is always a keyword, a pair of numbers and a text, each on its own line; an entry
// without a text still needs the empty quotes.
void writeEntry(BufferedFile& out, const ShortString& keyword, const ShortString& numbers, const ShortString& text) {
    out.writeLine(keyword);
    out.writeLine(numbers);
    out.writeLine(text);
}

void writeDifHeader(ConversionRun& run) {
    BufferedFile& out = run.out;
    const FieldList& fields = run.recordFile.fields;
    writeEntry(out, "TABLE", "0,1", quoted(withoutExtension(run.settings.inputFileName)));
    writeEntry(out, "VECTORS", "0," + intText(static_cast<long>(fields.size())), emptyText);
    out.writeLine("TUPLES");
    // This entry is written in pieces instead of through writeEntry, because the count has to go
    // out through writeRecountableCount for rewriteCount to replace it afterwards.
    out.writeText("0,");
    writeRecountableCount(run, run.recordFile.header.recordCount);
    out.writeLine("");
    out.writeLine(emptyText);
    if (run.settings.difFieldNames) {
        for (std::size_t i = 0; i < fields.size(); ++i) {
            const FieldDescriptor& f = fields[i];
            const ShortString k = intText(static_cast<long>(i + 1));
            const bool numeric = f.type == 'N';
            out.writeLine("LABEL");
            out.writeLine(k + ",0");
            out.writeByte('"');
            writeEncodedText(run, f.name);
            out.writeLine("\"");
            // Only a text field states its width: a text of 6 as field 1 gives "1,6", a number as
            // field 2 gives "2,0".
            writeEntry(out, "SIZE", numeric ? k + ",0" : k + "," + intText(f.length), emptyText);
            writeEntry(out, "COMMENT", k + ",0", quoted(numeric && f.decimals != 0 ? "FIXED2" : "FIXED0"));
        }
    }
    writeEntry(out, "DATA", "0,0", emptyText);
}

// The text as it is, without a string made for it.
void writeBytesOf(BufferedFile& out, std::string_view text) {
    out.writeBytes(text.data(), static_cast<int>(text.size()));
}

void writeTupleStart(ConversionRun& run) { writeBytesOf(run.out, "-1,0\r\nBOT\r\n"); }

// Each a copy of a known size.
// A blank number is an empty text, which readers take as an empty cell.
void writeValueStart(ConversionRun& run) {
    if (run.isNumeric() && !run.blankValue)
        writeBytesOf(run.out, "0,");
    else
        writeBytesOf(run.out, "1,0\r\n\"");
}

// The condition must stay the same as in writeValueStart; otherwise a text would lose its closing
// quote or a number its "V" line.
void writeValueEnd(ConversionRun& run) {
    if (run.isNumeric() && !run.blankValue)
        writeBytesOf(run.out, "\r\nV\r\n");
    else
        writeBytesOf(run.out, "\"\r\n");
}

void writeDifTrailer(ConversionRun& run) {
    run.out.writeLine("-1,0");
    run.out.writeLine("EOD");
}

// Matters when a run ends early: the header then still holds the input's record count, which is
// replaced by the number converted.
void recountTuples(ConversionRun& run) { rewriteCount(run, run.recordsConverted); }

}  // namespace

const FormatWriter difWriter{
    .blanks = BlankHandling::Strip,
    .writeHeader = writeDifHeader,
    .beginRecord = writeTupleStart,
    .writeFieldPrefix = writeValueStart,
    .writeFieldSuffix = writeValueEnd,
    .writeTrailer = writeDifTrailer,
    .charset = OutputCharset::Latin1,
    .fixedFrames = true,
    .blankFrames = true,
    .recountRecords = recountTuples,
};
