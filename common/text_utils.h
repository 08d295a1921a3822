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
int lastPosOf(char c, const ShortString& s);  // 1-based, 0 when absent
void deleteAll(char c, ShortString& s);
bool charInSet(int k, const CharSet& set);
bool sameBytes(const void* p, const void* q, int n);
std::int16_t maxOf(std::int16_t a, std::int16_t b);
std::int16_t minOf(std::int16_t a, std::int16_t b);
char hexDigit(int n);
ShortString hex4(std::uint16_t n);
ShortString intText(long n);
ShortString intTextPadded(long n, int width, char padChar);
void normaliseNumberText(ShortString& s);
void formatNumberText(ShortString& s, int width, int decimals);
// The same over the bytes text[0, n), which the first overwrites: it
// leaves its result there and returns its length (text has room for n + 1
// bytes). The second writes its result, at most 255 bytes, to out, which
// has room for 255 bytes; it may write past the result within that room.
std::size_t normaliseNumberChars(char* text, std::size_t n);
// normaliseNumberChars with its result written to out (room for n + 1
// bytes), text left as it is.
std::size_t normaliseNumberCharsTo(const char* text, std::size_t n, char* out);
std::size_t formatNumberChars(char* text, std::size_t n, int width, int decimals, char* out);
std::int16_t numberWidth(int minWidth, int digits, int decimals);
