/*
 * Checks the choice of backup names from lists of names alone; no file or Runtime is involved.
 */
#include "common/file_replacement.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Only digits between ".~" and "~" make a numbered backup, so ".~x~" and ".~~" are ignored. The
// numbers are compared as numbers: 10 beats 9, giving 11.
TEST(BackupName, SimpleWhileNoneExistsThenNumberedAfterTheHighest) {
    const struct {
        std::vector<std::string> names;
        const char* backup;
    } cases[] = {
        {{}, "SALES.CSV~"},
        {{"SALES.CSV", "OTHER.CSV~", "SALES.CSV.~x~", "SALES.CSV.~~", "SALES.CSVX~"}, "SALES.CSV~"},
        {{"SALES.CSV~"}, "SALES.CSV.~1~"},
        {{"sales.csv~"}, "SALES.CSV.~1~"},
        {{"SALES.CSV~", "SALES.CSV.~1~", "SALES.CSV.~2~"}, "SALES.CSV.~3~"},
        {{"SALES.CSV.~2~"}, "SALES.CSV.~3~"},  // numbered ones exist: numbered, without a gap filled
        {{"SALES.CSV~", "Sales.Csv.~9~", "SALES.CSV.~10~"}, "SALES.CSV.~11~"},
    };
    for (const auto& c : cases) EXPECT_EQ(backupNameFor("SALES.CSV", c.names), c.backup) << c.names.size();
    EXPECT_EQ(backupNameFor("C:\\DATA\\SALES.CSV", {"SALES.CSV~"}), "C:\\DATA\\SALES.CSV.~1~");
}

// The second list holds "feat.WK1~", which blocks the simple name despite its case, while the
// result keeps the spelling "FEAT.wk1".
TEST(BackupName, KeepsTheCaseOfTheFileItKeeps) {
    EXPECT_EQ(backupNameFor("FEAT.WK1", {"FEAT.wk1"}), "FEAT.wk1~");
    EXPECT_EQ(backupNameFor("FEAT.WK1", {"FEAT.wk1", "feat.WK1~"}), "FEAT.wk1.~1~");
    EXPECT_EQ(backupNameFor("C:\\DATA\\FEAT.WK1", {"Feat.Wk1"}), "C:\\DATA\\Feat.Wk1~");
}

}  // namespace
