/*
 * Reads and writes the heading of record files: a 32-byte header, then one 32-byte descriptor for
 * each field, then the records. There are two readers over the same decoding helpers.
 * openRecordFile serves conversion: it tells the user what is wrong, widens number fields for
 * output and leaves the file open at the first record. checkRecordFileLayout is silent and
 * stricter about types and field starts. Writers call beginRecordFile, write their records and
 * then call finishRecordFile, which goes back to fill in the heading.
 */
#include "common/record_file.h"

#include <algorithm>
#include <cstring>
#include <limits>

#include "common/buffered_file.h"
#include "common/file_names.h"
#include "common/prompts.h"
#include "common/report_values.h"
#include "common/runtime.h"

namespace {

constexpr int areaSize = 32;  // the header and each descriptor
constexpr int nameArea = 11;
constexpr int nameLength = 10;

using Area = std::uint8_t[areaSize];

// Low byte first, and signed: 0x50 0x00 is 80, while 0xFF 0xFF is -1, which lets the callers
// reject it as negative.
std::int16_t wordAt(const Area& a, int offset) { return static_cast<std::int16_t>(a[offset] | (a[offset + 1] << 8)); }

// Reads one 32-byte area; false when the file ended inside it.
bool readArea(BufferedFile& in, Area& a) {
    in.readBytes(a, areaSize);
    return !in.atEnd;
}

bool headerTagsValid(const Area& a) {
    return std::memcmp(a, recordFileTag, 3) == 0 && std::memcmp(a + 16, recordFileSecondTag, 3) == 0;
}

// The kind byte of a header whose tags are valid: 0 for one unknown.
RecordFileKind kindOf(const Area& a) {
    if (a[3] == 1) return RecordFileKind::cp437;
    if (a[3] == 2) return RecordFileKind::unicode;
    return RecordFileKind{0};
}

RecordFileHeader headerOf(const Area& a) { return RecordFileHeader{wordAt(a, 10), wordAt(a, 12), wordAt(a, 14)}; }

bool countsValid(const RecordFileHeader& h) { return h.recordLength >= 0 && h.recordCount >= 0 && h.fieldCount >= 0; }

// Name, type as stored, length, decimals, integer width and start.
FieldDescriptor descriptorOf(const Area& a, RecordFileKind kind) {
    FieldDescriptor d;
    const auto* nameBytes = reinterpret_cast<const char*>(a);
    // The search stops after 11 bytes, so a name without a zero byte cannot run on into the type;
    // it is then cut to 10.
    d.name.assign(nameBytes, std::find(nameBytes, nameBytes + nameArea, '\0'));
    d.name = cutTo(d.name, nameLength);
    d.type = static_cast<char>(a[11]);
    d.length = wordAt(a, 12);
    d.decimals = a[14];
    d.integerWidth = a[15];
    d.start = wordAt(a, 16);
    d.form = static_cast<char>(a[18]);
    d.formDetail = static_cast<char>(a[19]);
    d.formGroup = static_cast<char>(a[20]);
    // Only the unicode kind stores its columns; in the other, a field has as many columns as
    // bytes.
    d.columns = kind == RecordFileKind::unicode ? wordAt(a, 21) : d.length;
    const bool number = d.form == 'N' && d.type == 'N' &&
                        conventionIndex(NumberConvention{d.formDetail, d.formGroup}) >= 0;
    const bool date = d.form == 'D' && d.type != 'N' && (d.formDetail == 'D' || d.formDetail == 'M');
    // The three form bytes are kept together or cleared together, so later code never meets a form
    // that does not suit the field's type.
    if (!number && !date) d.form = d.formDetail = d.formGroup = 0;
    return d;
}

bool sizesFit(const FieldDescriptor& d, std::int32_t recordLength) {
    return d.length >= 0 && d.length <= recordLength && d.length >= d.decimals && d.length >= d.integerWidth &&
           d.columns >= 0 && d.columns <= d.length;
}

// The output width has room for all digits and the decimal point: length 8 with 6 integer digits
// and 2 decimals needs 6 + 2 + 1 = 9. With no integer digits one more column is added, so length 4
// with 2 decimals gives 5.
int fullOutputWidth(const FieldDescriptor& d) {
    int needed = d.decimals > 0 ? d.integerWidth + d.decimals + 1 : d.integerWidth;
    int width = std::max<int>(d.length, needed);
    if (d.integerWidth == 0) ++width;
    return width;
}

// Appends the next descriptor under the conversion rules; false when the
// file is to be rejected.
bool readConversionDescriptor(Runtime& rt, BufferedFile& in, RecordFileInfo& info) {
    Area a;
    // A descriptor cut short by the end of the file is only a wrong format.
    if (!readArea(in, a)) return false;
    FieldDescriptor d = descriptorOf(a, info.kind);
    // The stored start is dropped, so a wrong one does not reject the file here.
    d.start = 0;
    if (d.type == 'A') d.type = 'C';
    int width = d.length;
    if (d.type == 'N') {
        width = fullOutputWidth(d);
        // The working length grows with each widened number, while the header keeps the length in
        // the file.
        info.workingRecordLength += width - d.length;
    }
    d.width = static_cast<std::int16_t>(std::min<int>(width, std::numeric_limits<std::int16_t>::max()));
    // A width beyond 16 bits would wrap in every writer that uses it.
    bool fits = sizesFit(d, info.workingRecordLength) && width <= std::numeric_limits<std::int16_t>::max();
    if (!fits) pressAnyKey(rt, "Error in characteristics of field " + d.name, ",");
    // An unknown type alone does not reject the file: the user is told and the field is treated as
    // text.
    if (d.type != 'C' && d.type != 'N') {
        pressAnyKey(rt, "Possible type error in field " + d.name, ",");
        d.type = 'C';
    }
    info.fields.push_back(d);
    return fits;
}

bool holdsItsRecords(BufferedFile& in, const RecordFileInfo& info) {
    std::int64_t recordBytes = 0;
    for (const FieldDescriptor& d : info.fields) recordBytes += std::max<int>(d.length, 0);
    // With fields of 10 and 5 bytes and 100 records, the data starts at 32 * 3 = 96 and the file
    // must have at least 96 + 1500 = 1596 bytes. The sums are 64 bits wide because the counts come
    // from the file.
    const std::int64_t dataStart = static_cast<std::int64_t>(areaSize) * (info.header.fieldCount + 1);
    return in.file->size() >= dataStart + recordBytes * info.header.recordCount;
}

}  // namespace

// On success rt.bufferedInput stays open and the caller has to close it. On failure after opening
// it is closed again, and info is left empty.
bool openRecordFile(Runtime& rt, const ShortString& name, RecordFileInfo& info) {
    info = RecordFileInfo{};
    BufferedFile& in = rt.bufferedInput;
    if (!in.openInput(name, true)) {
        pressAnyKey(rt, "File " + fileBaseName(name) + " not found", ",");
        return false;
    }
    Area a;
    bool ok = readArea(in, a) && headerTagsValid(a);
    // Tested before the counts are read, so a file of an unknown kind gets its own message and not
    // the one about a wrong format.
    if (ok && kindOf(a) == RecordFileKind{0}) {
        pressAnyKey(rt, fileBaseName(name) + " is a record file of a later kind (" + intText(a[3]) + ")", ",");
        in.closeInput();
        return false;
    }
    if (ok) {
        info.kind = kindOf(a);
        info.header = headerOf(a);
        if (!countsValid(info.header)) {
            pressAnyKey(rt, "Invalid heading of file " + fileBaseName(name), ",");
            ok = false;
        }
    }
    if (ok) {
        info.workingRecordLength = info.header.recordLength;
        // The count is only a claim of the header, so the memory reserved in advance is limited;
        // the list still grows past 1024 when the descriptors are there.
        info.fields.reserve(std::min<int>(info.header.fieldCount, 1024));
        for (int i = 0; ok && i < info.header.fieldCount; ++i) ok = readConversionDescriptor(rt, in, info);
    }
    // Records the file does not hold would come out as zero bytes, or, with
    // a header that claims thousands of them, as an output of gigabytes.
    const bool cut = ok && !holdsItsRecords(in, info);
    // A file that is cut gets this message alone; the other failures end with the general one
    // below.
    if (cut) pressAnyKey(rt, fileBaseName(name) + " ends inside its records", ",");
    if (ok && !cut) return true;
    if (!cut) pressAnyKey(rt, fileBaseName(name) + " : wrong format", ",");
    info = RecordFileInfo{};
    in.closeInput();
    return false;
}

// Reads from the current position, which must be the start of the file, and leaves the file open.
// The result is collected in locals and copied at the end, so a rejected file leaves info empty.
bool checkRecordFileLayout(BufferedFile& file, RecordFileInfo& info) {
    info = RecordFileInfo{};
    Area a;
    if (!readArea(file, a) || !headerTagsValid(a) || kindOf(a) == RecordFileKind{0}) return false;
    const RecordFileKind kind = kindOf(a);
    RecordFileHeader header = headerOf(a);
    if (!countsValid(header)) return false;
    FieldList fields;
    fields.reserve(std::min<int>(header.fieldCount, 1024));
    for (int i = 0; i < header.fieldCount; ++i) {
        if (!readArea(file, a)) return false;
        FieldDescriptor d = descriptorOf(a, kind);
        upperCase(d.name);
        padRight(d.name, nameLength);  // also strips the blanks around it
        bool knownType = d.type == 'A' || d.type == 'C' || d.type == 'N';
        // The field lies wholly inside its record, so it never reads into
        // the next one.
        bool startFits = d.start >= 1 && d.start - 1 + d.length <= header.recordLength;
        if (!knownType || !startFits || !sizesFit(d, header.recordLength)) return false;
        d.width = d.length;
        fields.push_back(std::move(d));
    }
    info.header = header;
    info.kind = kind;
    info.workingRecordLength = header.recordLength;
    info.fields = std::move(fields);
    return true;
}

// Records count from 1. With 3 fields and records of 50 bytes, record 1 is at 32 * 4 = 128 and
// record 2 at 178.
std::int32_t recordOffset(const RecordFileInfo& info, int n) {
    std::int64_t offset = std::int64_t{areaSize} * (info.header.fieldCount + 1) +
                          std::int64_t{n - 1} * info.header.recordLength;
    return static_cast<std::int32_t>(offset);
}

// Holds the place of the heading with zeros, since the number of records may be known only after
// they are written. Three fields take 128 bytes.
void beginRecordFile(BufferedFile& out, int fieldCount) { out.writeRepeated(areaSize * (fieldCount + 1), 0); }

// fields must have as many entries as the count given to beginRecordFile; more would overwrite the
// first records, fewer would leave zero bytes before them. The record length is the sum of the
// field lengths, so the records must be written without gaps.
void finishRecordFile(BufferedFile& out, const FieldList& fields, int recordCount, RecordFileKind kind) {
    int recordLength = 0;
    for (const FieldDescriptor& f : fields) recordLength += f.length;

    out.seekOutput(0);
    out.writeText(recordFileTag);
    out.writeByte(static_cast<std::uint8_t>(kind));
    // Fills offsets 4 to 9, so that the three words land at 10, 12 and 14, where headerOf reads
    // them.
    out.writeRepeated(6, 0);
    out.writeWord(static_cast<std::uint16_t>(recordLength));
    out.writeWord(static_cast<std::uint16_t>(recordCount));
    out.writeWord(static_cast<std::uint16_t>(fields.size()));
    out.writeText(recordFileSecondTag);
    out.writeRepeated(13, 0);

    int start = 1;
    for (const FieldDescriptor& f : fields) {
        ShortString name = f.name;
        trim(name);
        name = cutTo(name, nameLength);
        out.writeText(name);
        // A name has at most 10 characters, so at least one zero byte always follows it.
        out.writeRepeated(nameArea - static_cast<int>(name.size()), 0);
        out.writeByte(static_cast<std::uint8_t>(f.type));
        out.writeWord(static_cast<std::uint16_t>(f.length));
        out.writeByte(f.decimals);
        out.writeByte(f.integerWidth);
        out.writeWord(static_cast<std::uint16_t>(start));
        out.writeByte(static_cast<std::uint8_t>(f.form));
        out.writeByte(static_cast<std::uint8_t>(f.formDetail));
        out.writeByte(static_cast<std::uint8_t>(f.formGroup));
        // Offset 21 is reached here; both branches add 11 bytes and complete the 32.
        if (kind == RecordFileKind::unicode) {
            out.writeWord(static_cast<std::uint16_t>(f.columns));
            out.writeRepeated(9, 0);
        } else {
            out.writeRepeated(11, 0);
        }
        // Fields follow each other directly: lengths 10 and 5 give starts 1 and 11.
        start += f.length;
    }
}
