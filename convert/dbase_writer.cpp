#include <algorithm>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "common/buffered_file.h"
#include "common/file_names.h"
#include "common/prompts.h"
#include "common/runtime.h"
#include "common/standard_streams.h"
#include "convert/format_writer.h"

namespace {

constexpr int nameArea = 11;
constexpr int dbase2Fields = 32;
constexpr int dbase3Fields = 128;
constexpr int largestFieldSize = 255;  // the descriptors hold a size in one byte
// A character field of UTF-8 text may need more bytes than it had
// characters: dBASE III then keeps the size's high byte in the decimals
// byte, as dbfread and GDAL read it.
constexpr int largestWideFieldSize = 32767;
constexpr int dbase2DescriptorSpace = 512;
constexpr std::uint8_t endOfDescriptors = 13;
constexpr std::uint8_t endOfFile = 26;
constexpr std::int32_t dbase2CountOffset = 1;
constexpr std::int32_t dbase3CountOffset = 4;
// The language driver of a dBASE III header: its text is in code page 437,
// or, for a kind 2 record file, in the set that the code page file beside
// it names (UTF-8), which no language driver stands for.
constexpr std::uint8_t codePage437Driver = 0x01;
constexpr std::uint8_t noDriver = 0x00;

// A date goes out as a dBASE III date field or, in dBASE II, which has
// none, as ISO 8601 text.
int outputSize(const ConversionRun& run, const FieldDescriptor& f) {
    if (f.form == 'D') return dateOutputSize(run, f);
    if (f.type == 'N') return f.width;
    return run.textSize(static_cast<std::size_t>(&f - run.recordFile.fields.data()));
}

// A kind 2 field's stored length holds the blanks that fill its columns
// after the longest text, in bytes: a field of 200 columns of Cyrillic
// names may store 300. In dBASE III each character field takes only its
// columns or its longest text without those blanks, whichever is more, so
// that it stays within the 255 bytes that every reader takes where the
// text allows. The records are read through once more for it.
void fitUnicodeTextSizes(ConversionRun& run) {
    const RecordFileInfo& info = run.recordFile;
    const std::unique_ptr<DosFile> file = openForReading(run.rt, run.settings.inputFileName);
    const std::int64_t dataStart = 32 * (std::int64_t{info.header.fieldCount} + 1);
    if (!file || !file->seek(dataStart)) return;
    std::vector<int> sizes;
    for (const FieldDescriptor& f : info.fields) sizes.push_back(std::max<int>(f.columns, 1));
    // Many records a read, as the conversion reads them.
    const auto recordLength = static_cast<std::size_t>(std::max<int>(info.header.recordLength, 0));
    const std::size_t perRead = std::max<std::size_t>(1,
                                                      BufferedFile::blockSize / std::max<std::size_t>(recordLength, 1));
    std::string records;
    for (int r = 0; r < info.header.recordCount; r += static_cast<int>(perRead)) {
        const std::size_t count = std::min(perRead, static_cast<std::size_t>(info.header.recordCount - r));
        records.resize(count * recordLength);
        if (file->read(records.data(), static_cast<long>(records.size())) != static_cast<long>(records.size())) return;
        for (std::size_t i = 0; i < count; ++i) {
            const std::string_view record(records.data() + i * recordLength, recordLength);
            std::size_t at = 0;
            for (std::size_t k = 0; k < info.fields.size(); ++k) {
                const auto length = static_cast<std::size_t>(std::max<int>(info.fields[k].length, 0));
                const std::size_t last = length > 0 ? record.find_last_not_of(' ', at + length - 1) : record.npos;
                if (last != record.npos && last >= at) sizes[k] = std::max(sizes[k], static_cast<int>(last - at + 1));
                at += length;
            }
        }
    }
    for (std::size_t k = 0; k < sizes.size(); ++k) sizes[k] = std::min<int>(sizes[k], info.fields[k].length);
    run.textSizes = std::move(sizes);
}

char typeLetter(const ConversionRun& run, const FieldDescriptor& f) {
    return f.form == 'D' && run.settings.outputFormat == OutputFormat::DBASE3 ? 'D' : f.type;
}

// The record as dBASE sees it: the deletion flag and every field's output.
int recordSize(const ConversionRun& run) {
    int size = 1;
    for (const FieldDescriptor& f : run.recordFile.fields) size += outputSize(run, f);
    return size;
}

bool takesWideSize(const ConversionRun& run, const FieldDescriptor& f) {
    return run.settings.outputFormat == OutputFormat::DBASE3 && run.recordFile.kind == RecordFileKind::unicode &&
           typeLetter(run, f) == 'C';
}

std::uint8_t decimalsOf(const ConversionRun& run, const FieldDescriptor& f) {
    if (takesWideSize(run, f)) return static_cast<std::uint8_t>(outputSize(run, f) >> 8);
    return f.type == 'N' ? f.decimals : 0;
}

// dBASE II spells "_" as ":", dBASE III the other way round.
void writeName(BufferedFile& out, const FieldDescriptor& f, char from, char to) {
    // Cutting to ten characters leaves at least one zero byte to end the name in its 11-byte area.
    // The cut comes before the trim, so leading blanks use up some of the ten.
    ShortString name = cutTo(f.name, nameArea - 1);
    trim(name);
    for (char& c : name)
        if (c == from) c = to;
    out.writeText(name);
    out.writeRepeated(nameArea - static_cast<int>(name.size()), 0);
}

bool holdsFields(ConversionRun& run, int maxFields, const char* formatName) {
    const FieldList& fields = run.recordFile.fields;
    if (static_cast<int>(fields.size()) > maxFields) {
        pressAnyKey(run.rt, ShortString(formatName) + " holds at most " + intText(maxFields) + " fields", ",");
        return false;
    }
    for (std::size_t k = 0; k < fields.size(); ++k) {
        const int largest = takesWideSize(run, fields[k]) ? largestWideFieldSize : largestFieldSize;
        if (outputSize(run, fields[k]) <= largest) continue;
        ShortString name = fields[k].name;
        trim(name);
        pressAnyKey(run.rt,
                    "Field " + intText(static_cast<long>(k + 1)) + " " + name + " is wider than " + formatName + "'s " +
                        intText(largest) + (largest == largestFieldSize ? " characters" : " bytes"),
                    ",");
        return false;
    }
    return true;
}

bool dbase2Holds(ConversionRun& run) { return holdsFields(run, dbase2Fields, "dBASE II"); }
bool dbase3Holds(ConversionRun& run) {
    if (run.recordFile.kind == RecordFileKind::unicode) fitUnicodeTextSizes(run);
    return holdsFields(run, dbase3Fields, "dBASE III");
}

void writeDbase2Header(ConversionRun& run) {
    BufferedFile& out = run.out;
    const DateTime today = run.rt.platform.clock.now();
    const FieldList& fields = run.recordFile.fields;
    out.writeByte(2);
    out.writeWord(static_cast<std::uint16_t>(run.recordFile.header.recordCount));
    out.writeByte(static_cast<std::uint8_t>(today.month));
    out.writeByte(static_cast<std::uint8_t>(today.day));
    out.writeByte(static_cast<std::uint8_t>(today.year - 1900));
    out.writeWord(static_cast<std::uint16_t>(recordSize(run)));
    for (const FieldDescriptor& f : fields) {
        writeName(out, f, '_', ':');
        out.writeByte(static_cast<std::uint8_t>(typeLetter(run, f)));
        out.writeByte(static_cast<std::uint8_t>(outputSize(run, f)));
        out.writeWord(0);
        out.writeByte(decimalsOf(run, f));
    }
    out.writeByte(endOfDescriptors);
    out.writeRepeated(dbase2DescriptorSpace - 16 * static_cast<int>(fields.size()), 0);
}

void writeDbase3Header(ConversionRun& run) {
    BufferedFile& out = run.out;
    const DateTime today = run.rt.platform.clock.now();
    const FieldList& fields = run.recordFile.fields;
    out.writeByte(3);
    out.writeByte(static_cast<std::uint8_t>(today.year - 1900));
    out.writeByte(static_cast<std::uint8_t>(today.month));
    out.writeByte(static_cast<std::uint8_t>(today.day));
    out.writeWord(static_cast<std::uint16_t>(run.recordFile.header.recordCount));
    out.writeWord(0);
    out.writeWord(static_cast<std::uint16_t>(32 * (fields.size() + 1) + 1));
    out.writeWord(static_cast<std::uint16_t>(recordSize(run)));
    out.writeRepeated(17, 0);
    out.writeByte(outputCharsetOf(run) == OutputCharset::Utf8 ? noDriver : codePage437Driver);  // offset 29
    out.writeRepeated(2, 0);
    for (const FieldDescriptor& f : fields) {
        writeName(out, f, ':', '_');
        out.writeByte(static_cast<std::uint8_t>(typeLetter(run, f)));
        out.writeRepeated(4, 0);
        out.writeByte(static_cast<std::uint8_t>(outputSize(run, f)));
        out.writeByte(decimalsOf(run, f));
        out.writeRepeated(14, 0);
    }
    out.writeByte(endOfDescriptors);
}

void writeUndeletedFlag(ConversionRun& run) { run.out.writeByte(' '); }

void writeEndOfFile(ConversionRun& run) { run.out.writeByte(endOfFile); }

// Ctrl-Z marks the end of the file, so one inside a text becomes a blank. One character replaces
// one, which keeps the fields at their fixed width.
std::uint8_t cleanDbase(const ConversionSettings&, std::uint8_t c) { return c == endOfFile ? ' ' : c; }

// The code page file that GDAL and the shapefile tools read beside a
// dBASE file: the set its text is in. Code page 437 text needs none (the
// header names it), but one left from a UTF-8 run would win over the
// header, so it is made to say 437.
void writeCodePageFile(ConversionRun& run) {
    const bool utf8 = outputCharsetOf(run) == OutputCharset::Utf8;
    const ShortString name = replaceExtension(run.settings.outputFileName, "CPG");
    if (!utf8 && (name == run.settings.outputFileName || !run.rt.platform.files.isFile(name))) return;
    BufferedFile file{run.rt};
    if (name == run.settings.outputFileName || !file.openOutput(name, true)) {
        pressAnyKey(run.rt, "Cannot create file " + fileBaseName(name), ",");
        return;
    }
    file.writeText(utf8 ? "UTF-8" : "437");
    file.closeOutput();
}

void recountDbase2(ConversionRun& run) {
    // Moves back into the header already written and replaces the two count bytes; the offset must
    // match the order of writes in writeDbase2Header.
    run.out.seekOutput(dbase2CountOffset);
    run.out.writeWord(static_cast<std::uint16_t>(run.recordsConverted));
}

// The count comes after the version byte and the three date bytes here, so it lies at offset 4
// instead of 1.
void recountDbase3(ConversionRun& run) {
    run.out.seekOutput(dbase3CountOffset);
    run.out.writeWord(static_cast<std::uint16_t>(run.recordsConverted));
}

}  // namespace

const FormatWriter dbase2Writer{
    .blanks = BlankHandling::Keep,
    .writeHeader = writeDbase2Header,
    .beginRecord = writeUndeletedFlag,
    .writeTrailer = writeEndOfFile,
    .cleanCharacter = cleanDbase,
    .canHold = dbase2Holds,
    .recountRecords = recountDbase2,
};

const FormatWriter dbase3Writer{
    .blanks = BlankHandling::Keep,
    .writeHeader = writeDbase3Header,
    .beginRecord = writeUndeletedFlag,
    .cleanCharacter = cleanDbase,
    .canHold = dbase3Holds,
    .unicodeAsUtf8 = true,
    .recountRecords = recountDbase3,
    .writeCompanion = writeCodePageFile,
};
