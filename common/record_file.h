#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "common/text_utils.h"

struct Runtime;
class BufferedFile;

constexpr const char* recordFileTag = "QVR";
constexpr const char* recordFileSecondTag = "Q&V";

// Kind 1 holds one code page 437 byte for each character; kind 2 (written
// only for a report that holds characters code page 437 lacks) holds every
// character as UTF-8, each field in a byte width that fits its longest
// text, blanks after a shorter one. The kind is the header's fourth byte.
enum class RecordFileKind : std::uint8_t { cp437 = 1, unicode = 2 };

struct RecordFileHeader {
    std::int16_t recordLength = 0;
    std::int16_t recordCount = 0;
    std::int16_t fieldCount = 0;
};

struct FieldDescriptor {
    ShortString name;  // at most 10 characters
    char type = 'C';   // 'C' or 'N' ('A' kept by the transfer rules)
    std::int16_t length = 0;
    std::int16_t width = 0;  // conversion: output width
    std::uint8_t decimals = 0;
    std::uint8_t integerWidth = 0;
    std::int16_t start = 0;  // transfer rules only
    // How the stored text is read (bytes 18-20, zero for text as printed
    // and plain numbers): 'N' a number in formDetail as decimal separator
    // and formGroup between thousands; 'D' a date in a type "C" field,
    // formDetail 'D' day first or 'M' month first.
    char form = 0;
    char formDetail = 0;
    char formGroup = 0;
    // Kind 2: the columns the field took in the report (bytes 21-22), where
    // length counts its bytes. Kind 1: length.
    std::int16_t columns = 0;
};
using FieldList = std::vector<FieldDescriptor>;

// What an open record file holds besides its data.
struct RecordFileInfo {
    RecordFileHeader header;
    RecordFileKind kind = RecordFileKind::cp437;
    std::int32_t workingRecordLength = 0;  // conversion: grown by the numeric widths
    FieldList fields;
};

// Conversion rules, through rt.bufferedInput; shows its own messages (a
// record file of a kind beyond 2 is told apart from a wrong format). A
// numeric field whose output width would not fit 16 bits is rejected like
// any other field with wrong characteristics.
bool openRecordFile(Runtime& rt, const ShortString& name, RecordFileInfo& info);

// Transfer rules, on a file positioned at byte 0; no messages.
bool checkRecordFileLayout(BufferedFile& file, RecordFileInfo& info);
std::int32_t recordOffset(const RecordFileInfo& info, int n);

// Writer: fields carry name, type, length, decimals and integerWidth.
void beginRecordFile(BufferedFile& out, int fieldCount);
// Writes the header and the descriptors over the reserved start; the file
// stays open for the caller to close and put in place.
void finishRecordFile(BufferedFile& out, const FieldList& fields, int recordCount,
                      RecordFileKind kind = RecordFileKind::cp437);
