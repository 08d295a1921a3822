#include "common/buffered_file.h"
#include "convert/format_writer.h"

namespace {

constexpr std::uint8_t lineEndDelimiter = 10;
constexpr std::uint8_t noDelimiter = 0;

void writeLineEnd(ConversionRun& run) { run.out.writeBytes("\r\n", 2); }

void writeDelimiter(ConversionRun& run) {
    const std::uint8_t delimiter = run.settings.fieldDelimiter;
    if (delimiter == lineEndDelimiter)
        writeLineEnd(run);
    else if (delimiter >= 0x80)
        writeEncodedText(run, ShortString(1, static_cast<char>(delimiter)));  // in the text's set
    else if (delimiter != noDelimiter)
        run.out.writeByte(delimiter);
}

// The delimiter must not occur inside a field; with a blank delimiter a
// blank is replaced by "_" so that the line can still be split.
std::uint8_t cleanAscii(const ConversionSettings& settings, std::uint8_t c) {
    if (c != settings.fieldDelimiter) return c;
    return settings.fieldDelimiter == ' ' ? '_' : ' ';
}

void quoteCharacterField(ConversionRun& run) {
    if (!run.isNumeric()) run.out.writeByte('"');
}

void writeComma(ConversionRun& run) { run.out.writeByte(','); }

// Before the records, when asked for: the mark that tells spreadsheet
// programs the file is UTF-8, and a row of the field names.
void writeCsvHeader(ConversionRun& run) {
    if (run.settings.byteOrderMark && outputCharsetOf(run) == OutputCharset::Utf8)
        run.out.writeBytes("\xEF\xBB\xBF", 3);
    if (!run.settings.csvFieldNames) return;
    const FieldList& fields = run.recordFile.fields;
    for (std::size_t i = 0; i < fields.size(); ++i) {
        if (i > 0) writeComma(run);
        ShortString quoted = "\"";
        for (char c : fields[i].name) quoted += c == '"' ? "\"\"" : ShortString(1, c);
        writeEncodedText(run, quoted + "\"");
    }
    if (!fields.empty()) writeLineEnd(run);
}

}  // namespace

const FormatWriter asciiWriter{
    .blanks = BlankHandling::AsSettings,
    .writeFieldSeparator = writeDelimiter,
    .endRecord = writeLineEnd,
    .cleanCharacter = cleanAscii,
    .charset = OutputCharset::Utf8,
    .fixedFrames = true,
};

const FormatWriter csvWriter{
    .blanks = BlankHandling::AsSettings,
    .writeHeader = writeCsvHeader,
    .writeFieldPrefix = quoteCharacterField,
    .writeFieldSuffix = quoteCharacterField,
    .writeFieldSeparator = writeComma,
    .endRecord = writeLineEnd,
    // Inside the quotes a comma is text; a quote is written twice, so
    // that every reader finds the text as it is stored.
    .doubledCharacter = '"',
    .doubledTextLimit = 2 * 255,
    .charset = OutputCharset::Utf8,
    .fixedFrames = true,
};
