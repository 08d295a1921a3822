#include "convert/number_text.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "common/report_values.h"
#include "common/text_utils.h"

namespace {

bool isDigit(char c) { return c >= '0' && c <= '9'; }

std::string_view digitsAt(std::string_view s, std::size_t& i) {
    const std::size_t start = i;
    while (i < s.size() && isDigit(s[i])) ++i;
    return s.substr(start, i - start);
}

}  // namespace

bool canonicalNumber(std::string_view s, std::string& out) {
    out.clear();
    std::size_t i = 0;
    const bool negative = i < s.size() && s[i] == '-';
    if (negative) ++i;
    std::string_view whole = digitsAt(s, i);
    std::string_view fraction;
    if (i < s.size() && s[i] == '.') fraction = digitsAt(s, ++i);
    if (i != s.size() || (whole.empty() && fraction.empty())) return false;
    while (whole.size() > 1 && whole.front() == '0') whole.remove_prefix(1);
    while (!fraction.empty() && fraction.back() == '0') fraction.remove_suffix(1);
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

// Bytes looked at together: a stored number is right-aligned, so the last
// sixteen bytes of its field hold all of it nearly always.
constexpr int lookWidth = 16;
constexpr unsigned allLanes = 0xFFFFu;
constexpr char sixteenBlanks[lookWidth] = {' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ',
                                           ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' '};
constexpr char sixteenZeros[lookWidth] = {'0', '0', '0', '0', '0', '0', '0', '0',
                                          '0', '0', '0', '0', '0', '0', '0', '0'};
constexpr char pointAndZeros[lookWidth] = {'.', '0', '0', '0', '0', '0', '0', '0',
                                           '0', '0', '0', '0', '0', '0', '0', '0'};

// One bit for each of sixteen bytes, by what the byte is.
struct ByteKinds {
    unsigned blank = 0;
    unsigned comma = 0;
    unsigned point = 0;
    unsigned minus = 0;
    unsigned digit = 0;
    unsigned zero = 0;
};

#if defined(__SSE2__)
unsigned bitsOf(__m128i v, char c) {
    return static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(v, _mm_set1_epi8(c))));
}

__m128i load(const char* p) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)); }

unsigned spaceBits(const char* p) { return bitsOf(load(p), ' '); }

// Blanks as a blank value has them: the no-break one too.
unsigned blankBits(const char* p) {
    const __m128i v = load(p);
    return bitsOf(v, ' ') | bitsOf(v, static_cast<char>(0xFF));
}

ByteKinds kindsOf(const char* p) {
    const __m128i v = load(p);
    ByteKinds k;
    k.blank = bitsOf(v, ' ');
    k.comma = bitsOf(v, ',');
    k.point = bitsOf(v, '.');
    k.minus = bitsOf(v, '-');
    k.zero = bitsOf(v, '0');
    // "0" to "9" moved to the bottom of the signed bytes, -128 to -119.
    const __m128i moved = _mm_add_epi8(v, _mm_set1_epi8(static_cast<char>(0x80 - '0')));
    k.digit = static_cast<unsigned>(
        _mm_movemask_epi8(_mm_cmplt_epi8(moved, _mm_set1_epi8(static_cast<char>(0x80 + 10)))));
    return k;
}

void copySixteen(char* to, const char* from) { _mm_storeu_si128(reinterpret_cast<__m128i*>(to), load(from)); }
#else
unsigned spaceBits(const char* p) {
    unsigned bits = 0;
    for (int i = 0; i < lookWidth; ++i) bits |= (p[i] == ' ' ? 1u : 0u) << i;
    return bits;
}

unsigned blankBits(const char* p) {
    unsigned bits = 0;
    for (int i = 0; i < lookWidth; ++i) bits |= (isValueBlank(static_cast<std::uint8_t>(p[i])) ? 1u : 0u) << i;
    return bits;
}

ByteKinds kindsOf(const char* p) {
    ByteKinds k;
    for (int i = 0; i < lookWidth; ++i) {
        const unsigned bit = 1u << i;
        const char c = p[i];
        k.blank |= c == ' ' ? bit : 0;
        k.comma |= c == ',' ? bit : 0;
        k.point |= c == '.' ? bit : 0;
        k.minus |= c == '-' ? bit : 0;
        k.zero |= c == '0' ? bit : 0;
        k.digit |= isDigit(c) ? bit : 0;
    }
    return k;
}

void copySixteen(char* to, const char* from) { std::memcpy(to, from, lookWidth); }
#endif

constexpr int bitCount(unsigned x) {
    x -= (x >> 1) & 0x5555u;
    x = (x & 0x3333u) + ((x >> 2) & 0x3333u);
    x = (x + (x >> 4)) & 0x0F0Fu;
    return static_cast<int>((x + (x >> 8)) & 0x1Fu);
}

// A plain number: blanks, perhaps "-", digits with "," among them, perhaps a
// point with only digits after it up to the end of the field. What the
// clean-up makes of it is read off the field's last sixteen bytes, one bit
// per byte (bit 15 the last byte).
struct PlainField {
    const char* at = nullptr;  // the last sixteen bytes
    unsigned whole = 0;        // the bytes kept before the point, "," among them; 0 for "0"
    unsigned commas = 0;       // the "," among them
    int wholeEnd = 0;          // the point, or the end
    int wholeSize = 0;         // what the clean-up keeps before the point ("0" when whole is 0)
    int storedFraction = 0;    // the digits after the point
    int fraction = 0;          // the same up to the last one not 0
};

bool readPlainNumber(const char* text, int n, PlainField& x) {
    // Before the last sixteen bytes, blanks only.
    for (int i = 0; i < n - lookWidth; i += lookWidth) {
        const unsigned lanes = n - lookWidth - i >= lookWidth ? allLanes : (1u << (n - lookWidth - i)) - 1;
        if ((spaceBits(text + i) & lanes) != lanes) return false;
    }
    x.at = text + n - lookWidth;
    const ByteKinds k = kindsOf(x.at);
    const unsigned lanes = allLanes & (allLanes << (lookWidth - std::min(n, lookWidth)));
    const unsigned shown = lanes & ~k.blank;
    const unsigned first = shown & -shown;
    const unsigned point = k.point & lanes;
    const unsigned minus = k.minus & lanes;
    const unsigned fractionLanes = allLanes & ~((point << 1) - 1);
    if ((shown & ~(k.comma | point | minus | k.digit)) != 0 || shown == 0 ||
        (shown & ~(first - 1)) != (lanes & ~(first - 1)) || (point & (point - 1)) != 0 || (minus & ~first) != 0 ||
        (k.digit & fractionLanes) != fractionLanes)
        return false;
    x.wholeEnd = point != 0 ? std::countr_zero(point) : lookWidth;
    unsigned whole = shown & ~fractionLanes & ~point;
    // Zeros and "," in front go, unless a "-" stands before them.
    if (minus == 0) {
        const unsigned significant = whole & k.digit & ~k.zero;
        whole &= ~((significant & -significant) - 1);
        if (significant == 0) whole = 0;
    }
    x.whole = whole;
    x.commas = whole & k.comma;
    x.wholeSize = whole == 0 ? 1 : x.wholeEnd - std::countr_zero(whole) - bitCount(x.commas);
    x.storedFraction = lookWidth - 1 - x.wholeEnd;
    if (point == 0) x.storedFraction = 0;
    const unsigned significantFraction = fractionLanes & ~k.zero;
    x.fraction = significantFraction == 0 ? 0 : std::bit_width(significantFraction) - 1 - x.wholeEnd;
    return true;
}

// The kept bytes before the point, sixteen at a time between the ","s;
// returns the end of what it wrote.
char* putWholePart(const PlainField& x, char* o) {
    if (x.whole == 0) {
        *o = '0';
        return o + 1;
    }
    int from = std::countr_zero(x.whole);
    for (unsigned commas = x.commas; commas != 0; commas &= commas - 1) {
        const int at = std::countr_zero(commas);
        copySixteen(o, x.at + from);
        o += at - from;
        from = at + 1;
    }
    copySixteen(o, x.at + from);
    return o + (x.wholeEnd - from);
}

}  // namespace

bool isBlankField(const char* text, int n) {
    for (int i = 0; i < n; i += lookWidth) {
        const unsigned lanes = n - i >= lookWidth ? allLanes : (1u << (n - i)) - 1;
        if ((blankBits(text + i) & lanes) != lanes) return false;
    }
    return true;
}

std::size_t cleanNumberField(const char* text, int n, char* out) {
    PlainField x;
    if (!readPlainNumber(text, n, x)) return normaliseNumberCharsTo(text, static_cast<std::size_t>(n), out);
    char* o = putWholePart(x, out);
    if (x.fraction > 0) {
        copySixteen(o, x.at + x.wholeEnd);
        o += 1 + x.fraction;
    }
    return static_cast<std::size_t>(o - out);
}

std::size_t formatNumberField(char* text, int n, int width, int decimals, char* out) {
    constexpr int room = 255;
    PlainField x;
    // Wider outputs leave no room for the copies past the result.
    if (width <= 0 || width > room - lookWidth || !readPlainNumber(text, n, x))
        return formatNumberChars(text, static_cast<std::size_t>(n), width, decimals, out);
    const int d = std::max(decimals, 0);
    const int size = x.wholeSize + (d > 0 ? 1 + d : x.fraction > 0 ? 1 : 0);
    if (size > width) {
        std::memset(out, ' ', static_cast<std::size_t>(width - 1));
        out[width - 1] = '#';
        return static_cast<std::size_t>(width);
    }
    const int blanks = width - size;
    if (blanks <= lookWidth)
        std::memcpy(out, sixteenBlanks, lookWidth);
    else
        std::memset(out, ' ', static_cast<std::size_t>(blanks));
    char* o = putWholePart(x, out + blanks);
    if (d == 0) {
        if (x.fraction > 0) *o = '.';
        return static_cast<std::size_t>(width);
    }
    // The point and the stored digits, then zeros where they run short:
    // the digits past the last one not 0 are zeros too.
    copySixteen(o, x.wholeEnd < lookWidth ? x.at + x.wholeEnd : pointAndZeros);
    if (const int zeros = d - x.storedFraction; zeros > 0) {
        if (zeros <= lookWidth)
            std::memcpy(o + 1 + x.storedFraction, sixteenZeros, lookWidth);
        else
            std::memset(o + 1 + x.storedFraction, '0', static_cast<std::size_t>(zeros));
    }
    return static_cast<std::size_t>(width);
}
