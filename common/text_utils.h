#pragma once
#include <bitset>
#include <cstdint>
#include <string>
#include <string_view>

// Every text of the suite: 0-255 code page 437 bytes. Storing into a
// variable declared shorter cuts the text (see cutTo).
using ShortString = std::string;
// A set of the 256 character codes.
using CharSet = std::bitset<256>;

CharSet charSetOf(std::string_view chars);
CharSet charRange(unsigned char from, unsigned char to);
inline ShortString cutTo(std::string_view s, std::size_t max) { return ShortString(s.substr(0, max)); }

void upperCase(ShortString& s);
void trimLeft(ShortString& s);
void trimRight(ShortString& s);
void trim(ShortString& s);
void padRight(ShortString& s, int width);
void deleteAll(char c, ShortString& s);
char hexDigit(int n);
ShortString hex4(std::uint16_t n);
ShortString intText(long n);
ShortString intTextPadded(long n, int width, char padChar);
void normaliseNumberText(ShortString& s);
// normaliseNumberText over the bytes text[0, n), its result written to out
// (room for n + 1 bytes), text left as it is; returns the result's length.
std::size_t normaliseNumberCharsTo(const char* text, std::size_t n, char* out);
// The number in text[0, n), normalised, right-aligned in width columns with
// decimals digits after the point (cut, not rounded); blanks and a "#" when
// it does not fit. The result, at most 255 bytes, goes to out, which has
// room for 255 bytes; it may write past the result within that room, and
// over a text longer than 255 bytes. Returns the result's length.
std::size_t formatNumberChars(char* text, std::size_t n, int width, int decimals, char* out);
