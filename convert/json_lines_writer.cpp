#include "common/buffered_file.h"
#include "convert/format_writer.h"

namespace {

void openObject(ConversionRun& run) { run.out.writeByte('{'); }

// The field's name as the key; a character field's value is a string.
void writeKey(ConversionRun& run) {
    const ShortString& name = run.field().name;
    run.out.writeByte('"');
    writeJsonEscaped(run, reinterpret_cast<const std::uint8_t*>(name.data()), name.size());
    run.out.writeBytes(run.isNumeric() ? "\":" : "\":\"", run.isNumeric() ? 2 : 3);
}

void closeString(ConversionRun& run) {
    if (!run.isNumeric()) run.out.writeByte('"');
}

void writeComma(ConversionRun& run) { run.out.writeByte(','); }

void closeObject(ConversionRun& run) { run.out.writeBytes("}\n", 2); }

}  // namespace

// One JSON object a line, as JSON Lines has it: UTF-8, a line feed after
// each record.
const FormatWriter jsonLinesWriter{
    .blanks = BlankHandling::Strip,
    .beginRecord = openObject,
    .writeFieldPrefix = writeKey,
    .writeFieldSuffix = closeString,
    .writeFieldSeparator = writeComma,
    .endRecord = closeObject,
    .charset = OutputCharset::Utf8,
    .fixedFrames = true,
    .jsonText = true,
};
