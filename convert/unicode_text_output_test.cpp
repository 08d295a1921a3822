/*
 * Checks how stored UTF-8 becomes output bytes, for text fields through UnicodeTextOutput and for
 * number and date fields through readAsCodePage437. Tables of cases cover each character set with
 * blanks stripped or kept, broken bytes and look-alikes. Separate tests cover the 255 character
 * limit, cleaned characters and the count of replaced ones.
 */
#include "convert/unicode_text_output.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/unicode_text.h"

namespace {

// Gives the stored byte count as the output size, so with blanks kept the result is as long as the
// stored text. The bytes are copied out because the span lasts only until the next call.
std::string fieldText(UnicodeTextOutput& out, const std::string& stored, bool keepBlanks) {
    const auto span = out.fieldText(reinterpret_cast<const std::uint8_t*>(stored.data()), stored.size(), keepBlanks,
                                    stored.size());
    return {span.begin(), span.end()};
}

struct TextCase {
    const char* what;
    OutputCharset set;
    bool keepBlanks;
    std::string stored;
    std::string expected;
};

// Literals such as "L\xF3" "dz" are split because a hex escape would take the "d" as another
// digit. "Łódź" with four blanks is 11 bytes in UTF-8 but 8 in Latin-1, so three more blanks fill
// it up.
TEST(UnicodeTextOutput, FieldTextInTheOutputsBytes) {
    const std::vector<TextCase> cases = {
        {"UTF-8 kept, blanks around stripped", OutputCharset::Utf8, false, "  Łódź Ștefan   ", "Łódź Ștefan"},
        {"UTF-8 kept in its byte width", OutputCharset::Utf8, true, "東京   ", "東京   "},
        {"broken bytes each a ?", OutputCharset::Utf8, false, "a\xC5 b\xFF\xC0\xAF z", "a? b??? z"},
        {"a character cut by the field's end", OutputCharset::Utf8, true, "ab\xE2\x82", "ab??"},
        {"Latin-1 look-alikes", OutputCharset::Latin1, false, "Łódź İstanbul € ₺",
         "L\xF3"
         "dz Istanbul EUR TL"},
        {"code page 437 look-alikes", OutputCharset::Cp437, false, "Ştefan é", "Stefan \x82"},
        {"single bytes filled to the byte width", OutputCharset::Latin1, true, "Łódź    ",
         "L\xF3"
         "dz       "},
        // Each of these takes three bytes and spells out longer.
        {"single bytes cut to the byte width", OutputCharset::Latin1, true, "€€", "EUREUR"},
        {"single bytes cut to the byte width", OutputCharset::Latin1, true, "€€ ", "EUREUR "},
        {"a spelled form cut to the byte width", OutputCharset::Cp437, true, "⑽", "(10"},
        {"controls left to the output's clean-up", OutputCharset::Utf8, false, "a\tb\x1a", "a\tb\x1a"},
    };
    for (const TextCase& c : cases) {
        UnicodeTextOutput out(c.set, {});
        EXPECT_EQ(fieldText(out, c.stored, c.keepBlanks), c.expected) << c.what;
    }
}

// Each "ж" takes two bytes: 300 are 600 bytes, and the first 255 characters are 510. A limit
// counted in bytes would give a different text.
TEST(UnicodeTextOutput, FirstCharactersCountNeverHalfOfOne) {
    std::string stored;
    for (int i = 0; i < 300; ++i) stored += "ж";
    UnicodeTextOutput out(OutputCharset::Utf8, {});
    std::string want;
    for (int i = 0; i < 255; ++i) want += "ж";
    EXPECT_EQ(fieldText(out, stored, false), want);
    // Kept blanks keep the whole field.
    EXPECT_EQ(fieldText(out, stored, true), stored);
}

TEST(UnicodeTextOutput, CleanedCharacterOfCodePage437IsReplacedAsACharacter) {
    // The delimiter 0x82 is é: é goes, the bytes of other letters stay.
    UnicodeTextOutput out(OutputCharset::Utf8, {{0x82, ' '}});
    EXPECT_EQ(fieldText(out, "café Ţ", false), "caf  Ţ");
    // The stored text has 7 bytes. "é" shrinks from two bytes to one blank, and the fill adds one
    // at the end.
    EXPECT_EQ(fieldText(out, "é     ", true), "       ");
}

// Latin-1 has "ó" but not "Ł", "ź" or "Ş", which makes three. The broken byte is already an ASCII
// "?" when the set is converted.
TEST(UnicodeTextOutput, ReplacedCharactersAreCounted) {
    UnicodeTextOutput out(OutputCharset::Latin1, {});
    fieldText(out, "Łódź", false);
    fieldText(out, "Ş\xFF", true);
    // A broken byte is no character that the set lacks.
    EXPECT_EQ(out.replaced(), 3);
    UnicodeTextOutput utf8(OutputCharset::Utf8, {});
    fieldText(utf8, "Łódź", false);
    EXPECT_EQ(utf8.replaced(), 0);
}

struct NumberCase {
    const char* what;
    FieldDescriptor field;
    std::string stored;
    std::string expected;
};

// With form left at 0 the field has no report form, so a byte above 0x7F in its text always
// becomes "?".
FieldDescriptor numberField(char form = 0, char decimal = 0, char group = 0) {
    FieldDescriptor f;
    f.type = 'N';
    f.form = form;
    f.formDetail = decimal;
    f.formGroup = group;
    return f;
}

// Expected texts are as long in bytes as the stored ones. "€" takes three bytes and so does "EUR",
// while "£" shrinks from two to one and leaves a blank at the end. The date's "ä" stays because
// only number fields get "?".
TEST(UnicodeTextOutput, NumbersAndDatesAreReadInCodePage437) {
    FieldDescriptor date;
    date.form = 'D';
    date.formDetail = 'D';
    const std::vector<NumberCase> cases = {
        {"plain digits as they are", numberField(), " 1,234.50", " 1,234.50"},
        {"a no-break blank as a blank", numberField('N', ',', ' '),
         "1\xC2\xA0"
         "234,5",
         "1 234,5 "},
        {"the euro sign as its code", numberField('N', ',', '.'), "1.234,50 €", "1.234,50 EUR"},
        {"the pound sign as code page 437 has it", numberField('N', '.', ','), "£12.50",
         "\x9C"
         "12.50 "},
        {"text that is no number: ? for the rest", numberField(), "Ωmega", "?mega "},
        {"broken UTF-8", numberField(), "1\xC5", "1?"},
        {"a date keeps its letters", date, "3. März", "3. M\x84rz "},
    };
    for (const NumberCase& c : cases) {
        // The function writes over its input, so it works on a copy.
        std::string text = c.stored;
        readAsCodePage437(c.field, reinterpret_cast<std::uint8_t*>(text.data()), static_cast<int>(text.size()));
        EXPECT_EQ(text, c.expected) << c.what;
    }
}

}  // namespace
