#pragma once
#include <array>
#include <cstdint>
#include <vector>

#include "common/text_utils.h"
#include "prepare/field_form.h"

struct Runtime;

// How the report is cut into records; stored as a letter in the header.
enum class PreparationMode : char {
    automatic = 'A',      // the whole report
    selectRecords = 'M',  // records picked by hand (saved as 'A')
    selectAndSave = 'S',  // records picked by hand, kept in the selection file
    removeLines = 'N',    // line blocks removed by hand (saved as 'A')
    removeAndSave = 'T',  // line blocks removed by hand, kept in the selection file
};
bool isModeLetter(char letter);
inline char modeLetter(PreparationMode m) { return static_cast<char>(m); }
// Modes in which the selection list names records (else it names removed lines).
inline bool selectsRecords(PreparationMode m) {
    return m == PreparationMode::selectRecords || m == PreparationMode::selectAndSave;
}
inline bool removesLines(PreparationMode m) {
    return m == PreparationMode::removeLines || m == PreparationMode::removeAndSave;
}
// The letter a saved header carries for a run in mode m.
PreparationMode savedModeOf(PreparationMode m);

constexpr const char* descriptionTag = "Q&Vescrip.";
constexpr int descriptionRecordSize = 32;
constexpr int fieldNameMax = 10;

// One 32-byte record of a description file: the header (record rectangle in
// absolute report coordinates, mode letter) or a field (rectangle relative to
// the record's top-left corner, type letter and widths of the last run).
struct DescriptionRecord {
    ShortString name;  // at most 10 characters
    char kind = 'N';   // header: mode letter; field: 'N' or 'C'
    std::uint8_t decimals = 0;
    std::uint8_t integerWidth = 0;
    std::int16_t firstLine = 0;
    std::int16_t lastLine = 0;
    std::int16_t firstColumn = 0;
    std::int16_t lastColumn = 0;
    // Field: the type the user set, kept in the file (bytes 22 and 23,
    // zero in files written before types could be set): 0 found from the
    // values, 'C' text, 'N' number with its decimal separator ('.' or ','),
    // 'D' date with its order ('D' day first, 'M' month first).
    char setType = 0;
    char setDetail = 0;
    FieldForm form;  // what the last run found, not stored

    int height() const { return lastLine - firstLine + 1; }
    int width() const { return lastColumn - firstColumn + 1; }
    // Characters of a field: height x width.
    std::int32_t length() const { return static_cast<std::int32_t>(height()) * width(); }
};

using DescriptionBytes = std::array<std::uint8_t, descriptionRecordSize>;
// The record as stored, name bytes beyond its length, reserved bytes and
// link zero.
DescriptionBytes encodeDescriptionRecord(const DescriptionRecord& r);
// False when the bytes cannot be a record (name length above 10).
bool decodeDescriptionRecord(const DescriptionBytes& bytes, DescriptionRecord& r);
// A type the user can set, with its detail (see DescriptionRecord).
bool isSetType(char type, char detail);
// The tag is exactly "Q&Vescrip." and the letter one of A M N S T.
bool isValidHeader(const DescriptionRecord& r);

// The in-memory description, one per run.
struct RecordLayout {
    DescriptionRecord header;
    std::vector<DescriptionRecord> fields;  // in definition order
    std::int32_t fieldCount = 0;
    std::int32_t recordLength = 0;  // sum of the field lengths
    PreparationMode mode = PreparationMode::automatic;

    int recordHeight() const { return header.height(); }
    int recordWidth() const { return header.width(); }
    // Recounts fieldCount and recordLength from the field list.
    void recount();
    void release();
};

// The header of a new layout: the tag, the mode letter, no rectangle yet.
DescriptionRecord newDescriptionHeader(PreparationMode mode);

// Reads the whole file into layout: fields start again as 'N' with no
// widths. On a wrong tag or letter, a field outside the record, or a file
// that cannot be read, it shows the message and returns false; the caller
// then ends the program.
bool loadDescription(Runtime& rt, const ShortString& fileName, RecordLayout& layout);
// Creates or replaces the file with the header and every field. A write
// failure shows "Disk write error" and returns false; the caller then ends
// the program. The header's letter is set from layout.mode.
bool saveDescription(Runtime& rt, RecordLayout& layout, const ShortString& fileName);
// Opens the file (read-only when readOnly) and tells whether its first
// record is a valid header. Reports nothing.
bool probeDescription(Runtime& rt, const ShortString& fileName, bool readOnly);
