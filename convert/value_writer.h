#pragma once
#include <span>
#include <string>
#include <string_view>

#include "common/text_utils.h"

// One field of a record as the formats written through a library take it.
struct FieldValue {
    // Character text without its leading and trailing blanks, in UTF-8; for
    // a numeric field the number as canonicalNumber writes it, or the
    // cleaned stored text when that is no number.
    std::string text;
    bool isNumber = false;
    bool isBlank = false;  // a blank numeric value: an empty cell, NULL in a table
    // A date field's value read as a date: text is its ISO 8601 form.
    bool isDate = false;
    int year = 0, month = 0, day = 0;
    double number = 0;
};

// A format written through a library. A failure on the way ends the program
// with "Error writing file: " and the file's name, as a failed block write
// does; whatever existed under the output's name is then left as it was.
class ValueWriter {
public:
    virtual ~ValueWriter() = default;
    virtual void writeRecord(std::span<const FieldValue> record) = 0;
    // keep: the output takes its place (a table replaced, a file renamed);
    // otherwise everything written is thrown away.
    virtual void finish(bool keep) = 0;
};

struct Runtime;
struct ConversionSettings;

// What a write failure of a library format shows before the program ends.
[[noreturn]] void valueWritingFailed(Runtime& rt, const ShortString& outputName);
// The record file's name without folder and extension: the sheet's or the
// table's name.
ShortString recordFileStem(const ConversionSettings& settings);
