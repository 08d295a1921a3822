// The help file QVCARVE reads: its form and a section for every screen.
#include <gtest/gtest.h>

#include "common/help_viewer.h"
#include "common/runtime.h"
#include "common/screen.h"
#include "tests/support/test_platform.h"

namespace {

// Both tests share this text, so the form checked in the first is the form whose sections the
// second loads.
const std::string helpFile = readSourceFile("help/QVCARVE.HLP");

// Text after the last CR LF is dropped: "a", CR LF, "b" gives only "a". The caller therefore has
// to check first that the text ends with the pair.
std::vector<std::string> linesOf(const std::string& text) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    for (std::size_t end; (end = text.find("\r\n", start)) != std::string::npos; start = end + 2)
        lines.push_back(text.substr(start, end - start));
    return lines;
}

TEST(QvcarveHelpFile, LinesEndWithCrLfAndFitTheHelpWindow) {
    ASSERT_FALSE(helpFile.empty());
    ASSERT_EQ(helpFile.substr(helpFile.size() - 2), "\r\n");
    std::string withoutPairs = helpFile;
    // With the CR LF pairs taken out, a CR or LF still left belongs to no pair.
    for (std::size_t p; (p = withoutPairs.find("\r\n")) != std::string::npos;) withoutPairs.erase(p, 2);
    EXPECT_EQ(withoutPairs.find_first_of("\r\n"), std::string::npos) << "a lone CR or LF";
    for (const std::string& line : linesOf(helpFile)) {
        EXPECT_LE(encodedWidth(line), 43) << line;
        // This limit counts bytes, so it can fail for a line of multibyte characters that keeps
        // within the width above.
        EXPECT_LE(line.size(), 53u) << line;
    }
}

TEST(QvcarveHelpFile, EveryContextHasASection) {
    TestPlatform tp;
    tp.writeFile("QVCARVE.HLP", helpFile);
    Runtime rt(tp.platform, {});
    const char* markers[] = {"10", "11", "12", "13", "14", "20", "21", "30", "31", "40", "41", "42", "43",
                             "44", "45", "46", "47", "60", "70", "71", "80", "82", "83", "84", "85", "H"};
    for (const char* marker : markers) {
        // A new vector for each marker, so that the count below can't include lines of an earlier
        // section.
        std::vector<ShortString> lines;
        ASSERT_TRUE(loadHelpSection(rt, "QVCARVE.HLP", marker, lines)) << marker;
        EXPECT_GE(lines.size(), 3u) << marker;
    }
    // The file's last text line is shown too.
    std::vector<ShortString> last;
    ASSERT_TRUE(loadHelpSection(rt, "QVCARVE.HLP", "71", last));
    EXPECT_EQ(last.back(), " Ins cancels the block.");
}

}  // namespace
