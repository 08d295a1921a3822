/*
 * Holds isBlankField, which looks at raw record bytes, to the answers isBlankValue gives for the
 * same text as a string. Chosen texts come first, then 20000 generated ones, and both go through
 * one helper that puts foreign bytes behind the field.
 */
#include "convert/number_text.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "common/report_values.h"

namespace {

// A field's text as the record window holds it: bytes that are no part of
// it after it, which the check may read but must not heed.
bool blankAsStored(const std::string& text, char after) {
    std::vector<char> bytes(text.begin(), text.end());
    // Keeps a read of up to 16 bytes past the field inside the vector. If those bytes counted, " "
    // followed by 'x' would come out as not blank.
    bytes.resize(text.size() + 16, after);
    return isBlankField(bytes.data(), static_cast<int>(text.size()));
}

TEST(BlankField, AsABlankValue) {
    const std::vector<std::string> cases = {
        "",
        " ",
        "\xff",
        " \xff  ",
        "0",
        "  1",
        "1  ",
        "-",
        std::string(15, ' ') + ".",
        std::string(16, ' '),
        std::string(17, ' '),
        std::string(16, ' ') + "5",
        std::string(31, ' ') + "\t",
        std::string(255, ' '),
        std::string(254, ' ') + "N",
        "N/A",
    };
    for (const std::string& text : cases)
        for (const char after : {' ', 'x'})
            EXPECT_EQ(blankAsStored(text, after), isBlankValue(text)) << '"' << text << '"';
}

TEST(BlankField, RandomTextsAsABlankValue) {
    // A fixed seed gives the same texts in each run, so a failure can be repeated.
    std::mt19937 random(25);
    const char bytes[] = {' ', ' ', ' ', ' ', '\xff', '1', '-', '\0', '\t', '\xa0'};
    for (int i = 0; i < 20000; ++i) {
        std::string text(random() % 40, ' ');
        if (!text.empty() && random() % 2 == 0) text[random() % text.size()] = bytes[random() % sizeof bytes];
        for (char& c : text)
            if (random() % 16 == 0) c = bytes[random() % sizeof bytes];
        ASSERT_EQ(blankAsStored(text, static_cast<char>(random())), isBlankValue(text)) << '"' << text << '"';
    }
}

}  // namespace
