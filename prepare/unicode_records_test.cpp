#include "prepare/unicode_records.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/buffered_file.h"
#include "tests/support/test_runtime.h"

namespace {

void cut(UnicodeRecords& records, std::size_t k, const std::string& text) { records.put(k, 0, text, 0); }

class UnicodeRecordsTest : public RuntimeTest {
protected:
    // The records as writeTo gives them, each field as wide as its longest.
    std::string written(UnicodeRecords& records, std::size_t fields) {
        std::vector<std::int32_t> widths;
        for (std::size_t k = 0; k < fields; ++k) widths.push_back(records.longest(k));
        EXPECT_TRUE(rt.bufferedOutput.openOutput("OUT.QVR", true));
        EXPECT_TRUE(records.writeTo(rt.bufferedOutput, widths));
        rt.bufferedOutput.closeOutput();
        return tp.readFile("OUT.QVR");
    }
};

TEST_F(UnicodeRecordsTest, FieldsTakeTheWidthOfTheirLongestTextInBytes) {
    UnicodeRecords records(tp.platform.files, 2);
    const std::vector<std::pair<std::string, std::string>> rows = {{"Łódź", "12"}, {"東京", "-3.5"}, {"", "x"}};
    for (const auto& [name, amount] : rows) {
        cut(records, 0, name);
        cut(records, 1, amount);
        ASSERT_TRUE(records.endRecord());
    }
    EXPECT_EQ(records.longest(0), 7);
    EXPECT_EQ(records.longest(1), 4);
    EXPECT_EQ(written(records, 2), "Łódź12  東京 -3.5       x   ");
}

// A field may be cut in pieces (one for each line), and one left out of a
// record has no text there.
TEST_F(UnicodeRecordsTest, FieldsCutInPiecesOrLeftOut) {
    UnicodeRecords records(tp.platform.files, 3);
    cut(records, 0, "Ł");
    cut(records, 0, "ódź");
    cut(records, 2, "z");
    ASSERT_TRUE(records.endRecord());
    cut(records, 1, "東");
    ASSERT_TRUE(records.endRecord());
    ASSERT_TRUE(records.endRecord());
    EXPECT_EQ(records.longest(0), 7);
    EXPECT_EQ(records.longest(1), 3);
    EXPECT_EQ(written(records, 3), "Łódź   z       東            ");
}

// A record wider than the output block is written all the same.
TEST_F(UnicodeRecordsTest, ARecordWiderThanTheOutputBlockIsWrittenWhole) {
    UnicodeRecords records(tp.platform.files, 2);
    const std::string wide(BufferedFile::blockSize, 'w');
    cut(records, 0, wide);
    cut(records, 1, "Ł");
    ASSERT_TRUE(records.endRecord());
    cut(records, 1, "x");
    ASSERT_TRUE(records.endRecord());
    EXPECT_TRUE(written(records, 2) == wide + "Ł" + std::string(BufferedFile::blockSize, ' ') + "x ");
}

// More records than are held in memory go through the scratch file in
// several pieces; they come back in their order.
TEST_F(UnicodeRecordsTest, ManyRecordsComeBackWholeThroughTheScratchFile) {
    UnicodeRecords records(tp.platform.files, 3);
    std::string expected;
    for (int i = 0; i < 60000; ++i) {
        const std::string number = std::to_string(i);
        cut(records, 0, "Ș" + number);
        cut(records, 1, std::string(static_cast<std::size_t>(i % 7), 'a'));
        cut(records, 2, "中");
        ASSERT_TRUE(records.endRecord());
        const std::size_t as = static_cast<std::size_t>(i % 7);
        expected += "Ș" + number + std::string(5 - number.size(), ' ') + std::string(as, 'a') +
                    std::string(6 - as, ' ') + "中";
    }
    const std::string got = written(records, 3);
    EXPECT_EQ(got.size(), expected.size());
    EXPECT_TRUE(got == expected);
}

}  // namespace
