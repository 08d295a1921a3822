/*
 * Turns stored UTF-8 field text into the bytes of the output's character set. Text fields pass
 * through fieldText, which repairs and cleans characters, limits their count, converts the set and
 * then either strips blanks or fills to a fixed size. Number and date fields are instead rewritten
 * in place as code page 437 by readAsCodePage437. The object keeps its buffers and its count of
 * replaced characters between calls.
 */
#include "convert/unicode_text_output.h"

#include <algorithm>
#include <cstring>
#include <string_view>

#include "common/report_values.h"
#include "common/unicode_text.h"
#include "platform/cp437.h"

namespace {

constexpr std::uint8_t noBreakBlank = 0xFF;  // in code page 437

SingleByteSet singleByteSetOf(OutputCharset set) {
    return set == OutputCharset::Latin1 ? SingleByteSet::Latin1 : SingleByteSet::Cp437;
}

// The length of the longest start of text that holds at most count
// characters (a character starts at every byte that is no UTF-8 follower).
std::size_t bytesOfCharacters(const std::string& text, std::size_t count) {
    // Stops at the start of the character after the last one wanted, so that one's follower bytes
    // stay with it. For "жa" and a count of 1 the result is 2, both bytes of "ж".
    std::size_t characters = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const bool follower = (static_cast<std::uint8_t>(text[i]) & 0xC0) == 0x80;
        if (!follower && characters++ == count) return i;
    }
    return text.size();
}

// Text that is no longer than n bytes: cut before the first character
// that reaches past them.
void cutToBytes(std::string& text, std::size_t n, bool utf8) {
    // Past this test text[n] exists. If it is a follower, the cut would split a character, so the
    // end moves back to its first byte: "a€" cut to 2 bytes becomes "a".
    if (text.size() <= n) return;
    std::size_t end = n;
    if (utf8)
        while (end > 0 && (static_cast<std::uint8_t>(text[end]) & 0xC0) == 0x80) --end;
    text.resize(end);
}

void stripBlanks(std::string& text) {
    // Text of blanks only is emptied by the first erase; the min then turns npos into 0 for the
    // second.
    const std::size_t last = text.find_last_not_of(' ');
    text.erase(last == std::string::npos ? 0 : last + 1);
    text.erase(0, std::min(text.find_first_not_of(' '), text.size()));
}

}  // namespace

UnicodeTextOutput::UnicodeTextOutput(OutputCharset set,
                                     const std::vector<std::pair<std::uint8_t, std::uint8_t>>& cleaned)
    : set_(set) {
    for (const auto& [from, to] : cleaned) cleaned_.emplace_back(cp437CodePoint(from), to);
}

std::span<std::uint8_t> UnicodeTextOutput::fieldText(const std::uint8_t* text, std::size_t n, bool keepBlanks,
                                                     std::size_t size) {
    // Well-formed UTF-8 first, with what the clean-up changes changed.
    text_.clear();
    // The loop advances by the decoder's length, which must be at least 1 for a broken byte too.
    for (std::size_t i = 0; i < n;) {
        if (text[i] < 0x80) {
            text_.push_back(static_cast<char>(text[i++]));
            continue;
        }
        const DecodedChar c = decodeUtf8Char(text + i, n - i);
        const auto cleaned = std::find_if(cleaned_.begin(), cleaned_.end(),
                                          [&c](const auto& p) { return c.valid && p.first == c.codePoint; });
        if (!c.valid)
            text_.push_back('?');
        else if (cleaned != cleaned_.end())
            text_.push_back(static_cast<char>(cleaned->second));
        else
            text_.append(reinterpret_cast<const char*>(text + i), static_cast<std::size_t>(c.length));
        i += static_cast<std::size_t>(c.length);
    }
    // Counted before blanks are stripped and before look-alikes are put in, so leading blanks use
    // up the 255, while "€" counts once though it may become "EUR".
    if (!keepBlanks) text_.resize(bytesOfCharacters(text_, unicodeTextCharacters));
    if (!isUtf8()) text_ = toSingleByteSet(text_, singleByteSetOf(set_), &replaced_);
    if (keepBlanks) {
        // The limit is in output bytes, so it is applied after the set conversion, which can
        // shorten or lengthen the text.
        size = std::min(size, n);
        cutToBytes(text_, size, isUtf8());
        text_.resize(size, ' ');
    } else {
        stripBlanks(text_);
    }
    bytes_.assign(slack, ' ');
    bytes_ += text_;
    bytes_.append(slack, ' ');
    // The address is taken after the last append, which may move the buffer.
    return {reinterpret_cast<std::uint8_t*>(bytes_.data()) + slack, text_.size()};
}

void readAsCodePage437(const FieldDescriptor& f, std::uint8_t* text, int n) {
    const auto size = static_cast<std::size_t>(std::max(n, 0));
    if (isPlainAscii(text, size)) return;
    std::string cp437 = toSingleByteSet(std::string_view(reinterpret_cast<const char*>(text), size),
                                        SingleByteSet::Cp437);
    std::replace(cp437.begin(), cp437.end(), static_cast<char>(noBreakBlank), ' ');
    // Look-alikes can change the length; this brings it back to size, so the copy below stays
    // within the field.
    cp437.resize(size, ' ');
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(cp437.data());
    PlainNumber number;
    if (f.type == 'N' && !isPlainAscii(bytes, size) &&
        !(f.form == 'N' && readReportNumber(cp437, NumberConvention{f.formDetail, f.formGroup}, number)))
        for (char& c : cp437)
            if (static_cast<std::uint8_t>(c) >= 0x80) c = '?';
    std::memcpy(text, cp437.data(), size);
}
