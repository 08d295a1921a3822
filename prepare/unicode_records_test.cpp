#include "prepare/unicode_records.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/buffered_file.h"
#include "tests/support/test_runtime.h"

namespace {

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
        records.fieldText(0) = name;
        records.fieldText(1) = amount;
        ASSERT_TRUE(records.endRecord());
    }
    EXPECT_EQ(records.longest(0), 7);
    EXPECT_EQ(records.longest(1), 4);
    EXPECT_EQ(written(records, 2), "Łódź12  東京 -3.5       x   ");
}

// More records than are held in memory go through the scratch file, a
// record lying across two of its pieces; they come back in their order.
TEST_F(UnicodeRecordsTest, ManyRecordsComeBackWholeThroughTheScratchFile) {
    UnicodeRecords records(tp.platform.files, 3);
    std::string expected;
    for (int i = 0; i < 60000; ++i) {
        const std::string number = std::to_string(i);
        records.fieldText(0) = "Ș" + number;
        records.fieldText(1) = std::string(static_cast<std::size_t>(i % 7), 'a');
        records.fieldText(2) = "中";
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
