#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

// Unicode characters as reports hold them, as a terminal gives them
// columns, and as the single-byte sets of the older outputs show them.

// One character read from UTF-8 at p[0, n), n >= 1. A byte that starts no
// well-formed character (broken, overlong, surrogate, beyond U+10FFFF or
// cut short by the end) gives U+FFFD with length 1 and valid false.
struct DecodedChar {
    char32_t codePoint;
    int length;
    bool valid;
};
DecodedChar decodeUtf8Char(const std::uint8_t* p, std::size_t n);
void appendUtf8(std::string& out, char32_t codePoint);
// Whether text is well-formed UTF-8 throughout.
bool isValidUtf8(std::string_view text);

// The columns a terminal gives the character: 0 for combining marks and
// characters of no width (joiners, the byte-order mark), 2 for East Asian
// wide and fullwidth characters, 1 for any other.
int terminalColumns(char32_t codePoint);

// The character of a column's text: a letter and the marks and joiners of
// no width after it. composed is the one code point the whole text
// composes to (NFC) where Unicode has one, else the letter alone; broken
// UTF-8 is U+FFFD.
struct ColumnCharacter {
    char32_t letter;
    char32_t composed;
};
// text is not empty.
ColumnCharacter columnCharacter(std::string_view text);

// The single-byte sets that the older outputs and worksheets hold.
enum class SingleByteSet {
    Cp437,
    // ISO 8859-1 without 0x80-0x9F, read alike by the readers of
    // Windows-1252.
    Latin1,
};

// The set's byte for the character, or -1 when the set lacks it. Code page
// 437 counts as lacking what it draws only in its control range.
int singleByteOf(char32_t codePoint, SingleByteSet set);

// UTF-8 text in a single-byte set. Combining sequences are composed first
// (e + U+0301 is é); a character the set lacks becomes its look-alike in
// letters the set has (the base letter without its marks: ș -> s; for
// letters with no decomposition a spelled form: Ł -> L, Þ -> Th, ß -> ss),
// else '?'. *replaced, when given, grows by the characters not kept as
// they are. Broken UTF-8 gives '?' for each broken byte.
std::string toSingleByteSet(std::string_view utf8, SingleByteSet set, std::int64_t* replaced = nullptr);
