#pragma once
#include <cstddef>
#include <string>
#include <string_view>

// A test name that stays the same from build to build and says which case
// it is: the case's number, then its text with every character other than
// a letter or a digit as "_", at most 48 characters of it.
inline std::string caseName(std::size_t index, std::string_view text) {
    std::string name = std::to_string(index);
    if (!text.empty()) name += '_';
    for (unsigned char c : text.substr(0, 48))
        name += (c < 0x80 && ((c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z')))
                    ? static_cast<char>(c)
                    : '_';
    return name;
}
