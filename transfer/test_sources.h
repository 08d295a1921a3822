// Source files for the tests: record files, dBASE II and dBASE III files
// built byte by byte, and small worksheets to look cells up in.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace test_sources {

inline std::string word(int v) { return {static_cast<char>(v & 0xFF), static_cast<char>((v >> 8) & 0xFF)}; }
inline std::string zeros(int n) { return std::string(static_cast<std::size_t>(n), '\0'); }
inline std::string padded(std::string s, int n) {
    s.resize(static_cast<std::size_t>(n), '\0');
    return s;
}

struct Field {
    std::string name;
    char type = 'C';
    int length = 1;
    int decimals = 0;
};

// Each record is the fields' bytes one after another.
inline int recordLengthOf(const std::vector<Field>& fields) {
    int n = 0;
    for (const Field& f : fields) n += f.length;
    return n;
}

// A record file; recordCount defaults to the records given.
inline std::string recordFile(const std::vector<Field>& fields, const std::vector<std::string>& records,
                              int recordCount = -1) {
    const int length = recordLengthOf(fields);
    std::string s = "QVR" + std::string(1, '\1') + zeros(6) + word(length) +
                    word(recordCount < 0 ? static_cast<int>(records.size()) : recordCount) +
                    word(static_cast<int>(fields.size())) + "Q&V" + zeros(13);
    int start = 1;
    for (const Field& f : fields) {
        s += padded(f.name, 11) + f.type + word(f.length) + static_cast<char>(f.decimals) +
             static_cast<char>(f.type == 'N' ? f.length - f.decimals : 0) + word(start) + zeros(14);
        start += f.length;
    }
    for (const std::string& r : records) s += r;
    return s;
}

// Records get the undeleted flag in front; the file ends with Ctrl-Z.
inline std::string dbaseRecords(const std::vector<std::string>& records) {
    std::string s;
    for (const std::string& r : records) s += " " + r;
    return s + "\x1a";
}

// dBASE III: version 3 or 0x83; extraHeader bytes after the end byte of
// the descriptors, inside the header.
inline std::string dbase3(const std::vector<Field>& fields, const std::vector<std::string>& records, int version = 3,
                          int extraHeader = 0) {
    const int headerLength = 32 * (static_cast<int>(fields.size()) + 1) + 1 + extraHeader;
    std::string s = std::string(1, static_cast<char>(version)) + "\x59\x03\x07" +
                    word(static_cast<int>(records.size())) + word(0) + word(headerLength) +
                    word(recordLengthOf(fields) + 1) + zeros(20);
    for (const Field& f : fields)
        s += padded(f.name, 11) + f.type + zeros(4) + static_cast<char>(f.length) + static_cast<char>(f.decimals) +
             zeros(14);
    s += "\r" + zeros(extraHeader);
    return s + dbaseRecords(records);
}

// dBASE II: its header always 521 bytes.
inline std::string dbase2(const std::vector<Field>& fields, const std::vector<std::string>& records) {
    std::string s = std::string(1, '\2') + word(static_cast<int>(records.size())) + "\x03\x07\x59" +
                    word(recordLengthOf(fields) + 1);
    for (const Field& f : fields)
        s += padded(f.name, 11) + f.type + static_cast<char>(f.length) + word(0) + static_cast<char>(f.decimals);
    s += "\r";
    s += zeros(521 - static_cast<int>(s.size()));
    return s + dbaseRecords(records);
}

// Worksheet cells: a stream that begins with BOF and ends with EOF.
inline std::string cellHead(int opcode, int length, int column, int row) {
    return word(opcode) + word(length) + std::string(1, '\xff') + word(column) + word(row);
}
inline std::string labelCell(int column, int row, const std::string& text) {
    return cellHead(15, static_cast<int>(text.size()) + 7, column, row) + "'" + text + std::string(1, '\0');
}
inline std::string integerCell(int column, int row, int value) { return cellHead(13, 7, column, row) + word(value); }
inline std::string worksheet(const std::string& cells) {
    return word(0) + word(2) + word(0x0406) + cells + word(1) + word(0);
}

}  // namespace test_sources
