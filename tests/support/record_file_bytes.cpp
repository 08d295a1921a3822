/*
 * Builds input files for tests in memory, byte by byte, so that a test can also describe files a
 * program would not write. The overload taking separate values checks their widths, joins them and
 * passes them to the one that lays out the header and descriptors. Numbers wider than a byte go
 * through wordBytes.
 */
#include "tests/support/record_file_bytes.h"

#include <stdexcept>

std::string wordBytes(int v) { return {static_cast<char>(v & 0xFF), static_cast<char>((v >> 8) & 0xFF)}; }

std::string recordFileBytes(const std::vector<FieldSpec>& fields, int recordCount, const std::string& data) {
    int recordLength = 0;
    for (const FieldSpec& f : fields) recordLength += f.length;
    std::string s = "QVR";
    s += '\1';
    s.append(6, '\0');
    s += wordBytes(recordLength);
    s += wordBytes(recordCount);
    s += wordBytes(static_cast<int>(fields.size()));
    s += "Q&V";
    s.append(13, '\0');
    // Header and descriptors are 32 bytes each. Fields of 6 and 8 bytes start at 1 and 7, and
    // their data begins at byte 96.
    int start = 1;
    for (const FieldSpec& f : fields) {
        std::string name = f.name.substr(0, 11);
        s += name;
        s.append(11 - name.size(), '\0');
        s += f.type;
        s += wordBytes(f.length);
        s += static_cast<char>(f.decimals);
        s += static_cast<char>(f.integerWidth);
        s += wordBytes(start);
        s.append(14, '\0');
        start += f.length;
    }
    return s + data;
}

std::string recordFileBytes(const std::vector<FieldSpec>& fields, const std::vector<std::vector<std::string>>& records,
                            int recordCount) {
    std::string data;
    for (const auto& record : records) {
        if (record.size() != fields.size()) throw std::logic_error("a record needs one value per field");
        for (std::size_t i = 0; i < fields.size(); ++i) {
            // A value of another width would shift all that follow it, so padding is left to the
            // caller.
            if (static_cast<int>(record[i].size()) != fields[i].length)
                throw std::logic_error("value of field " + fields[i].name + " has the wrong length");
            data += record[i];
        }
    }
    // An explicit count may differ from the records given.
    return recordFileBytes(fields, recordCount < 0 ? static_cast<int>(records.size()) : recordCount, data);
}

std::string descriptionRecordBytes(const std::string& name, char kind, int firstLine, int lastLine, int firstColumn,
                                   int lastColumn, int decimals, int integerWidth, bool moreFollows) {
    std::string b(1, static_cast<char>(name.size()));
    b += name;
    // Length byte and name share 11 bytes, so a name may have 10 characters at most; the record
    // comes to 32.
    b.resize(11, '\0');
    b += kind;
    b += static_cast<char>(decimals);
    b += static_cast<char>(integerWidth);
    b += wordBytes(firstLine) + wordBytes(lastLine) + wordBytes(firstColumn) + wordBytes(lastColumn);
    b.resize(28, '\0');
    b += moreFollows ? std::string("\x01\0\0\0", 4) : std::string(4, '\0');
    return b;
}

std::uint64_t fnv1aHash(const std::string& bytes) {
    std::uint64_t h = 14695981039346656037ull;
    // Unsigned, so that bytes from 0x80 up are not sign-extended into the hash.
    for (unsigned char c : bytes) h = (h ^ c) * 1099511628211ull;
    return h;
}
