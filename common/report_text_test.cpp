#include "common/report_text.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <tuple>
#include <vector>

#include "common/report_text_steps.h"

namespace {

// The steps of every instruction set must tell a report alike: each test
// here runs with the widest the processor has, with the narrow ones, and
// with those of plain C++.
enum class Steps { wide, narrow, scalar };

constexpr int longest = longestReportLine;

const ReportSteps* stepsFor(Steps steps) {
    if (steps == Steps::wide) return nullptr;  // the widest
    const ReportSteps* sse2 = sse2ReportSteps();
    return steps == Steps::narrow && sse2 != nullptr ? sse2 : &scalarReportSteps();
}

class EachWay : public ::testing::TestWithParam<Steps> {
protected:
    void SetUp() override { useReportSteps(stepsFor(GetParam())); }
    void TearDown() override { useReportSteps(nullptr); }
};
INSTANTIATE_TEST_SUITE_P(Steps, EachWay, ::testing::Values(Steps::wide, Steps::narrow, Steps::scalar),
                         [](const ::testing::TestParamInfo<Steps>& info) {
                             return info.param == Steps::wide     ? "Wide"
                                    : info.param == Steps::narrow ? "Narrow"
                                                                  : "Scalar";
                         });

struct Decoded {
    std::string text;
    std::int64_t invalid = 0;
    std::int64_t replaced = 0;
};

// The model for the other helpers: one byte per call, so every character of several bytes is
// carried from call to call in the decoder's state.
Decoded decode(const std::string& bytes) {
    Decoded d;
    Utf8ToCp437 decoder;
    auto put = [&d](std::uint8_t c) { d.text.push_back(static_cast<char>(c)); };
    for (char c : bytes) decoder.feed(static_cast<std::uint8_t>(c), put);
    // Without finish a cut character would vanish: "a" followed by F0 9F 98 gives its '?' and its
    // count in invalid only here, so the counters are read afterwards.
    decoder.finish(put);
    d.invalid = decoder.invalid;
    d.replaced = decoder.replaced;
    return d;
}

// The characters of the same bytes through decodeRun wherever it takes
// them, feed elsewhere; decodeRun is given at most `most` bytes at once.
std::string decodeInRuns(const std::string& bytes, std::size_t most) {
    std::string text;
    Utf8ToCp437 decoder;
    auto put = [&text](std::uint8_t c) { text.push_back(static_cast<char>(c)); };
    // What lies beyond the bytes given is read but changes nothing.
    const std::string padded = bytes + std::string(Utf8ToCp437::runSlack, '\xC3');
    // The padding is as long as runSlack, so even the last run may read its 15 bytes beyond n
    // inside the string. C3 starts a character, so a run that wrongly went on past n would show in
    // the text.
    const auto* p = reinterpret_cast<const std::uint8_t*>(padded.data());
    for (std::size_t i = 0; i < bytes.size();) {
        // decodeRun may start only between characters. With most = 1, C3 A9 is cut for decodeRun,
        // which takes nothing; feed gets C3, the decoder is then pending, and A9 goes straight to
        // feed.
        if (!decoder.pending()) {
            const std::size_t n = std::min(most, bytes.size() - i);
            std::string out(n + Utf8ToCp437::runSlack, '\0');
            std::size_t produced = 0;
            const std::size_t used = decoder.decodeRun(p + i, n, reinterpret_cast<std::uint8_t*>(out.data()), produced);
            // Only the first `produced` characters count: there are fewer than bytes used when a
            // character has two or three bytes, and what a run writes behind them is slack.
            text.append(out, 0, produced);
            i += used;
            if (used > 0) continue;
            if (i == bytes.size()) break;
        }
        // Reached when the run took nothing or a character is pending. Feeding one byte moves i
        // on, so the loop ends even for bytes that decodeRun leaves alone each time.
        decoder.feed(p[i++], put);
    }
    decoder.finish(put);
    return text;
}

// The characters of the bytes taken whole, or "(refused)".
std::string decodedWhole(const std::string& bytes) {
    // The room beyond the text is required by decodeWhole, which may write up to wholeSlack bytes
    // past its length; the string is cut to the real characters after success.
    std::string out(bytes.size() + Utf8ToCp437::wholeSlack, '\0');
    std::size_t produced = 0;
    if (!Utf8ToCp437::decodeWhole(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size(),
                                  reinterpret_cast<std::uint8_t*>(out.data()), produced))
        return "(refused)";
    out.resize(produced);
    return out;
}

// Gives n characters in 2n bytes, so the width of a line depends on how it is read: n = 200 is 400
// columns as bytes, which is cut, but 200 as UTF-8, which is not.
std::string repeatedUtf8(int n) {
    std::string s;
    for (int i = 0; i < n; ++i) s += "\xC3\xA9";
    return s;
}

std::string repeatedText(const std::string& text, int n) {
    std::string s;
    for (int i = 0; i < n; ++i) s += text;
    return s;
}

// Each piece lies in memory of its own size, so that the sanitizers find a
// byte read beyond it.
ReportScan scanInPieces(const std::string& bytes, std::size_t piece) {
    ReportScanner scanner;
    for (std::size_t at = 0; at < bytes.size(); at += piece) {
        const std::size_t n = std::min(piece, bytes.size() - at);
        const std::vector<std::uint8_t> exact(bytes.begin() + at, bytes.begin() + at + n);
        scanner.scan(exact.data(), n);
    }
    return scanner.finish();
}

struct DecodeCase {
    const char* what;
    std::string bytes;
    std::string cp437;
    int invalid;
    int replaced;
};

TEST_P(EachWay, EveryCharacterIsOneByteAndEveryFaultOneQuestionMark) {
    const DecodeCase cases[] = {
        {"ASCII and controls", "a\tb\x01", "a\tb\x01", 0, 0},
        {"two, three bytes", "\xC3\xA9\xC3\xBC\xE2\x95\x94\xCE\xB1", "\x82\x81\xC9\xE0", 0, 0},
        {"no-break space", "\xC2\xA0", "\xFF", 0, 0},
        {"look-alike letters", "\xC5\x82\xC5\x81\xC3\xB5\xC3\x98", "lLoO", 0, 4},
        {"look-alike punctuation",
         "\xE2\x80\x9C"
         "a\xE2\x80\x9D \xE2\x80\x93 \xE2\x88\x92"
         "1",
         "\"a\" - -1", 0, 4},
        {"glyphs of the control range", "\xE2\x98\xBA\xE2\x86\x92\xE2\x80\xA2", "?>\xF9", 0, 3},
        {"four bytes, beyond code page 437", "\xF0\x9F\x98\x80x", "?x", 0, 1},
        {"zero width",
         "\xEF\xBB\xBF"
         "a\xE2\x80\x8B"
         "b",
         "ab", 0, 0},
        {"a combining accent is lost", "e\xCC\x81", "e", 0, 1},
        {"lone continuation",
         "\x80"
         "a\xBF",
         "?a?", 2, 0},
        {"start without continuation",
         "\xC3"
         "a\xE2\x82"
         "b",
         "?a?b", 2, 0},
        {"cut by the end", "a\xF0\x9F\x98", "a?", 1, 0},
        {"overlong two bytes", "\xC0\xAF\xC1\xBF", "????", 4, 0},
        {"overlong three bytes", "\xE0\x80\xAF", "???", 3, 0},
        {"overlong four bytes", "\xF0\x8F\xBF\xBF", "????", 4, 0},
        {"surrogate", "\xED\xA0\x80", "???", 3, 0},
        {"beyond U+10FFFF", "\xF4\x90\x80\x80\xF5\x80", "??????", 6, 0},
        {"bytes that start nothing", "\xF8\xFE\xFF", "???", 3, 0},
        {"largest forms", "\xED\x9F\xBF\xF4\x8F\xBF\xBF", "??", 0, 2},
    };
    for (const DecodeCase& c : cases) {
        const Decoded d = decode(c.bytes);
        EXPECT_EQ(d.text, c.cp437) << c.what;
        EXPECT_EQ(d.invalid, c.invalid) << c.what;
        EXPECT_EQ(d.replaced, c.replaced) << c.what;
        // Whole runs give the same, between plain text of any length and cut anywhere.
        for (const std::string& around : {std::string(), std::string("abcdefghijk"), std::string(21, 'x')}) {
            const std::string text = around + c.bytes + around + c.bytes;
            for (std::size_t most : {1, 2, 3, 9, 17, 64}) {
                EXPECT_EQ(decodeInRuns(text, most), around + c.cp437 + around + c.cp437)
                    << c.what << ", at most " << most;
            }
            // Taken whole, where it can be, too.
            const std::string whole = decodedWhole(text);
            if (whole != "(refused)") {
                EXPECT_EQ(whole, around + c.cp437 + around + c.cp437) << c.what;
            }
        }
    }
}

TEST(Utf8ToCp437Test, LookAlikesAreMarkedAsSuch) {
    EXPECT_EQ(cp437For(0x00E9).byte, 0x82);
    EXPECT_TRUE(cp437For(0x00E9).exact);
    EXPECT_TRUE(cp437For(0x2554).exact);
    EXPECT_EQ(cp437For(0x0142).byte, 'l');
    EXPECT_FALSE(cp437For(0x0142).exact);
    EXPECT_EQ(cp437For(0x256D).byte, 0xDA);  // rounded corner as the square one
    EXPECT_EQ(cp437For(0x10FFFF).byte, '?');
    EXPECT_FALSE(cp437For(0x263A).exact);
}

// A report is read in blocks; wherever one ends, inside a character or
// between two, the scan comes out the same.
TEST_P(EachWay, PiecesOfAnySizeGiveOneScan) {
    const std::string report = "Name\tOwner\r\njos\xC3\xA9\t\xC5\x82\xF0\x9F\x98\x80\r\n" +
                               std::string(longest + 6, 'x') + "\n\xE2\x94\x94\xE2\x94\x80 sda";
    const ReportScan whole = scanInPieces(report, report.size());
    EXPECT_TRUE(whole.utf8);
    EXPECT_TRUE(whole.tabs);
    EXPECT_FALSE(whole.binary);
    EXPECT_EQ(whole.replaced, 2);
    EXPECT_EQ(whole.cutLines, 1);
    for (std::size_t piece = 1; piece < 20; ++piece) {
        const ReportScan s = scanInPieces(report, piece);
        EXPECT_EQ(s.utf8, whole.utf8) << piece;
        EXPECT_EQ(s.replaced, whole.replaced) << piece;
        EXPECT_EQ(s.cutLines, whole.cutLines) << piece;
    }
    // Characters at every place of the 32 bytes looked at at once, lines
    // of the longest and one more among them.
    std::string longer;
    for (int shift = 0; shift < 40; ++shift)
        longer += std::string(shift, 'a') + "\xC3\xA9\xE2\x94\x80\xC5\x82\xF0\x9F\x98\x80\xCC\x81\t|\r\n";
    longer += repeatedUtf8(longest) + "\n" + repeatedUtf8(longest + 1) + "\r" + repeatedText("\xE2\x95\x90", longest) +
              "\xE2\x80\x8B\n";
    const ReportScan all = scanInPieces(longer, longer.size());
    EXPECT_TRUE(all.utf8);
    EXPECT_EQ(all.replaced, 40 * 3);
    EXPECT_EQ(all.cutLines, 1);
    // Line ends at every place among them too.
    std::string ends = "\xC3\xA9\r\n";
    for (int shift = 0; shift < 40; ++shift)
        ends += std::string(shift, 'a') + "\r\n" + std::string(longest + 1, 'b') + "\r\r\n" + repeatedUtf8(longest) +
                "\n\r";
    EXPECT_EQ(scanInPieces(ends, ends.size()).cutLines, 40);
    EXPECT_EQ(scanInPieces(ends, 7).cutLines, 40);
    for (std::size_t piece : {1, 7, 33, 64, 100, 1000}) {
        const ReportScan s = scanInPieces(longer, piece);
        EXPECT_EQ(s.utf8, all.utf8) << piece;
        EXPECT_EQ(s.replaced, all.replaced) << piece;
        EXPECT_EQ(s.cutLines, all.cutLines) << piece;
    }
}

// Plain ASCII pieces are told by their chunks of 128 bytes; a long line
// is found wherever it lies, and in pieces of any size.
TEST_P(EachWay, ALongLineAmongShortOnesIsFoundAnywhere) {
    for (int length : {longest, longest + 1, longest + 46}) {
        for (int before : {0, 1, 127, 128, 200, longest + 1000}) {
            const std::string report = std::string(before, 'a') + "\r\n" + std::string(length, 'b') + "\n" +
                                       repeatedText("short line\r\n", 300) + std::string(length, 'c') +
                                       std::string(before, '\x1A');  // no part of the last line
            for (std::size_t piece : {std::size_t{1}, std::size_t{256}, std::size_t{1000}, report.size()}) {
                const ReportScan s = scanInPieces(report, piece);
                const int cut = (length > longest ? 2 : 0) + (before > longest ? 1 : 0);
                EXPECT_EQ(s.cutLines, cut) << length << " " << before << " " << piece;
                EXPECT_FALSE(s.utf8);
            }
        }
    }
}

TEST_P(EachWay, WhatTheWholeReportTells) {
    struct Case {
        const char* what;
        std::string bytes;
        bool utf8, binary;
        int replaced, cutLines;
    } cases[] = {
        {"ASCII", "a\r\nb", false, false, 0, 0},
        {"one invalid byte makes every line bytes", repeatedUtf8(longest / 2 + 1) + "\n\xE9", false, false, 0, 1},
        {"the same valid", repeatedUtf8(longest / 2 + 1) + "\n\xC3\xA9", true, false, 0, 0},
        {"NUL", std::string("ab\0cd", 5), false, true, 0, 0},
        {"UTF-16", std::string("a\0b\0", 4), false, true, 0, 0},
        {"lone CR ends a line", std::string(200, 'a') + "\r" + std::string(200, 'b'), false, false, 0, 0},
        {"long last line", std::string(longest + 1, 'a'), false, false, 0, 1},
        {"trailing Ctrl-Z", std::string(longest, 'a') + "\x1A\x1A", false, false, 0, 0},
        {"Ctrl-Z inside is text",
         std::string(longest, 'a') + "\x1A"
                                     "b",
         false, false, 0, 1},
        {"TABs count", std::string(longest / 8 + 1, '\t') + "x", false, false, 0, 1},
        {"a continuation byte that nothing began",
         repeatedUtf8(30) + std::string(40, 'a') + "\x80" + std::string(40, 'a'), false, false, 0, 0},
        {"a first byte without its continuation",
         std::string(40, 'a') +
             "\xC3"
             "a" +
             repeatedUtf8(40),
         false, false, 0, 0},
        {"a surrogate far in", repeatedUtf8(40) + "\xED\xA0\x80" + std::string(40, 'a'), false, false, 0, 0},
        {"an overlong form far in", repeatedUtf8(40) + "\xC1\xBF" + std::string(40, 'a'), false, false, 0, 0},
        {"four bytes far in", std::string(40, 'a') + "\xF0\x9F\x98\x80" + repeatedUtf8(40), true, false, 1, 0},
        {"NUL far in", repeatedUtf8(40) + std::string(1, '\0') + repeatedUtf8(40), true, true, 0, 0},
        {"zero-width marks take no column", repeatedText("a\xE2\x80\x8B", longest) + "\n", true, false, 0, 0},
        {"a combining accent is counted", repeatedText("e\xCC\x81", 100), true, false, 100, 0},
    };
    for (const Case& c : cases) {
        for (std::size_t piece : {std::size_t{7}, c.bytes.size()}) {
            const ReportScan s = scanInPieces(c.bytes, piece);
            EXPECT_EQ(s.utf8, c.utf8) << c.what << ", pieces of " << piece;
            EXPECT_EQ(s.binary, c.binary) << c.what << ", pieces of " << piece;
            EXPECT_EQ(s.replaced, c.replaced) << c.what << ", pieces of " << piece;
            EXPECT_EQ(s.cutLines, c.cutLines) << c.what << ", pieces of " << piece;
        }
    }
}

// A character cut short by a control byte: the control is one all the
// same (a TAB, a line end, a NUL), wherever the two lie among the bytes
// looked at at once and however near the end of the piece.
TEST_P(EachWay, AControlThatCutsACharacterShortIsStillTold) {
    const std::string firsts[] = {"\xC3", "\xEC", "\xE2\x94"};
    const std::string controls[] = {"\t", std::string(1, '\0'), "\n", "\r"};
    auto told = [](const ReportScan& s) { return std::tuple(s.utf8, s.binary, s.tabs, s.replaced, s.cutLines); };
    for (const std::string& first : firsts) {
        for (const std::string& control : controls) {
            for (int before = 0; before < 300; ++before) {
                for (int after : {0, 1, 40}) {
                    const std::string report = std::string(before, 'a') + "J\xC3\xBCrge" + first + control +
                                               std::string(after, 'b');
                    const ReportScan s = scanInPieces(report, report.size());
                    EXPECT_EQ(told(s), told(scanInPieces(report, 1))) << before << " " << after;
                    EXPECT_FALSE(s.utf8);
                    EXPECT_EQ(s.tabs, control == "\t") << before << " " << after;
                    EXPECT_EQ(s.binary, control[0] == '\0') << before << " " << after;
                }
            }
        }
    }
}

// Reports made of every kind of character and fault, most of them
// well formed throughout: large pieces (taken 64 bytes at once where they
// can be) tell what single bytes tell, and each line decodes as fed byte
// by byte.
TEST_P(EachWay, MixedReportsTellTheSameInPiecesOfAnySize) {
    // Characters of one to three bytes, controls and line ends.
    const std::vector<std::string> text = {"NORD ",        "12,345.67 ",   "\xC3\x9C",
                                           "\xC3\x89",     "\xC5\x81",     "\xC3\x93",
                                           "\xC2\xA0",     "\xC2\x80",     "\xC3\xBF",
                                           "\xC4\x80",     "\xC5\xBF",     "\xE2\x94\x80",
                                           "\xE2\x95\x90", "\xE2\x95\xBF", "\xE2\x94\x94",
                                           "\xE2\x82\xAC", "\xE2\x80\x8B", "\xEF\xBB\xBF",
                                           "e\xCC\x81",    "\xCE\xB1",     "\xD0\x96",
                                           "\x01",         "\x1A",         "\r\n",
                                           "\n",           "\n",           "\r",
                                           // Greek that code page 437 has and lacks, Cyrillic, CJK, Hangul
                                           "\xCE\x93",     "\xCE\xB2",     "\xCF\x80",
                                           "\xCF\x89",     "\xC6\x92",     "\xD1\x8F",
                                           "\xE6\x9D\xB1", "\xEA\xB9\x80", "\xEC\xA4\x80"};
    // Well formed too, but rare in reports.
    const std::vector<std::string> rare = {"\xE0\xA0\x80",     "\xED\x9F\xBF",        "\xF0\x9F\x98\x80",
                                           "\xF4\x8F\xBF\xBF", std::string(300, 'x'), "\t"};
    const std::vector<std::string> faults = {"\x80",         "\xC3",         "\xC0\xAF",
                                             "\xE0\x80\xAF", "\xED\xA0\x80", "\xF4\x90\x80\x80",
                                             "\xE2\x94",     "\xFF",         std::string(1, '\0')};
    std::mt19937 random(7);
    int takenWhole = 0;
    for (int report = 0; report < 90; ++report) {
        std::vector<std::string> pieces;
        std::size_t length = 0;
        for (const std::size_t most = 3000 + random() % 20000; length < most; length += pieces.back().size())
            pieces.push_back(text[random() % text.size()]);
        // A third of the reports as they are, a third with rare characters, a third with faults.
        const std::vector<std::string>* added = report % 3 == 1 ? &rare : report % 3 == 2 ? &faults : nullptr;
        for (int k = 0; added && k < 1 + report % 4; ++k)
            pieces.insert(pieces.begin() + random() % pieces.size(), (*added)[random() % added->size()]);
        std::string bytes;
        for (const std::string& piece : pieces) bytes += piece;
        useReportSteps(&scalarReportSteps());
        const ReportScan expected = scanInPieces(bytes, 1);
        useReportSteps(stepsFor(GetParam()));
        for (std::size_t piece : {std::size_t{300}, std::size_t{4096}, std::size_t{65536}}) {
            const ReportScan s = scanInPieces(bytes, piece);
            EXPECT_EQ(s.utf8, expected.utf8) << report << ", pieces of " << piece;
            EXPECT_EQ(s.binary, expected.binary) << report << ", pieces of " << piece;
            EXPECT_EQ(s.tabs, expected.tabs) << report << ", pieces of " << piece;
            EXPECT_EQ(s.replaced, expected.replaced) << report << ", pieces of " << piece;
            EXPECT_EQ(s.cutLines, expected.cutLines) << report << ", pieces of " << piece;
        }
        for (std::size_t at = 0; at < bytes.size();) {
            const std::size_t end = std::min(bytes.find_first_of("\r\n", at), bytes.size());
            const std::string line = bytes.substr(at, end - at);
            const std::string fed = decode(line).text;
            EXPECT_EQ(decodeInRuns(line, line.size()), fed) << report << " at " << at;
            const std::string whole = decodedWhole(line);
            if (whole != "(refused)") {
                EXPECT_EQ(whole, fed) << report << " at " << at;
                ++takenWhole;
            }
            at = end + 1;
        }
    }
    // Where the processor has the wide steps, most lines are taken whole.
    EXPECT_EQ(takenWhole > 1000, Utf8ToCp437::decodesWhole());
}

}  // namespace
