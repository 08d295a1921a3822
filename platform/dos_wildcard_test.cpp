#include "platform/dos_wildcard.h"

#include <gtest/gtest.h>

namespace {

TEST(DosWildcard, Matches) {
    const struct {
        const char* pattern;
        const char* name;
        bool match;
    } cases[] = {
        {"*.*", "REPORT.TXT", true},
        {"*.*", "NOEXT", true},
        {"*.*", "archive.tar.gz", true},
        {"*.QVR", "report.qvr", true},
        {"*.QVR", "REPORT.QVRX", false},
        {"*.QVR", "REPORT", false},
        {"*", "NOEXT", true},
        {"*", "REPORT.TXT", false},  // no dot: only names without an extension
        {"REPORT", "report", true},
        {"REPORT", "REPORT.TXT", false},
        {"REPORT.", "REPORT", true},
        {"?.QVR", "A.QVR", true},
        {"?.QVR", "AB.QVR", false},
        {"REPORT??.TXT", "REPORT1.TXT", true},
        {"REPORT??.TXT", "REPORT.TXT", true},  // "?" stands for nothing at the end of a part
        {"A?C", "AC", false},                  // but not in the middle
        {"REP*.T?T", "REPORT.TXT", true},
        {"REP*", "REPORT", true},
        {"*RT.TXT", "REPORT.TXT", true},
        {"LONGFILENAME.TEXT", "longfilename.text", true},
        {"LONGFILE.TXT", "LONGFILENAME.TXT", false},  // long names are not cut to 8.3
        {"*.*", ".hidden", true},
        {"**********************a.b", "xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx.b", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(matchesDosPattern(c.pattern, c.name), c.match) << c.pattern << " ~ " << c.name;
}

}  // namespace
