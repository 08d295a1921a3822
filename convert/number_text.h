#pragma once
#include <string>
#include <string_view>

// A number as the number clean-up leaves it ("1234.5", "-.5", "-007") in
// the form JSON, spreadsheets and databases read: an optional "-", the
// digits before the point without leading zeros (at least "0"), and the
// digits after it without trailing zeros, the point only when any remain.
// False, out empty, when the text is no such number ("1.2.3", "12-", "-").
bool canonicalNumber(std::string_view cleaned, std::string& out);
// Whether a canonical number has no digits after the point.
inline bool isWholeNumber(std::string_view canonical) { return canonical.find('.') == std::string_view::npos; }

// The number path of a conversion, one numeric field's stored text at a
// time. Each gives what its counterpart in common/text_utils.h or
// common/report_values.h gives, byte for byte; the common plain texts
// (blanks, a leading "-", digits with ",", one "." with digits after it)
// are read in one look at the field's last sixteen bytes, all others take
// the counterpart. Each may read sixteen bytes before text and after
// text[n), and write up to sixteen past its result.

// isBlankValue.
bool isBlankField(const char* text, int n);
// normaliseNumberCharsTo: out needs room for n + 1 bytes, and for 33 at least.
std::size_t cleanNumberField(const char* text, int n, char* out);
// formatNumberChars: out needs room for 255 bytes.
std::size_t formatNumberField(char* text, int n, int width, int decimals, char* out);
