#pragma once
#include <cstdint>
#include <string>
#include <vector>

// A 16-bit value as two bytes, low byte first.
std::string wordBytes(int v);

// A field of a record file written by a test.
struct FieldSpec {
    std::string name;
    char type = 'C';
    int length = 0;
    int decimals = 0;
    int integerWidth = 0;
};

// A record file: header, descriptors (starts counted from 1), then the
// record bytes as given.
std::string recordFileBytes(const std::vector<FieldSpec>& fields, int recordCount, const std::string& data);
// The same with each record as the concatenation of its field values, each
// of its field's length; recordCount -1 counts the records given.
std::string recordFileBytes(const std::vector<FieldSpec>& fields, const std::vector<std::vector<std::string>>& records,
                            int recordCount = -1);

// A record of a description file: the name after its length, the kind,
// decimals and integer width, first and last line and column; moreFollows
// puts a 1 at byte 28, as in the records before the last.
std::string descriptionRecordBytes(const std::string& name, char kind, int firstLine, int lastLine, int firstColumn,
                                   int lastColumn, int decimals = 0, int integerWidth = 0, bool moreFollows = false);

// FNV-1a of the bytes, 64 bits: a fingerprint of an output too large to keep.
std::uint64_t fnv1aHash(const std::string& bytes);
