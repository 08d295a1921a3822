#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class BufferedFile;
class DosFile;
class DosFileSystem;

// The records of a report read as Unicode, held until the widths of their
// fields are known: each record's field texts go to a scratch file as they
// are cut, and the record file is then written from there with every field
// in the byte width of its longest text, blanks after a shorter one.
class UnicodeRecords {
public:
    UnicodeRecords(DosFileSystem& files, std::size_t fieldCount);
    ~UnicodeRecords();
    UnicodeRecords(const UnicodeRecords&) = delete;
    UnicodeRecords& operator=(const UnicodeRecords&) = delete;

    // The current record's text of field k, appended to as it is cut.
    std::string& fieldText(std::size_t k) { return texts_[k]; }
    // Puts the current record with the ones before; false when the scratch
    // file cannot be made or written.
    bool endRecord();
    // The bytes of field k's longest text so far.
    std::int32_t longest(std::size_t k) const { return longest_[k]; }
    // Writes every record held to out, field k in widths[k] >= longest(k)
    // bytes; false when the scratch file cannot be read back.
    bool writeTo(BufferedFile& out, const std::vector<std::int32_t>& widths);

private:
    bool flush();

    DosFileSystem& files_;
    std::unique_ptr<DosFile> scratch_;
    std::vector<std::string> texts_;
    std::vector<std::int32_t> longest_;
    std::string pending_;  // records not yet in the scratch file
    bool failed_ = false;
};
