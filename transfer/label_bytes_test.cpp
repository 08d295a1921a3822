#include "transfer/label_bytes.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(LabelBytes, Utf8TextInTheSetOfWorksheetLabels) {
    const struct {
        const char* utf8;
        std::string label;
    } cases[] = {
        {"Łódź", "L\242dz"},
        {"Ștefan", "Stefan"},
        {"Þór", "\xE8\xA2r"},  // 850 has the thorn that code page 437 lacks
        {"Αθήνα", "?????"},
        {"東京", "??"},
        {"€ 5", "EUR 5"},
        {"Ørsted Ñandú", "\235rsted \245and\243"},
        {"cafe\xCC\x81", "caf\x82"},                       // a combining mark composed with its letter
        {"\xE2\x94\x80\xC4\xB1\xC6\x92", "\xC4\xD5\x9F"},  // box line, dotless i, florin: 850's beyond Latin-1
        {"a\377b\303", "a?b?"},                            // broken UTF-8: a '?' for each broken byte
        {"tab\there", "tab\there"},
    };
    for (const auto& c : cases) EXPECT_EQ(labelBytesFromUtf8(c.utf8), c.label) << c.utf8;
}

TEST(LabelBytes, ALimitNeverCutsACharacterOrItsLookAlike) {
    const struct {
        const char* utf8;
        std::size_t most;
        std::string label;
    } cases[] = {
        {"Þór", 2, "\xE8\xA2"}, {"ab€", 4, "ab"},  // "EUR" does not fit whole
        {"ab€", 5, "abEUR"},    {"cafe\xCC\x81!", 4, "caf\x82"},
        {"東京", 1, "?"},
    };
    for (const auto& c : cases) EXPECT_EQ(labelBytesFromUtf8(c.utf8, c.most), c.label) << c.utf8 << " " << c.most;
}

TEST(LabelBytes, CodePage437TextTakesThe850Bytes) {
    // e acute and u umlaut are where they were; the cent sign and the
    // Greek alpha move or become look-alikes.
    EXPECT_EQ(labelBytesForReaders("\x82\x81\x9B\xE0 plain"), "\202\201\275a plain");
}

}  // namespace
