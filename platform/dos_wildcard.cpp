/*
 * Matches a file name against a DOS pattern by cutting both at their last dot and comparing the
 * two halves separately; both halves must match.
 */
#include "platform/dos_wildcard.h"

#include <vector>

namespace {

char lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : c; }

// Dynamic programming over (pattern position, name position), so that many
// "*" in a pattern cost no more than one.
bool matchesPart(std::string_view p, std::string_view n) {
    const std::size_t cols = n.size() + 1;
    // Cell (i, j) is set when the first i pattern characters can match the first j name
    // characters. Row i only sets cells in row i + 1, so one pass downwards is enough.
    std::vector<char> reach((p.size() + 1) * cols, 0);
    const auto at = [&](std::size_t i, std::size_t j) -> char& { return reach[i * cols + j]; };
    at(0, 0) = 1;
    for (std::size_t i = 0; i < p.size(); ++i) {
        for (std::size_t j = 0; j <= n.size(); ++j) {
            if (!at(i, j)) continue;
            if (p[i] == '*') {
                for (std::size_t k = j; k <= n.size(); ++k) at(i + 1, k) = 1;
            } else if (p[i] == '?') {
                // With name characters left, "?" must take one: in "A?C" against "AC" it takes the
                // C, and nothing remains for the pattern's C.
                if (j < n.size())
                    at(i + 1, j + 1) = 1;
                else
                    at(i + 1, j) = 1;
            } else if (j < n.size() && lower(p[i]) == lower(n[j])) {
                at(i + 1, j + 1) = 1;
            }
        }
    }
    return at(p.size(), n.size());
}

void split(std::string_view s, std::string_view& name, std::string_view& ext) {
    // ".hidden" gives an empty name and the extension "hidden".
    const std::size_t dot = s.rfind('.');
    if (dot == std::string_view::npos) {
        name = s;
        ext = {};
    } else {
        name = s.substr(0, dot);
        ext = s.substr(dot + 1);
    }
}

}  // namespace

bool matchesDosPattern(std::string_view pattern, std::string_view name) {
    std::string_view pn, pe, nn, ne;
    split(pattern, pn, pe);
    split(name, nn, ne);
    return matchesPart(pn, nn) && matchesPart(pe, ne);
}
