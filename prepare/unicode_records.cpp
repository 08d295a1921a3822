#include "prepare/unicode_records.h"

#include <algorithm>

#include "common/buffered_file.h"
#include "platform/dos_file_system.h"

namespace {
// Records wait in memory until this many bytes are held.
constexpr std::size_t pieceSize = 1 << 20;

void putLength(std::string& out, std::uint32_t n) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<char>((n >> (8 * i)) & 0xFF));
}
}  // namespace

UnicodeRecords::UnicodeRecords(DosFileSystem& files, std::size_t fieldCount)
    : files_(files), texts_(fieldCount), longest_(fieldCount, 0) {}

UnicodeRecords::~UnicodeRecords() = default;

bool UnicodeRecords::endRecord() {
    for (std::size_t k = 0; k < texts_.size(); ++k) {
        std::string& text = texts_[k];
        longest_[k] = std::max(longest_[k], static_cast<std::int32_t>(std::min<std::size_t>(text.size(), INT32_MAX)));
        putLength(pending_, static_cast<std::uint32_t>(text.size()));
        pending_ += text;
        text.clear();
    }
    return pending_.size() < pieceSize || flush();
}

bool UnicodeRecords::flush() {
    if (failed_) return false;
    if (pending_.empty()) return true;
    if (!scratch_) scratch_ = files_.createScratch();
    failed_ = !scratch_ || !scratch_->write(pending_.data(), static_cast<long>(pending_.size()));
    pending_.clear();
    return !failed_;
}

bool UnicodeRecords::writeTo(BufferedFile& out, const std::vector<std::int32_t>& widths) {
    // Records that went to the scratch file are all read from there; else
    // they are all still held.
    if (scratch_ && (!flush() || !scratch_->seek(0))) return false;
    std::string piece = scratch_ ? std::string() : std::move(pending_);
    std::size_t at = 0;
    bool readFailed = false;
    // Whether n more bytes lie in the piece from `at` on, reading on when not.
    const auto holds = [&](std::size_t n) {
        while (piece.size() - at < n) {
            if (!scratch_) return false;
            piece.erase(0, at);
            at = 0;
            const std::size_t had = piece.size();
            piece.resize(had + std::max(pieceSize, n));
            const long got = scratch_->read(piece.data() + had, static_cast<long>(piece.size() - had));
            piece.resize(had + static_cast<std::size_t>(std::max(got, 0L)));
            readFailed = got < 0;
            if (got <= 0) return false;
        }
        return true;
    };
    while (holds(1)) {
        for (std::size_t k = 0; k < widths.size(); ++k) {
            if (!holds(4)) return false;
            std::uint32_t n = 0;
            for (int i = 0; i < 4; ++i) n |= std::uint32_t{static_cast<std::uint8_t>(piece[at + i])} << (8 * i);
            at += 4;
            if (!holds(n) || static_cast<std::int64_t>(n) > widths[k]) return false;
            out.writeBytes(piece.data() + at, static_cast<int>(n));
            out.writeRepeated(widths[k] - static_cast<int>(n), ' ');
            at += n;
        }
    }
    return !readFailed;
}
