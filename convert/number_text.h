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

// isBlankValue over text[0, n), sixteen bytes at a time; it may read up to
// fifteen bytes past the text.
bool isBlankField(const char* text, int n);
