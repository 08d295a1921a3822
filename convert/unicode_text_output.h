#pragma once
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "common/output_charset.h"
#include "common/record_file.h"

// The fields of a kind 2 record file, which holds UTF-8, on their way to an
// output. What a run does to text byte by byte (blanks stripped, a
// character doubled or escaped, control characters cleaned) touches ASCII
// bytes only, which UTF-8 never uses inside a character; so a field's text
// is made into the output's bytes first, here, and the run then writes
// them as they are.

// The characters of a field that count, as in a kind 1 file, and the room
// they can take in UTF-8.
constexpr std::size_t unicodeTextCharacters = 255;
constexpr int unicodeTextBytes = 4 * static_cast<int>(unicodeTextCharacters);

class UnicodeTextOutput {
public:
    // Bytes before and after a field's text that can always be read, for
    // copies a word at a time.
    static constexpr std::size_t slack = 16;

    // set: UTF-8 keeps every character, a single-byte set takes look-alikes
    // for those it lacks. cleaned: code page 437 characters the output's
    // clean-up changes into an ASCII byte (a field delimiter), for the text
    // in UTF-8.
    UnicodeTextOutput(OutputCharset set, const std::vector<std::pair<std::uint8_t, std::uint8_t>>& cleaned);

    bool isUtf8() const { return set_ == OutputCharset::Utf8; }

    // The stored text[0, n) in the output's bytes. With keepBlanks exactly
    // size bytes (at most n: an output of fixed sizes may give a field fewer
    // than it stores), a character that does not fit left out, blanks
    // after; else its first 255 characters without the blanks around them.
    // A byte that starts no UTF-8 character is "?". Valid until the next
    // call.
    std::span<std::uint8_t> fieldText(const std::uint8_t* text, std::size_t n, bool keepBlanks, std::size_t size);

    // Characters written as look-alikes or "?" so far: those the output's
    // single-byte set lacks.
    std::int64_t replaced() const { return replaced_; }

private:
    OutputCharset set_;
    std::vector<std::pair<char32_t, std::uint8_t>> cleaned_;
    std::string text_;
    std::string bytes_;  // slack, the text, slack
    std::int64_t replaced_ = 0;
};

// A kind 2 number or date field's stored text[0, n), written over with the
// code page 437 text that the number and date readers take: look-alikes
// for what code page 437 lacks (the euro sign as "EUR"), the no-break blank
// as a blank, cut or filled with blanks to n bytes. A number field's text
// that still holds a byte above 0x7F and reads as no number of its report
// form has "?" there, so that it goes out in every set as it is.
void readAsCodePage437(const FieldDescriptor& f, std::uint8_t* text, int n);
