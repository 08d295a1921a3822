/*
 * Checks column widths, conversion to the single-byte sets, the letter of a column and the
 * decoder. Conversion inputs are UTF-8 literals while the expected texts are raw bytes of the
 * target set, so the file has to be compiled with UTF-8 string literals. The number of replaced
 * characters is compared along with the text.
 */
#include "common/unicode_text.h"

#include <gtest/gtest.h>

namespace {

TEST(UnicodeText, ColumnsAsATerminalGivesThem) {
    struct Case {
        char32_t cp;
        int columns;
    };
    // The tab takes one column because control codes are shown as glyphs, not acted on.
    const Case cases[] = {
        {U'a', 1},
        {U'\t', 1},
        {0x0142, 1} /* ł */,
        {0x0301, 0} /* combining acute */,
        {0x200B, 0} /* zero-width space */,
        {0xFEFF, 0} /* byte-order mark */,
        {0x4E2D, 2} /* 中 */,
        {0xFF21, 2} /* fullwidth A */,
        {0xAC00, 2} /* 가 */,
        {0x1F600, 2} /* emoji */,
        {0x0416, 1} /* Ж */,
    };
    for (const Case& c : cases) EXPECT_EQ(terminalColumns(c.cp), c.columns) << std::hex << int(c.cp);
}

TEST(UnicodeText, LookAlikesInTheSingleByteSets) {
    struct Case {
        const char* utf8;
        SingleByteSet set;
        const char* expected;
        int replaced;
    };
    // Some expected texts are split into two literals because a hex escape swallows any hex digits
    // after it: the d of "dz" would otherwise join \xF3. In "Łódź" only Ł and ź are replaced, as
    // both sets have ó, at 0xF3 in Latin1 and 0xA2 in Cp437.
    const Case cases[] = {
        {"Łódź", SingleByteSet::Latin1,
         "L\xF3"
         "dz",
         2},
        {"Łódź", SingleByteSet::Cp437,
         "L\xA2"
         "dz",
         2},
        {"Ștefan", SingleByteSet::Latin1, "Stefan", 1},
        {"Þór", SingleByteSet::Cp437, "Th\xA2r", 1},
        {"Þór", SingleByteSet::Latin1, "\xDE\xF3r", 0},
        {"Straße", SingleByteSet::Cp437,
         "Stra\xE1"
         "e",
         0},
        {"e\xCC\x81t\xC3\xA9", SingleByteSet::Latin1, "\xE9t\xE9", 0},  // composed first
        {"İstanbul ₺5", SingleByteSet::Latin1, "Istanbul TL5", 2},
        {"€ 10", SingleByteSet::Latin1, "EUR 10", 1},
        {"“quoted” – x…", SingleByteSet::Latin1, "\"quoted\" - x...", 4},
        {"Αθήνα", SingleByteSet::Latin1, "?????", 5},
        {"Ж中", SingleByteSet::Cp437, "??", 2},
        {"a\xFF"
         "b",
         SingleByteSet::Latin1, "a?b", 1},
        {"zero\xE2\x80\x8Bwidth", SingleByteSet::Latin1, "zerowidth", 1},
        {"plain", SingleByteSet::Cp437, "plain", 0},
        {"╔═╗│", SingleByteSet::Latin1, "+-+|", 4},
    };
    for (const Case& c : cases) {
        // Reset for each row, since the function adds to the counter it is given.
        std::int64_t replaced = 0;
        EXPECT_EQ(toSingleByteSet(c.utf8, c.set, &replaced), c.expected) << c.utf8;
        EXPECT_EQ(replaced, c.replaced) << c.utf8;
    }
}

TEST(UnicodeText, AColumnsLetterComposesWithItsMarksWhereUnicodeHasOne) {
    struct Case {
        const char* text;
        char32_t letter, composed;
    };
    // The letter is read from the text as given and composed from its NFC form, so the two can
    // differ even for a single character, as the Angstrom sign shows.
    const Case cases[] = {
        {"e\xCC\x81", U'e', 0x00E9},       // e + acute
        {"s\xCC\xA6", U's', 0x0219},       // s + comma below
        {"q\xCC\x81", U'q', U'q'},         // no q with acute
        {"\xE2\x84\xAB", 0x212B, 0x00C5},  // NFC: the Angstrom sign is Å
        {"\xFF\xCC\x81", 0xFFFD, 0xFFFD},  // broken
    };
    for (const Case& c : cases) {
        const ColumnCharacter got = columnCharacter(c.text);
        EXPECT_EQ(got.letter, c.letter) << c.text;
        EXPECT_EQ(got.composed, c.composed) << c.text;
    }
}

TEST(UnicodeText, DecodingTellsBrokenBytes) {
    // The length is passed apart from the literal, so a sequence can be cut short without the
    // closing zero being taken for its next byte.
    const auto decode = [](const char* s, std::size_t n) {
        return decodeUtf8Char(reinterpret_cast<const std::uint8_t*>(s), n);
    };
    EXPECT_EQ(decode("\xC5\x81", 2).codePoint, 0x0141u);
    EXPECT_EQ(decode("\xF0\x9F\x98\x80", 4).length, 4);
    EXPECT_FALSE(decode("\xC5", 1).valid);              // cut short
    EXPECT_FALSE(decode("\xC0\x80", 2).valid);          // overlong
    EXPECT_FALSE(decode("\xED\xA0\x80", 3).valid);      // surrogate
    EXPECT_FALSE(decode("\xF4\x90\x80\x80", 4).valid);  // beyond U+10FFFF
    std::string s;
    // 0x20BA needs three bytes: its top four bits give E2, the middle six 82 and the low six BA.
    appendUtf8(s, 0x20BA);
    EXPECT_EQ(s, "\xE2\x82\xBA");
    EXPECT_TRUE(isValidUtf8("Łódź"));
    // E2 calls for two more bytes and only one is there.
    EXPECT_FALSE(isValidUtf8("\xE2\x82"));
}

}  // namespace
