#include "common/text_utils.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr std::size_t maxLength = 255;

// Characters after the ".", or 0 when there is none.
std::size_t digitsAfterPoint(const ShortString& s) {
    std::size_t dot = s.find('.');
    return dot == ShortString::npos ? 0 : s.size() - dot - 1;
}

void formatNumberTextOnce(ShortString& s, int width, int decimals, bool retryWithHash) {
    normaliseNumberText(s);
    bool tooWide = false;
    if (decimals > 0) {
        std::size_t dot = s.find('.');
        std::size_t intDigits = dot == ShortString::npos ? s.size() : dot;
        tooWide = static_cast<int>(intDigits) + decimals >= width;
        if (tooWide) s = "#";
    }
    if (!tooWide) {
        while (digitsAfterPoint(s) > static_cast<std::size_t>(decimals)) s.pop_back();
        if (decimals > 0) {
            if (s.find('.') == ShortString::npos) s += ".0";
            while (digitsAfterPoint(s) < static_cast<std::size_t>(decimals)) s += '0';
        }
        if (s.empty())
            s = "0";
        else if (s[0] == '.' && decimals + 1 < width)
            s.insert(0, "0");
    }
    if (static_cast<int>(s.size()) < width) s.insert(0, width - s.size(), ' ');
    if (static_cast<int>(s.size()) > width && retryWithHash) {
        s = "#";
        formatNumberTextOnce(s, width, decimals, false);
    }
}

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

int lastPosOf(char c, const ShortString& s) {
    std::size_t p = s.rfind(c);
    return p == ShortString::npos ? 0 : static_cast<int>(p) + 1;
}

void deleteAll(char c, ShortString& s) { s.erase(std::remove(s.begin(), s.end(), c), s.end()); }

bool charInSet(int k, const CharSet& set) { return k >= 0 && k <= 255 && set.test(k); }

bool sameBytes(const void* p, const void* q, int n) { return n <= 0 || std::memcmp(p, q, n) == 0; }

std::int16_t maxOf(std::int16_t a, std::int16_t b) { return a > b ? a : b; }

std::int16_t minOf(std::int16_t a, std::int16_t b) { return a < b ? a : b; }

char hexDigit(int n) { return "0123456789ABCDEF"[n & 0x0F]; }

ShortString hex4(std::uint16_t n) {
    return {hexDigit(n >> 12), hexDigit(n >> 8), hexDigit(n >> 4), hexDigit(n)};
}

ShortString intText(long n) { return std::to_string(n); }

ShortString intTextPadded(long n, int width, char padChar) {
    ShortString s = intText(n);
    std::size_t at = (padChar != ' ' && !s.empty() && s[0] == '-') ? 1 : 0;
    int target = std::min(width, static_cast<int>(maxLength));
    if (static_cast<int>(s.size()) < target) s.insert(at, target - s.size(), padChar);
    return s;
}

void normaliseNumberText(ShortString& s) {
    deleteAll(' ', s);
    deleteAll('+', s);
    deleteAll(',', s);
    while (s.size() > 1 && s[0] == '0') s.erase(0, 1);
    if (s.empty()) s = "0";
    if (s.find('.') != ShortString::npos) {
        while (!s.empty() && s.back() == '0') s.pop_back();
        if (!s.empty() && s.back() == '.') s.pop_back();
    }
    if (s.empty()) s = "0";
    if (s[0] == '.') s.insert(0, "0");
}

void formatNumberText(ShortString& s, int width, int decimals) {
    // A negative count of decimals would cut the text to nothing and beyond.
    formatNumberTextOnce(s, std::min(width, static_cast<int>(maxLength)), std::max(decimals, 0), true);
}

std::int16_t numberWidth(int minWidth, int digits, int decimals) {
    int width = std::max(minWidth, decimals > 0 ? digits + decimals + 1 : digits);
    if (digits == 0) ++width;
    return static_cast<std::int16_t>(width);
}
