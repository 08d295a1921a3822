#pragma once
#include <cstdint>
#include <memory>
#include <vector>

#include "common/output_charset.h"
#include "common/record_file.h"
#include "convert/conversion.h"
#include "convert/value_writer.h"

struct Runtime;
class BufferedFile;

// What one conversion run knows while it runs. The steps of a format read it
// and write to out; nothing of it outlives the run.
struct ConversionRun {
    Runtime& rt;
    BufferedFile& out;
    const ConversionSettings& settings;
    const RecordFileInfo& recordFile;
    bool keepBlanks = false;  // as the format runs, whatever the settings say
    int fieldIndex = 0;       // the field being converted
    std::int16_t recordsConverted = 0;
    bool abandoned = false;
    int sylkRow = 0;
    int sylkColumn = 0;
    bool sylkRowStarted = false;  // the row's Y is written
    // The current field's value is blank (only known to writers with
    // blankFrames, and only for numeric fields).
    bool blankValue = false;
    int thisYear = 2000;  // for two-digit years of dates
    // Where a text header wrote its record count, so that a partly kept
    // file can be brought in line.
    std::int32_t countPosition = 0;
    int countWidth = 0;
    // Characters of a kind 2 file that the output's single-byte set lacked.
    std::int64_t replacedCharacters = 0;
    // Kind 2 into fixed sizes (dBASE III): the bytes each character field
    // takes in the output, which may be fewer than it has stored (its
    // trailing blanks); empty when each takes its stored length.
    std::vector<int> textSizes{};

    const FieldDescriptor& field() const { return recordFile.fields[static_cast<std::size_t>(fieldIndex)]; }
    bool isFirstField() const { return fieldIndex == 0; }
    bool isNumeric() const { return field().type == 'N'; }
    bool isDate() const { return field().form == 'D'; }
    int textSize(std::size_t k) const { return k < textSizes.size() ? textSizes[k] : recordFile.fields[k].length; }
};

// Some formats fix the blank handling, whatever the settings say.
enum class BlankHandling { AsSettings, Keep, Strip };

// One output format: its output steps, each writing nothing when null, and
// its character clean-up (null: every character kept).
struct FormatWriter {
    using Step = void (*)(ConversionRun&);

    BlankHandling blanks = BlankHandling::AsSettings;
    Step writeHeader = nullptr;
    Step beginRecord = nullptr;
    Step writeFieldPrefix = nullptr;
    Step writeFieldSuffix = nullptr;
    Step writeFieldSeparator = nullptr;
    Step endRecord = nullptr;
    Step writeTrailer = nullptr;
    std::uint8_t (*cleanCharacter)(const ConversionSettings&, std::uint8_t) = nullptr;
    // A character written twice wherever it occurs in stripped character
    // text (0: none), and how long the text may then be.
    std::uint8_t doubledCharacter = 0;
    std::size_t doubledTextLimit = 255;
    // False, after telling the user why, for a file the format cannot hold;
    // asked before the output is created.
    bool (*canHold)(ConversionRun&) = nullptr;
    // The set its character text is written in, unless the user asks for
    // the stored code page 437 bytes.
    OutputCharset charset = OutputCharset::Cp437;
    // The text of a kind 2 record file goes out in UTF-8 all the same.
    bool unicodeAsUtf8 = false;
    // True when beginRecord, the field steps and endRecord write the same
    // bytes for a field in every record: the run then takes them down once
    // and copies them. With variableStart the record's start (beginRecord
    // and the first field's prefix) is still written by its steps for each
    // record, and only they read what the steps change in the run.
    bool fixedFrames = false;
    bool variableStart = false;
    // True when a blank numeric value is framed otherwise than a number: the
    // steps then run for each field, knowing blankValue.
    bool blankFrames = false;
    // After an abandoned run, before the output is closed: makes the header's
    // record count say how many records were written.
    Step recountRecords = nullptr;
    // JSON: character text goes out as the content of a JSON string (with
    // escapes), numbers as JSON numbers, or as strings when the stored
    // text is none.
    bool jsonText = false;
    // Formats written through a library rather than byte by byte: the run
    // hands each record's values to what this opens (null after telling
    // the user why it could not), and no step runs.
    std::unique_ptr<ValueWriter> (*openValueWriter)(ConversionRun&) = nullptr;
    // After the output is put in place (not on standard output): a file
    // that readers look for beside it.
    Step writeCompanion = nullptr;
};

extern const FormatWriter asciiWriter;
extern const FormatWriter csvWriter;
extern const FormatWriter dbase2Writer;
extern const FormatWriter dbase3Writer;
extern const FormatWriter sylkWriter;
extern const FormatWriter difWriter;
extern const FormatWriter sifWriter;
extern const FormatWriter jsonLinesWriter;
extern const FormatWriter xlsxWriter;
// The library XLSX is written through, by its soname; tests name one that
// does not exist.
extern const char* xlsxLibrarySoname;
extern const FormatWriter sqliteWriter;

const FormatWriter& formatWriterOf(OutputFormat f);

// The room a date field takes where fields have fixed sizes: a dBASE III
// date field, or ISO 8601 in the field's length.
int dateOutputSize(const ConversionRun& run, const FieldDescriptor& f);

// The set the run's text goes out in, and a text of the header (a field
// name) written in it. A kind 2 file's text goes out in UTF-8 wherever the
// format takes UTF-8 (asking for code page 437 does not change that: the
// stored bytes are UTF-8), in the format's single-byte set elsewhere.
OutputCharset outputCharsetOf(const ConversionRun& run);
void writeEncodedText(ConversionRun& run, const ShortString& text);
// Code page 437 text (or UTF-8 already, utf8) written as the content of a
// JSON string: UTF-8, with '"', '\\' and the control characters escaped.
void writeJsonEscaped(ConversionRun& run, const std::uint8_t* text, std::size_t n, bool utf8 = false);

// The text formats write a count in decimal; these keep its place and width
// so that it can be written over with the same number of bytes.
void writeRecountableCount(ConversionRun& run, int count);
void rewriteCount(ConversionRun& run, int count);
