#include "convert/number_text.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "common/report_values.h"
#include "common/text_utils.h"

namespace {

constexpr int slack = 16;
constexpr int formatRoom = 255;

// A field's text as the record window holds it: bytes that are no part of
// it before and after, which the field path may read but must not heed.
struct StoredText {
    std::vector<char> bytes;
    int n;

    StoredText(const std::string& text, std::mt19937& random) : bytes(text.size() + 2 * slack), n(int(text.size())) {
        for (char& c : bytes) c = static_cast<char>(random() % 2 == 0 ? "0123456789.-, "[random() % 14] : random());
        std::copy(text.begin(), text.end(), bytes.begin() + slack);
    }
    char* text() { return bytes.data() + slack; }
};

// Each path's output with a fence after its room, which nothing may touch.
std::string fenced(int room, const std::function<std::size_t(char*)>& write) {
    std::vector<char> out(static_cast<std::size_t>(room) + slack, '\x01');
    const std::size_t n = write(out.data());
    for (std::size_t i = static_cast<std::size_t>(room); i < out.size(); ++i)
        if (out[i] != '\x01') return "wrote past its room";
    return std::string(out.data(), std::min(n, out.size()));
}

void expectSameAsBefore(const std::string& text, std::mt19937& random) {
    const std::size_t n = text.size();
    StoredText stored(text, random);
    EXPECT_EQ(isBlankField(stored.text(), stored.n), isBlankValue(text)) << '"' << text << '"';
    const int cleanRoom = std::max(int(n) + 1, 33);
    const std::string cleaned = fenced(cleanRoom,
                                       [&](char* out) { return cleanNumberField(stored.text(), stored.n, out); });
    std::string before(n + 1, '\0');
    before.resize(normaliseNumberCharsTo(text.data(), n, before.data()));
    EXPECT_EQ(cleaned, before) << '"' << text << '"';
    for (const int width : {-1, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 12, 16, 17, 20, 33, 238, 239, 240, 255, 300})
        for (const int decimals : {-2, 0, 1, 2, 3, 4, 5, 9, 16, 17, 40}) {
            const std::string formatted = fenced(formatRoom, [&](char* out) {
                return formatNumberField(stored.text(), stored.n, width, decimals, out);
            });
            std::string copy = text;
            char reference[formatRoom];
            const std::string expected(reference, formatNumberChars(copy.data(), n, width, decimals, reference));
            ASSERT_EQ(formatted, expected) << '"' << text << "\" width " << width << " decimals " << decimals;
        }
    EXPECT_EQ(std::string(stored.text(), n), text) << "the stored text is left as it is";
}

TEST(NumberField, EdgeCasesAsBefore) {
    std::mt19937 random(1);
    const std::vector<std::string> cases = {
        "",
        " ",
        "      ",
        "-",
        "  -",
        "-0",
        "  -0",
        "0",
        "000",
        "  0.00",
        ".",
        "1.",
        ".5",
        "  .50",
        "-.5",
        "-.0",
        "-0.00",
        "1,234.5",
        "  1,234.50",
        "-1,234,567.891",
        "12-",
        "  12.50-",
        "1.2.3",
        "1..",
        "N/A",
        "   N/A",
        "+5",
        " +1,2",
        "1 234",
        "1, 2 3.4",
        "1.2,3",
        "1.20 ",
        "1.2 3",
        "1.5,",
        "0-5",
        "--5",
        "-.",
        "-,",
        ",,,",
        "\xff",
        " \xff ",
        "\xff"
        "12",
        "12345678901234567",
        "1234567890123456",
        "123456789012345.6",
        "9.999999999",
        "0.001",
        "00012",
        "-00012",
        "               1",
        "                 1.25",
        "                 -0.5",
        std::string(40, ' ') + "123",
        std::string(200, ' ') + "-1,234.5",
        std::string(255, ' '),
        std::string(254, ' ') + "7",
        "1" + std::string(30, '0'),
        "1.2e5",
        "#",
        "12a",
        "1.5\t",
        "1,,2",
    };
    for (const std::string& text : cases) expectSameAsBefore(text, random);
}

// Texts built to be mostly plain numbers, with every kind of flaw now and then.
std::string randomNumberText(std::mt19937& random) {
    const auto chance = [&](int percent) { return int(random() % 100) < percent; };
    std::string s(random() % 12, ' ');
    if (chance(30)) s += '-';
    const int whole = int(random() % 10);
    for (int i = 0; i < whole; ++i) {
        s += char('0' + (chance(20) ? 0 : random() % 10));
        if (chance(15)) s += ',';
        if (chance(3)) s += ' ';
    }
    if (chance(60)) {
        s += '.';
        const int fraction = int(random() % 6);
        for (int i = 0; i < fraction; ++i) s += char('0' + (chance(40) ? 0 : random() % 10));
    }
    if (chance(10)) s += std::string(random() % 4, ' ');
    if (chance(10)) {
        const char flaws[] = {'-', '.', '+', ',', ' ', 'N', '/', '\xff', '\t', 'e', '0'};
        s.insert(random() % (s.size() + 1), 1, flaws[random() % sizeof flaws]);
    }
    if (chance(3)) s.insert(0, std::string(random() % 40, ' '));
    return s;
}

TEST(NumberField, RandomTextsAsBefore) {
    std::mt19937 random(25);
    for (int i = 0; i < 20000; ++i) {
        expectSameAsBefore(randomNumberText(random), random);
        if (testing::Test::HasFatalFailure()) return;
    }
}

TEST(NumberField, AnyBytesAsBefore) {
    std::mt19937 random(7);
    const std::string alphabet = "0123456789   ,.-+N/A\xff";
    for (int i = 0; i < 5000; ++i) {
        std::string s(random() % 20, ' ');
        for (char& c : s) c = alphabet[random() % alphabet.size()];
        expectSameAsBefore(s, random);
        if (testing::Test::HasFatalFailure()) return;
    }
}

}  // namespace
