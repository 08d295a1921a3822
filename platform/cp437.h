#pragma once
#include <cstdint>
#include <string>
#include <string_view>

// Code page 437 <-> Unicode, with the usual glyphs for the control range.
const char* cp437ToUtf8(std::uint8_t byte);  // never null
char32_t cp437CodePoint(std::uint8_t byte);  // the glyph's Unicode code point
std::string cp437TextToUtf8(std::string_view cp437);
// Any code point as UTF-8 (what a screen cell shows in place of a glyph).
std::string codePointToUtf8(char32_t codePoint);
// A plain ASCII stand-in for terminals without UTF-8: box lines become
// "-", "|" and "+", blocks "#", anything else without a likeness "?".
char cp437ToAscii(std::uint8_t byte);
// The code page 437 byte for a Unicode code point, or -1 when it has none.
// Code points below 0x80 are answered as themselves.
int unicodeToCp437(char32_t codePoint);
