/*
 * Brings cleaned number text into canonical form and tells whether a field is blank.
 * canonicalNumber moves one index over sign, digits and point, trims zeros on views of the input,
 * and builds the result last. isBlankField takes sixteen bytes a step through blankBits, whose two
 * versions both set bit i for byte i.
 */
#include "convert/number_text.h"

#include <cstdint>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "common/report_values.h"

namespace {

bool isDigit(char c) { return c >= '0' && c <= '9'; }

std::string_view digitsAt(std::string_view s, std::size_t& i) {
    const std::size_t start = i;
    while (i < s.size() && isDigit(s[i])) ++i;
    return s.substr(start, i - start);
}

}  // namespace

bool canonicalNumber(std::string_view s, std::string& out) {
    // Emptied first, so a refusal leaves it empty; s must not view out's own text.
    out.clear();
    std::size_t i = 0;
    const bool negative = i < s.size() && s[i] == '-';
    if (negative) ++i;
    std::string_view whole = digitsAt(s, i);
    std::string_view fraction;
    // Steps over the point first; digitsAt then leaves i behind the last digit.
    if (i < s.size() && s[i] == '.') fraction = digitsAt(s, ++i);
    // Refuses leftovers, as in "12-", and text without digits, as in "-.".
    if (i != s.size() || (whole.empty() && fraction.empty())) return false;
    while (whole.size() > 1 && whole.front() == '0') whole.remove_prefix(1);
    while (!fraction.empty() && fraction.back() == '0') fraction.remove_suffix(1);
    // "-.5" becomes "-0.5".
    if (whole.empty()) whole = "0";
    // No "-0".
    if (negative && (whole != "0" || !fraction.empty())) out += '-';
    out += whole;
    if (!fraction.empty()) {
        out += '.';
        out += fraction;
    }
    return true;
}

namespace {

constexpr int lookWidth = 16;

#if defined(__SSE2__)
// The blanks of a blank value, the no-break one too, among sixteen bytes.
unsigned blankBits(const char* p) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    return static_cast<unsigned>(_mm_movemask_epi8(_mm_or_si128(
        _mm_cmpeq_epi8(v, _mm_set1_epi8(' ')), _mm_cmpeq_epi8(v, _mm_set1_epi8(static_cast<char>(0xFF))))));
}
#else
unsigned blankBits(const char* p) {
    unsigned bits = 0;
    for (int i = 0; i < lookWidth; ++i) bits |= (isValueBlank(static_cast<std::uint8_t>(p[i])) ? 1u : 0u) << i;
    return bits;
}
#endif

}  // namespace

bool isBlankField(const char* text, int n) {
    for (int i = 0; i < n; i += lookWidth) {
        // With n = 20 the second step has four bytes left and the mask is 0xF, so bytes past the
        // text don't count.
        const unsigned lanes = n - i >= lookWidth ? 0xFFFFu : (1u << (n - i)) - 1;
        if ((blankBits(text + i) & lanes) != lanes) return false;
    }
    return true;
}
