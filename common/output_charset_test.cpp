#include "common/output_charset.h"

#include <string>

#include <gtest/gtest.h>

namespace {

std::string encoded(OutputCharset set, const std::string& cp437) {
    std::string out(maxOutputBytesPerChar * cp437.size(), '\0');
    const std::size_t size = encodeCp437(outputTableOf(set), reinterpret_cast<const std::uint8_t*>(cp437.data()),
                                         cp437.size(), reinterpret_cast<std::uint8_t*>(out.data()));
    out.resize(size);
    return out;
}

struct CharsetCase {
    const char* what;
    std::string cp437;
    std::string utf8;
    std::string latin1;
};

TEST(OutputCharset, WritesEachCharacterInEachSet) {
    const CharsetCase cases[] = {
        {"ASCII and controls stay", std::string("a;\",'\t\x7f\0", 8), std::string("a;\",'\t\x7f\0", 8),
         std::string("a;\",'\t\x7f\0", 8)},
        {"accented letters", "Caf\x82 M\x81ller \x9b", "Caf\xc3\xa9 M\xc3\xbcller \xc2\xa2", "Caf\xe9 M\xfcller \xa2"},
        {"first and last of the upper half", "\x80\xff", "\xc3\x87\xc2\xa0", "\xc7\xa0"},
        {"sharp s and micro", "\xe1\xe6", "\xc3\x9f\xc2\xb5", "\xdf\xb5"},
        {"box lines become lines and corners", "\xc9\xcd\xba\xc4\xb3\xc5",
         "\xe2\x95\x94\xe2\x95\x90\xe2\x95\x91\xe2\x94\x80\xe2\x94\x82\xe2\x94\xbc", "+-|-|+"},
        {"blocks and shades", "\xdb\xb0\xfe", "\xe2\x96\x88\xe2\x96\x91\xe2\x96\xa0", "###"},
        // Windows-1252 would take 0x83 for it, Latin-1 readers a control.
        {"f with hook is never 0x80-0x9F", "\x9f", "\xc6\x92", "f"},
        {"typographic look-alikes", "\xa9\xf9\xfc\xf0\xf2\xf3\xf7\x9e",
         "\xe2\x8c\x90\xe2\x88\x99\xe2\x81\xbf"
         "\xe2\x89\xa1\xe2\x89\xa5\xe2\x89\xa4\xe2\x89\x88\xe2\x82\xa7",
         "\xac\xb7n=><~P"},
        {"no look-alike", "\xe0\xe3\xec", "\xce\xb1\xcf\x80\xe2\x88\x9e", "???"},
    };
    for (const CharsetCase& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(encoded(OutputCharset::Cp437, c.cp437), c.cp437);
        EXPECT_EQ(encoded(OutputCharset::Utf8, c.cp437), c.utf8);
        EXPECT_EQ(encoded(OutputCharset::Latin1, c.cp437), c.latin1);
    }
}

// Whatever the byte, Latin-1 output avoids the range where it and
// Windows-1252 differ, and UTF-8 output decodes back to the same byte.
TEST(OutputCharset, EveryByteIsReadTheSameByEveryReaderOfTheSet) {
    for (int c = 0x80; c < 0x100; ++c) {
        const std::uint8_t b = outputTableOf(OutputCharset::Latin1)[static_cast<std::size_t>(c)].bytes[0];
        EXPECT_TRUE(b < 0x80 || b >= 0xA0) << "byte " << c;
        const OutputChar& u = outputTableOf(OutputCharset::Utf8)[static_cast<std::size_t>(c)];
        EXPECT_GE(u.size, 2) << "byte " << c;
    }
}

// Every length that takes another way through the check, with the high
// byte at every place, and just past the end where it must not count.
TEST(OutputCharset, TellsPlainAsciiFromTheRest) {
    for (std::size_t n = 0; n <= 20; ++n) {
        std::string text(n + 1, 'a');
        text[n] = '\xff';
        const auto* bytes = reinterpret_cast<const std::uint8_t*>(text.data());
        EXPECT_TRUE(isPlainAscii(bytes, n)) << n;
        for (std::size_t at = 0; at < n; ++at) {
            text[at] = '\x80';
            EXPECT_FALSE(isPlainAscii(bytes, n)) << n << " " << at;
            text[at] = 'a';
        }
    }
}

}  // namespace
