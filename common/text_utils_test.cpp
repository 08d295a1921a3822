/*
 * Checks the text helpers against tables of inputs and the exact bytes expected back. Edits that
 * work in place go through checkEdits, which gives the edit a fresh copy for each row. Number
 * clean-up is run through both its in-place and its copying form on the same rows, so the two have
 * to agree. Formatting is judged by the returned length and the bytes together.
 */
#include "common/text_utils.h"

#include <functional>

#include <gtest/gtest.h>

namespace {

struct EditCase {
    const char* input;
    const char* expected;
};

// Taking a std::function lets one helper serve plain functions such as trim and a lambda that
// fixes padRight's width.
void checkEdits(const std::function<void(ShortString&)>& edit, std::initializer_list<EditCase> cases) {
    for (const EditCase& c : cases) {
        ShortString s = c.input;
        edit(s);
        EXPECT_EQ(s, c.expected) << "input \"" << c.input << "\"";
    }
}

TEST(TextUtils, UpperCaseAndTrimming) {
    // Only a to z change: the byte 0x84 lies outside that range and stays, while the m after it
    // becomes M.
    checkEdits(upperCase, {{"abc xyz-09", "ABC XYZ-09"}, {"\x84m", "\x84M"}});
    checkEdits(trim, {{"   ", ""}, {"  a b  ", "a b"}, {"\ta ", "\ta"}, {"", ""}});
    checkEdits(trimLeft, {{"  a  ", "a  "}, {"   ", ""}});
    checkEdits(trimRight, {{"  a  ", "  a"}, {"   ", ""}});
    // padRight trims both ends before filling, so " AB " becomes AB and three blanks. A text
    // already longer than the width is not cut.
    checkEdits([](ShortString& s) { padRight(s, 5); }, {{" AB ", "AB   "}, {"ABCDEFG", "ABCDEFG"}});
}

TEST(TextUtils, Characters) {
    ShortString s = "1,234,5";
    deleteAll(',', s);
    EXPECT_EQ(s, "12345");

    const CharSet yesNo = charSetOf("YyNn");
    EXPECT_TRUE(yesNo.test('y'));
    EXPECT_FALSE(yesNo.test('x'));
    EXPECT_EQ(yesNo.count(), 4u);
    // A range ending at 255 only terminates because charRange counts in an int, which can reach
    // 256.
    EXPECT_EQ(charRange(0, 255).count(), 256u);
    // 0x21 to 0x7E inclusive makes 126 - 33 + 1 = 94 codes.
    EXPECT_EQ(charRange('!', '~').count(), 94u);
    EXPECT_FALSE(charRange('!', '~').test(' '));
}

TEST(TextUtils, NumbersAsText) {
    EXPECT_EQ(hex4(0x1D23), "1D23");
    EXPECT_EQ(hex4(10), "000A");
    EXPECT_EQ(hex4(0xFFFF), "FFFF");
    EXPECT_EQ(hexDigit(0x3C), 'C');
    EXPECT_EQ(intText(-32768), "-32768");

    struct PadCase {
        long n;
        int width;
        char pad;
        const char* expected;
    };
    // Zeros go in after the minus sign but blanks go before it. A number wider than the width
    // keeps its digits.
    const PadCase cases[] = {
        {-42, 6, '0', "-00042"}, {42, 6, ' ', "    42"},       {-42, 6, ' ', "   -42"},
        {7, 6, '0', "000007"},   {1234567, 3, '0', "1234567"},
    };
    for (const PadCase& c : cases) EXPECT_EQ(intTextPadded(c.n, c.width, c.pad), c.expected) << c.n;
}

TEST(TextUtils, NormaliseNumberText) {
    // Leading zeros are skipped only up to the first other character, so the sign in "-00"
    // protects the zeros after it. In "1.0.0" the last zero and then the bare point go, leaving
    // "1.0".
    const EditCase cases[] = {
        {" 1,234.50", "1234.5"},
        {"+007", "7"},
        {"0.0", "0"},
        {".5", "0.5"},
        {"12.", "12"},
        {"-0.50", "-0.5"},
        {"", "0"},
        {"000", "0"},
        {"100", "100"},
        {"0.05", "0.05"},
        {"-.5", "-.5"},
        {"   ", "0"},
        {"0 0.5", "0.5"},
        {".000", "0"},
        {"-00", "-00"},
        {"1.0.0", "1.0"},
        {"#", "#"},
        {"        ", "0"},
        {"          1,234.50", "1234.5"},
        {"         .5", "0.5"},
    };
    for (const EditCase& c : cases) {
        ShortString s = c.input;
        normaliseNumberText(s);
        EXPECT_EQ(s, c.expected) << "input \"" << c.input << "\"";
        const ShortString input = c.input;
        // One byte more than the input, since ".5" grows to "0.5".
        ShortString to(input.size() + 1, '?');
        to.resize(normaliseNumberCharsTo(input.data(), input.size(), to.data()));
        EXPECT_EQ(to, c.expected) << "bytes to \"" << c.input << "\"";
    }
}

TEST(TextUtils, FormatNumberText) {
    struct FormatCase {
        const char* input;
        int width, decimals;
        const char* expected;
    };
    const FormatCase cases[] = {
        {"1234.567", 8, 2, " 1234.56"},  // cut, not rounded
        {"5", 8, 2, "    5.00"},
        {"123456", 8, 2, "       #"},
        {"123456789", 8, 0, "       #"},
        {"12.5", 8, 0, "     12."},
        {"-.5", 6, 1, "   -.5"},
        {" 1,234.5", 10, 3, "  1234.500"},
        {"0.0", 4, 0, "   0"},
        {"12345678", 8, 0, "12345678"},
        {"7", 3, -1, "  7"},
        {"7", 0, 0, "#"},
        {"7", -2, 0, "#"},
        {"7", 1, 0, "7"},
        {"12", 1, 0, "#"},
        {"7", 1, 1, "#"},
        {"99.99", 2, 0, " #"},
        {"0.5", 3, 0, " 0."},
        {"12.", 5, 0, "   12"},
        {"1.0.0", 5, 0, "   1."},
        {".5", 4, 2, "0.50"},
        {".5", 3, 2, "  #"},
        {"-.5", 4, 2, "-.50"},
        {"-0.50", 5, 2, "-0.50"},
        {"0.001", 5, 2, " 0.00"},
        {"1,234.50", 9, 2, "  1234.50"},
        {"   ", 3, 1, "0.0"},
        {"#", 4, 1, " #.0"},
        {"          1,234.5", 12, 2, "     1234.50"},
        {"           .5", 20, 1, "                 0.5"},
    };
    for (const FormatCase& c : cases) {
        ShortString bytes = c.input;
        // Sized by the function's working room, not by the width: even a result one column wide
        // starts with a sixteen-byte copy of blanks.
        char out[255];
        EXPECT_EQ(ShortString(out, formatNumberChars(bytes.data(), bytes.size(), c.width, c.decimals, out)), c.expected)
            << "bytes " << c.input << " width " << c.width << " decimals " << c.decimals;
    }
    ShortString wide = "5";
    char out[255];
    // The width is capped at 255, which leaves 254 blanks in front of the digit.
    EXPECT_EQ(ShortString(out, formatNumberChars(wide.data(), wide.size(), 300, 0, out)), ShortString(254, ' ') + "5");
}

}  // namespace
