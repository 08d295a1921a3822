/*
 * Loads, saves and probes description files, which are a header followed by field records of 32
 * bytes each. Loading passes blocks through RecordReader, decodes each record and checks it
 * against the header before it joins the layout. Saving encodes the same records into a
 * replacement file that takes its name after the last write. The byte offsets in the encoder and
 * the decoder must stay in step, as files already written depend on them.
 */
#include "prepare/description_file.h"

#include <array>
#include <cstring>
#include <memory>

#include "common/file_replacement.h"
#include "common/prompts.h"
#include "common/runtime.h"

namespace {

constexpr const char* wrongFormatMessage = "Error : wrong description file format";
// The record file's header counts fields in 16 bits.
constexpr std::size_t mostFields = 32767;

// Stores the low byte first: 300 (0x012C) becomes 2C 01. Going through the unsigned type makes -1
// come out as FF FF.
void putWord(DescriptionBytes& b, int offset, std::int16_t v) {
    auto u = static_cast<std::uint16_t>(v);
    b[offset] = static_cast<std::uint8_t>(u & 0xFF);
    b[offset + 1] = static_cast<std::uint8_t>(u >> 8);
}

// The cast back to 16 bits restores the sign, so FF FF reads as -1 and can be refused by the range
// checks.
std::int16_t getWord(const DescriptionBytes& b, int offset) {
    return static_cast<std::int16_t>(b[offset] | (b[offset + 1] << 8));
}

// A field of a valid layout is a rectangle inside the record.
bool fieldFits(const DescriptionRecord& f, const DescriptionRecord& header) {
    // Field positions count from 0 within the record: a header over columns 10 to 49 has width 40,
    // so a field's last column may be 39 at most.
    return f.firstLine >= 0 && f.firstLine <= f.lastLine && f.lastLine <= header.height() - 1 && f.firstColumn >= 0 &&
           f.firstColumn <= f.lastColumn && f.lastColumn <= header.width() - 1;
}

// The header counts lines and columns of the report from 1, unlike the fields, so a rectangle
// still at zero is refused.
bool headerRectangleValid(const DescriptionRecord& h) {
    return h.firstLine >= 1 && h.firstLine <= h.lastLine && h.firstColumn >= 1 && h.firstColumn <= h.lastColumn;
}

// The records of a description file one after the other, read many at a
// time.
class RecordReader {
public:
    // Keeps a reference, so the file must stay open and outlive the reader.
    explicit RecordReader(DosFile& file) : file_(file) {}

    // The next whole record: 1, or 0 at the end, -1 on an error or a
    // partial record.
    int next(DescriptionBytes& bytes) {
        // When less than a whole record is left, the remainder moves to the front of the block and
        // the read fills the space behind it. A remainder of 20 bytes thus becomes the start of
        // the next record.
        if (have_ - at_ < descriptionRecordSize) {
            std::memmove(block_.data(), block_.data() + at_, static_cast<std::size_t>(have_ - at_));
            have_ -= at_;
            at_ = 0;
            const long got = file_.read(block_.data() + have_, static_cast<long>(block_.size()) - have_);
            if (got < 0) return -1;
            have_ += got;
            // Nothing left over means the file ended between records; 1 to 31 bytes mean it ended
            // within one.
            if (have_ == 0) return 0;
            if (have_ < descriptionRecordSize) return -1;
        }
        std::memcpy(bytes.data(), block_.data() + at_, descriptionRecordSize);
        at_ += descriptionRecordSize;
        return 1;
    }

private:
    DosFile& file_;
    std::array<std::uint8_t, 64 * descriptionRecordSize> block_;
    // Bytes from at_ up to have_ are read but not yet handed out; at_ never passes have_.
    long have_ = 0;
    long at_ = 0;
};

}  // namespace

bool isModeLetter(char letter) {
    switch (letter) {
    case 'A':
    case 'M':
    case 'N':
    case 'S':
    case 'T': return true;
    default: return false;
    }
}

PreparationMode savedModeOf(PreparationMode m) {
    if (m == PreparationMode::selectAndSave || m == PreparationMode::removeAndSave) return m;
    return PreparationMode::automatic;
}

// Byte 0 is the name's length, 1 to 10 the name, 11 to 13 the kind and widths, 14 to 21 the
// rectangle, 22 and 23 the set type. The rest stay zero from the initialiser.
DescriptionBytes encodeDescriptionRecord(const DescriptionRecord& r) {
    DescriptionBytes b{};
    // A longer name would run into the kind at byte 11.
    ShortString name = cutTo(r.name, fieldNameMax);
    b[0] = static_cast<std::uint8_t>(name.size());
    for (std::size_t i = 0; i < name.size(); ++i) b[1 + i] = static_cast<std::uint8_t>(name[i]);
    b[11] = static_cast<std::uint8_t>(r.kind);
    b[12] = r.decimals;
    b[13] = r.integerWidth;
    putWord(b, 14, r.firstLine);
    putWord(b, 16, r.lastLine);
    putWord(b, 18, r.firstColumn);
    putWord(b, 20, r.lastColumn);
    b[22] = static_cast<std::uint8_t>(r.setType);
    b[23] = static_cast<std::uint8_t>(r.setDetail);
    return b;
}

bool decodeDescriptionRecord(const DescriptionBytes& b, DescriptionRecord& r) {
    // Checked before r is touched; a greater length would take bytes after the name into it.
    if (b[0] > fieldNameMax) return false;
    r.name.assign(reinterpret_cast<const char*>(&b[1]), b[0]);
    r.kind = static_cast<char>(b[11]);
    r.decimals = b[12];
    r.integerWidth = b[13];
    r.firstLine = getWord(b, 14);
    r.lastLine = getWord(b, 16);
    r.firstColumn = getWord(b, 18);
    r.lastColumn = getWord(b, 20);
    r.setType = static_cast<char>(b[22]);
    r.setDetail = static_cast<char>(b[23]);
    // An unknown pair does not make the record invalid: both parts go back to 0, and the type is
    // found from the values.
    if (!isSetType(r.setType, r.setDetail)) r.setType = r.setDetail = 0;
    return true;
}

bool isSetType(char type, char detail) {
    switch (type) {
    case 'C': return detail == 0;
    case 'N': return detail == '.' || detail == ',';
    case 'D': return detail == 'D' || detail == 'M';
    default: return false;
    }
}

bool isValidHeader(const DescriptionRecord& r) { return r.name == descriptionTag && isModeLetter(r.kind); }

// The rectangle is left at zero, which loadDescription refuses, so it must be set before the
// layout is saved for later loading.
DescriptionRecord newDescriptionHeader(PreparationMode mode) {
    DescriptionRecord h;
    h.name = descriptionTag;
    h.kind = modeLetter(mode);
    return h;
}

// To be called after any change to the field list, since both totals are stored and not worked out
// on request.
void RecordLayout::recount() {
    fieldCount = static_cast<std::int32_t>(fields.size());
    recordLength = 0;
    for (const DescriptionRecord& f : fields) recordLength += f.length();
}

void RecordLayout::release() {
    header = DescriptionRecord{};
    fields.clear();
    fieldCount = 0;
    recordLength = 0;
}

bool loadDescription(Runtime& rt, const ShortString& fileName, RecordLayout& layout) {
    layout.release();
    std::unique_ptr<DosFile> file = rt.platform.files.open(fileName, OpenMode::Read);
    if (!file) {
        pressAnyKey(rt, "Disk read error", ",");
        return false;
    }
    DescriptionBytes bytes{};
    bool haveHeader = false;
    int got;
    RecordReader records(*file);
    // `got` carries the outcome past the loop: 0 means a proper end of file, and any other value
    // means failure.
    while ((got = records.next(bytes)) == 1) {
        DescriptionRecord r;
        bool decoded = decodeDescriptionRecord(bytes, r);
        if (!haveHeader) {
            // Leaving here keeps got at 1, which the test after the loop takes as a wrong format.
            if (!decoded || !isValidHeader(r) || !headerRectangleValid(r)) break;
            layout.header = r;
            layout.mode = static_cast<PreparationMode>(r.kind);
            haveHeader = true;
            continue;
        }
        if (!decoded || !fieldFits(r, layout.header) || layout.fields.size() >= mostFields) {
            got = -1;
            break;
        }
        // These are results of an earlier run and are found anew; the type set by the user is
        // kept.
        r.kind = 'N';
        r.decimals = 0;
        r.integerWidth = 0;
        layout.fields.push_back(r);
    }
    file->close();
    // An empty file ends properly with got at 0, so the missing header has to be tested as well.
    if (got != 0 || !haveHeader) {
        layout.release();
        pressAnyKey(rt, wrongFormatMessage, ",");
        return false;
    }
    layout.recount();
    return true;
}

bool saveDescription(Runtime& rt, RecordLayout& layout, const ShortString& fileName) {
    // Changes the header's letter but not layout.mode: a run in mode 'M' saves 'A' and still goes
    // on as 'M'.
    layout.header.kind = modeLetter(savedModeOf(layout.mode));
    ReplacementFile replacement(rt, fileName);
    DosFile* file = replacement.file();
    bool ok = file != nullptr;
    if (ok) {
        DescriptionBytes b = encodeDescriptionRecord(layout.header);
        ok = file->write(b.data(), descriptionRecordSize);
        // The first failed write ends the loop and also keeps putInPlace from being called.
        for (std::size_t i = 0; ok && i < layout.fields.size(); ++i) {
            b = encodeDescriptionRecord(layout.fields[i]);
            ok = file->write(b.data(), descriptionRecordSize);
        }
        ok = ok && replacement.putInPlace();
    }
    if (!ok) pressAnyKey(rt, "Disk write error", ",");
    return ok;
}

// Neither the rectangle nor the fields are checked, so loadDescription can still refuse a file
// accepted here. With readOnly false, a file that cannot be opened for writing gives false too.
bool probeDescription(Runtime& rt, const ShortString& fileName, bool readOnly) {
    std::unique_ptr<DosFile> file = rt.platform.files.open(fileName, readOnly ? OpenMode::Read : OpenMode::ReadWrite);
    if (!file) return false;
    DescriptionBytes bytes{};
    DescriptionRecord header;
    bool valid = RecordReader(*file).next(bytes) == 1 && decodeDescriptionRecord(bytes, header) &&
                 isValidHeader(header);
    file->close();
    return valid;
}
