#pragma once
#include <cstddef>
#include <limits>
#include <string_view>

#include "common/text_utils.h"

// Label bytes as worksheet readers take them: above 0x7F, code page 850,
// as Gnumeric reads a WK1 or WKS label. (LibreOffice 7.4 reads them as code
// page 437, which puts most accented small letters where 850 does.)

// Text in code page 437, the suite's own set; the characters 850 lacks
// become look-alikes.
ShortString labelBytesForReaders(const ShortString& text);

// UTF-8 text, at most `most` bytes of it: each character as 850 holds it,
// else its look-alike in the Latin-1 letters (all of which 850 holds), else
// '?', one '?' for each broken byte. A character whose bytes would not all
// fit is left out, and so is everything after it.
ShortString labelBytesFromUtf8(std::string_view text, std::size_t most = std::numeric_limits<std::size_t>::max());
