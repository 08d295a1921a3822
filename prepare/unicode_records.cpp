/*
 * Gathers field texts in one growing buffer, each behind its length, and notes the longest text of
 * each field. When a record ends with at least pieceSize bytes held, the buffer goes to the
 * scratch file as one piece and is filled again from the start. Once all records are ended,
 * writeTo replays them from memory, or from the scratch file if there is one, padding each text to
 * its final width.
 */
#include "prepare/unicode_records.h"

#include <algorithm>
#include <bit>
#include <climits>
#include <cstring>
#include <memory>

#include "common/buffered_file.h"
#include "platform/dos_file_system.h"

namespace {
// Records wait in memory until this many bytes are held. Each piece goes
// to the scratch file after its length in four bytes, so that it comes
// back whole: records never lie across two.
constexpr std::size_t pieceSize = 1 << 20;
constexpr std::size_t lengthBytes = 4;

// The lengths are little-endian.
void putLength(char* at, std::uint32_t n) {
    if constexpr (std::endian::native != std::endian::little) n = __builtin_bswap32(n);
    std::memcpy(at, &n, lengthBytes);
}

// Copied rather than read through a pointer: texts have any length, so the next length may lie at
// an unaligned address.
std::uint32_t lengthAt(const char* at) {
    std::uint32_t n = 0;
    std::memcpy(&n, at, lengthBytes);
    if constexpr (std::endian::native != std::endian::little) n = __builtin_bswap32(n);
    return n;
}
}  // namespace

UnicodeRecords::UnicodeRecords(DosFileSystem& files, std::size_t fieldCount)
    : files_(files), fieldCount_(fieldCount), longest_(fieldCount, 0) {}

// Defined here because the header only declares DosFile, and deleting scratch_ needs the whole
// type.
UnicodeRecords::~UnicodeRecords() = default;

void UnicodeRecords::grow(std::size_t n) {
    // The first buffer is 64 KiB larger than a piece, so a record that crosses the limit usually
    // fits without another copy. Growing moves the buffer, which is why lengthAt_ is an offset and
    // not a pointer.
    const std::size_t capacity = std::max({capacity_ * 2, used_ + n, pieceSize + (std::size_t{1} << 16)});
    std::unique_ptr<char[]> held(new char[capacity]);
    if (used_ > 0) std::memcpy(held.get(), held_.get(), used_);
    held_ = std::move(held);
    capacity_ = capacity;
}

void UnicodeRecords::closeField() {
    if (opened_ == 0) return;
    // With lengthAt_ 10 and used_ 21 the text has 21 - 10 - 4 = 7 bytes.
    const std::size_t length = used_ - lengthAt_ - lengthBytes;
    std::int32_t& longest = longest_[opened_ - 1];
    longest = std::max(longest, static_cast<std::int32_t>(std::min<std::size_t>(length, INT32_MAX)));
    putLength(held_.get() + lengthAt_, static_cast<std::uint32_t>(length));
}

void UnicodeRecords::beginField() {
    closeField();
    if (lengthBytes > capacity_ - used_) grow(lengthBytes);
    lengthAt_ = used_;
    // Leaves a gap for the length, which closeField fills in once the text is complete.
    used_ += lengthBytes;
    ++opened_;
}

// The fields up to k begun, those between with no text.
void UnicodeRecords::openField(std::size_t k) {
    while (opened_ <= k) beginField();
}

bool UnicodeRecords::endRecord() {
    // Begins the fields left out at the end, since writeRecords expects every field in every
    // record. With no fields, fieldCount_ - 1 would wrap round.
    if (fieldCount_ > 0) openField(fieldCount_ - 1);
    closeField();
    opened_ = 0;
    return used_ < pieceSize || flush();
}

bool UnicodeRecords::flush() {
    if (failed_) return false;
    if (used_ == 0) return true;
    if (!scratch_) scratch_ = files_.createScratch();
    char length[lengthBytes];
    putLength(length, static_cast<std::uint32_t>(used_));
    failed_ = !scratch_ || !scratch_->write(length, lengthBytes) ||
              !scratch_->write(held_.get(), static_cast<long>(used_));
    used_ = 0;
    return !failed_;
}

bool UnicodeRecords::writeTo(BufferedFile& out, const std::vector<std::int32_t>& widths) {
    if (!scratch_) return writeRecords(out, widths, held_.get(), held_.get() + used_);
    // Records that went to the scratch file are all read from there, piece by piece.
    if (!flush() || !scratch_->seek(0)) return false;
    for (;;) {
        char length[lengthBytes];
        const long got = scratch_->read(length, lengthBytes);
        // Nothing left exactly between two pieces is the normal end; a partial length is an error.
        if (got == 0) return true;
        if (got != static_cast<long>(lengthBytes)) return false;
        const std::size_t n = lengthAt(length);
        // The flush above left used_ at 0, so the buffer is free to be overwritten and grow has
        // nothing to copy.
        if (n > capacity_) grow(n);
        if (scratch_->read(held_.get(), static_cast<long>(n)) != static_cast<long>(n)) return false;
        if (!writeRecords(out, widths, held_.get(), held_.get() + n)) return false;
    }
}

// The records of from..end, each made whole in the output block when it
// fits there.
bool UnicodeRecords::writeRecords(BufferedFile& out, const std::vector<std::int32_t>& widths, const char* from,
                                  const char* end) {
    // Summed in 64 bits, as several wide fields together can exceed 32.
    std::int64_t recordWidth = 0;
    for (const std::int32_t w : widths) recordWidth += w;
    const bool inBlock = recordWidth <= BufferedFile::blockSize;
    while (from < end) {
        char* to = inBlock ? out.room(static_cast<int>(recordWidth)) : nullptr;
        for (const std::int32_t w : widths) {
            if (end - from < static_cast<std::ptrdiff_t>(lengthBytes)) return false;
            const std::uint32_t n = lengthAt(from);
            from += lengthBytes;
            // Checked before any copying: a text longer than its width would make the count of
            // blanks negative.
            if (static_cast<std::int64_t>(n) > w || static_cast<std::size_t>(end - from) < n) return false;
            if (inBlock) {
                std::memcpy(to, from, n);
                std::memset(to + n, ' ', static_cast<std::size_t>(w) - n);
                to += w;
            } else {
                out.writeBytes(from, static_cast<int>(n));
                out.writeRepeated(w - static_cast<int>(n), ' ');
            }
            from += n;
        }
        if (inBlock) out.wrote(static_cast<int>(recordWidth));
    }
    return true;
}
