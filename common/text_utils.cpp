#include "common/text_utils.h"

#include <algorithm>
#include <bit>
#include <cstring>

namespace {

constexpr std::size_t maxLength = 255;

// A number's text after the clean-up, as the bytes [begin, end) of the
// text it was made from, after a "0" when zeroFirst; point is its first
// ".", or null.
struct NormalisedNumber {
    const char* begin;
    const char* end;
    const char* point;
    bool zeroFirst;

    std::size_t size() const { return static_cast<std::size_t>(end - begin) + (zeroFirst ? 1 : 0); }
    std::size_t intDigits() const {
        return point == nullptr ? size() : static_cast<std::size_t>(point - begin) + (zeroFirst ? 1 : 0);
    }
};

// Sixteen bytes, so that a short result can be copied as a whole word.
constexpr char zeroText[16] = "0";
constexpr char sixteenBlanks[16] = {' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' '};

// Characters below "0" that the clean-up drops.
constexpr bool isDropped(char c) { return c == ' ' || c == '+' || c == ','; }

// Skips the blanks in front of a number eight at a time (at most seven
// left over): stored numbers
// are right-aligned, most of their bytes blanks.
inline const char* pastBlanks(const char* in, const char* inEnd) {
    constexpr std::uint64_t eightBlanks = 0x2020202020202020ULL;
    while (inEnd - in >= 8) {
        std::uint64_t word;
        std::memcpy(&word, in, 8);
        word ^= eightBlanks;
        // The first byte that is not a blank, in the order of the text.
        if (word != 0)
            return in +
                   (std::endian::native == std::endian::little ? std::countr_zero(word) : std::countl_zero(word)) / 8;
        in += 8;
    }
    return in;
}

// The clean-up of normaliseNumberText in one pass over the bytes text[0, n),
// written from dest on (dest == text overwrites them). With zeroInline a
// number starting with "." gets its "0" written in front of it in dest
// (dest then needs room for n + 1 bytes); otherwise zeroFirst says so.
template <bool zeroInline>
inline NormalisedNumber normaliseInto(const char* text, std::size_t n, char* dest) {
    const char* const inEnd = text + n;
    // The text's leading zeros go with the dropped characters among them.
    const char* in = pastBlanks(text, inEnd);
    while (in != inEnd && (*in == '0' || isDropped(*in))) ++in;
    char* out = dest;
    if constexpr (zeroInline) {
        if (in != inEnd && *in == '.') *out++ = '0';
    }
    char* point = nullptr;
    for (; in != inEnd; ++in) {
        const char c = *in;
        if (static_cast<unsigned char>(c) < '0') {
            if (isDropped(c)) continue;
            if (c == '.' && point == nullptr) point = out;
        }
        *out++ = c;
    }
    if (point != nullptr) {
        // Stops at the last "." at the latest.
        while (out[-1] == '0') --out;
        if (out[-1] == '.') --out;
        if (out == point) point = nullptr;
    }
    // Nothing left, zeros alone included, makes "0".
    if (out == dest) return {zeroText, zeroText + 1, nullptr, false};
    return {dest, out, point, !zeroInline && dest[0] == '.'};
}

inline NormalisedNumber normaliseInPlace(char* text, std::size_t n) { return normaliseInto<false>(text, n, text); }

}  // namespace

CharSet charSetOf(std::string_view chars) {
    CharSet set;
    for (char c : chars) set.set(static_cast<unsigned char>(c));
    return set;
}

CharSet charRange(unsigned char from, unsigned char to) {
    CharSet set;
    for (int c = from; c <= to; ++c) set.set(c);
    return set;
}

void upperCase(ShortString& s) {
    for (char& c : s)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
}

void trimLeft(ShortString& s) { s.erase(0, std::min(s.find_first_not_of(' '), s.size())); }

void trimRight(ShortString& s) {
    std::size_t last = s.find_last_not_of(' ');
    s.erase(last == ShortString::npos ? 0 : last + 1);
}

void trim(ShortString& s) {
    trimRight(s);
    trimLeft(s);
}

void padRight(ShortString& s, int width) {
    trim(s);
    int target = std::min(width, static_cast<int>(maxLength));
    if (static_cast<int>(s.size()) < target) s.append(target - s.size(), ' ');
}

void deleteAll(char c, ShortString& s) { s.erase(std::remove(s.begin(), s.end(), c), s.end()); }

char hexDigit(int n) { return "0123456789ABCDEF"[n & 0x0F]; }

ShortString hex4(std::uint16_t n) { return {hexDigit(n >> 12), hexDigit(n >> 8), hexDigit(n >> 4), hexDigit(n)}; }

ShortString intText(long n) { return std::to_string(n); }

ShortString intTextPadded(long n, int width, char padChar) {
    ShortString s = intText(n);
    std::size_t at = (padChar != ' ' && !s.empty() && s[0] == '-') ? 1 : 0;
    int target = std::min(width, static_cast<int>(maxLength));
    if (static_cast<int>(s.size()) < target) s.insert(at, target - s.size(), padChar);
    return s;
}

std::size_t normaliseNumberCharsTo(const char* text, std::size_t n, char* out) {
    const NormalisedNumber number = normaliseInto<true>(text, n, out);
    if (number.begin != out) out[0] = '0';
    return number.size();
}

void normaliseNumberText(ShortString& s) {
    const NormalisedNumber number = normaliseInPlace(s.data(), s.size());
    if (number.begin != s.data()) {
        s.assign(number.begin, number.end);
        return;
    }
    s.resize(static_cast<std::size_t>(number.end - number.begin));
    if (number.zeroFirst) s.insert(s.begin(), '0');
}

std::size_t formatNumberChars(char* text, std::size_t n, int width, int decimals, char* out) {
    // A negative count of decimals would cut the text to nothing and beyond.
    const int w = std::min(width, static_cast<int>(maxLength));
    const auto d = static_cast<std::size_t>(std::max(decimals, 0));
    if (w <= 0) {
        out[0] = '#';
        return 1;
    }
    const auto target = static_cast<std::size_t>(w);
    // Sixteen bytes to spare, for the word-sized copies below.
    char digits[maxLength + 16];
    const NormalisedNumber number = normaliseInto<false>(text, n, n <= maxLength ? digits : text);
    const std::size_t intDigits = number.intDigits();
    // The normalised text never starts with ".", so no "0" is ever put in
    // front of it here. With decimals it ends up as intDigits, "." and the
    // decimals, cut or filled with "0"s; without, it is cut after the ".".
    std::size_t kept;
    std::size_t size;
    if (d == 0) {
        kept = number.point == nullptr ? number.size() : intDigits + 1;
        size = kept;
    } else {
        kept = std::min(number.size(), intDigits + 1 + d);
        size = intDigits + 1 + d;
    }
    char* const end = out + target;
    if ((d > 0 && intDigits + d >= target) || size > target) {
        std::memset(out, ' ', target - 1);
        end[-1] = '#';
        return target;
    }
    // Short numbers, nearly all of them, are placed with word-sized copies
    // whose bytes past the result land in out's room and are written over
    // or left there.
    const std::size_t blanks = target - size;
    if (blanks <= 16)
        std::memcpy(out, sixteenBlanks, 16);
    else
        std::memset(out, ' ', blanks);
    char* p = out + blanks;
    if (number.zeroFirst) {
        *p++ = '0';
        --kept;
    }
    if (kept <= 16 && p + 16 <= out + maxLength && number.begin != text)
        std::memcpy(p, number.begin, 16);
    else
        std::memcpy(p, number.begin, kept);
    p += kept;
    if (p != end) {
        if (number.point == nullptr) *p++ = '.';
        std::memset(p, '0', static_cast<std::size_t>(end - p));
    }
    return target;
}
