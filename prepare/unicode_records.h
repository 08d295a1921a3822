#pragma once
#include <cstdint>
#include <cstring>
#include <memory>
#include <string_view>
#include <vector>

class BufferedFile;
class DosFile;
class DosFileSystem;

// The records of a report read as Unicode, held until the widths of their
// fields are known: each record's field texts go to a scratch file as they
// are cut, and the record file is then written from there with every field
// in the byte width of its longest text, blanks after a shorter one.
//
// Held, a record is its fields in their order, each as its length in four
// bytes and its text; the texts are cut straight into place behind their
// lengths.
class UnicodeRecords {
public:
    UnicodeRecords(DosFileSystem& files, std::size_t fieldCount);
    ~UnicodeRecords();
    UnicodeRecords(const UnicodeRecords&) = delete;
    UnicodeRecords& operator=(const UnicodeRecords&) = delete;

    // Appends to field k's text in the current record: blanksBefore blanks,
    // text and blanksAfter blanks. The fields of a record are cut in their
    // order (one left out has no text), each in one or more pieces.
    void put(std::size_t k, std::size_t blanksBefore, std::string_view text, std::size_t blanksAfter) {
        char* to = room(k, blanksBefore + text.size() + blanksAfter);
        putBlanks(to, blanksBefore);
        if (!text.empty()) std::memcpy(to + blanksBefore, text.data(), text.size());
        putBlanks(to + blanksBefore + text.size(), blanksAfter);
    }
    // Puts the current record with the ones before; false when the scratch
    // file cannot be made or written.
    bool endRecord();
    // The bytes of field k's longest text so far.
    std::int32_t longest(std::size_t k) const { return longest_[k]; }
    // Writes every record held to out, field k in widths[k] >= longest(k)
    // bytes; false when the scratch file cannot be read back.
    bool writeTo(BufferedFile& out, const std::vector<std::int32_t>& widths);

private:
    // Room for n more bytes of field k's text, and for spare bytes after them.
    char* room(std::size_t k, std::size_t n) {
        if (k == opened_)
            beginField();
        else if (k + 1 != opened_) [[unlikely]]
            openField(k);
        if (n + spare > capacity_ - used_) [[unlikely]]
            grow(n + spare);
        char* at = held_.get() + used_;
        used_ += n;
        return at;
    }
    // Sixteen at a time, into the room after them or the spare bytes.
    static constexpr std::size_t spare = 16;
    static void putBlanks(char* to, std::size_t n) {
        for (std::size_t k = 0; k < n; k += spare) std::memcpy(to + k, "                ", spare);
    }
    void openField(std::size_t k);
    void closeField();
    void beginField();
    void grow(std::size_t n);
    bool flush();
    bool writeRecords(BufferedFile& out, const std::vector<std::int32_t>& widths, const char* from, const char* end);

    DosFileSystem& files_;
    std::unique_ptr<DosFile> scratch_;
    std::size_t fieldCount_;
    std::vector<std::int32_t> longest_;
    // Records not yet in the scratch file, the current one last.
    std::unique_ptr<char[]> held_;
    std::size_t capacity_ = 0, used_ = 0;
    std::size_t opened_ = 0;    // fields of the current record begun
    std::size_t lengthAt_ = 0;  // where the length of the last of them goes
    bool failed_ = false;
};
