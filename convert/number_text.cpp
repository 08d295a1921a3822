#include "convert/number_text.h"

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
