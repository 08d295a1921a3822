#pragma once
#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "common/text_utils.h"

class DosFile;

// How the bytes of a text report become the one-byte characters the suite
// works with: a report written as UTF-8 is decoded to code page 437, a TAB
// moves to the next multiple of 8 columns, and a line keeps at most 32767
// characters (as many as a column number holds).

constexpr int longestReportLine = 32767;
constexpr int reportTabWidth = 8;

// The code page 437 byte shown for a Unicode character. exact is false when
// code page 437 lacks the character: byte is then a look-alike ('l' for
// U+0142) or '?'. Characters that code page 437 draws only in its control
// range (U+263A, U+2192, ...) count as lacking, since those bytes are line
// ends and TABs in a report.
struct Cp437Choice {
    std::uint8_t byte;
    bool exact;
};
Cp437Choice cp437For(char32_t codePoint);
// The code page 437 byte shown for a character followed by marks of no
// width (UTF-8): that of the character they compose to when code page 437
// has it (e + U+0301 gives 0x82), else that of the first character.
std::uint8_t cp437ForCombined(std::string_view utf8);

// Decodes UTF-8 one byte at a time, so a character may be cut anywhere
// between two calls. A byte that cannot continue or start a character, an
// overlong form, a surrogate, a code point beyond U+10FFFF, and a sequence
// left incomplete each give one '?' and count in `invalid`.
class Utf8ToCp437 {
public:
    // put(byte) receives each decoded character. Marks of zero width (the
    // byte-order mark, zero-width spaces and joiners, combining accents)
    // give nothing: a terminal shows them in no column of their own.
    template <class Put>
    void feed(std::uint8_t b, Put&& put) {
        if (need_ == 0) {
            if (b < 0x80) {
                put(b);
                return;
            }
            start(b, put);
            return;
        }
        if (b < low_ || b > high_) {
            broken(put);
            feed(b, put);
            return;
        }
        codePoint_ = (codePoint_ << 6) | (b & 0x3Fu);
        low_ = 0x80;
        high_ = 0xBF;
        if (--need_ == 0) character(put);
    }
    // The end of the text: a character still incomplete is invalid.
    template <class Put>
    void finish(Put&& put) {
        if (need_ > 0) broken(put);
    }
    // While nothing is pending: decodes from p on the bytes 0x0E-0x7F and
    // the well-formed characters of two and three bytes whose bytes all lie
    // in p[0, n), writing the characters to out (zero-width marks give
    // none, as in feed). Stops before anything else (a control byte, a TAB,
    // a line end, a character of four bytes, a broken or cut sequence),
    // which is left to feed. Sixteen bytes are taken at once: p[n, n + 15)
    // is read too, and out must hold n + 15 bytes. Returns the bytes
    // decoded; produced tells the characters written. Counts nothing: a
    // report is counted by the pass at opening.
    static constexpr std::size_t runSlack = 15;
    std::size_t decodeRun(const std::uint8_t* p, std::size_t n, std::uint8_t* out, std::size_t& produced);
    // Whether the processor has the steps that decode 64 bytes at once
    // (see allowWideReportSteps): only then can decodeWhole take a text.
    static bool decodesWhole();
    // All of p[0, n) at once, reading nothing beyond, when it holds no TAB
    // and nothing broken, cut or of four bytes; a control byte gives itself,
    // as feed gives it. out must hold n + wholeSlack bytes. False
    // otherwise, out holding nothing of use.
    static constexpr std::size_t wholeSlack = 63;
    static bool decodeWhole(const std::uint8_t* p, std::size_t n, std::uint8_t* out, std::size_t& produced);
    bool pending() const { return need_ > 0; }
    void reset() { need_ = 0; }

    // Marks that take no column (see feed); the combining accents among
    // them count as replaced.
    static bool zeroWidth(char32_t cp);
    static bool combining(char32_t cp) { return cp >= 0x0300 && cp <= 0x036F; }

    std::int64_t invalid = 0;   // bytes or sequences that were no character
    std::int64_t replaced = 0;  // characters that code page 437 lacks
    std::int64_t nonAscii = 0;  // characters of two bytes or more

private:
    template <class Put>
    void start(std::uint8_t b, Put& put) {
        low_ = 0x80;
        high_ = 0xBF;
        if (b >= 0xC2 && b <= 0xDF) {
            need_ = 1;
            codePoint_ = b & 0x1Fu;
        } else if (b >= 0xE0 && b <= 0xEF) {
            need_ = 2;
            codePoint_ = b & 0x0Fu;
            if (b == 0xE0) low_ = 0xA0;   // below: overlong
            if (b == 0xED) high_ = 0x9F;  // above: surrogates
        } else if (b >= 0xF0 && b <= 0xF4) {
            need_ = 3;
            codePoint_ = b & 0x07u;
            if (b == 0xF0) low_ = 0x90;   // below: overlong
            if (b == 0xF4) high_ = 0x8F;  // above: beyond U+10FFFF
        } else {
            ++invalid;
            put(static_cast<std::uint8_t>('?'));
        }
    }
    template <class Put>
    void broken(Put& put) {
        need_ = 0;
        ++invalid;
        put(static_cast<std::uint8_t>('?'));
    }
    template <class Put>
    void character(Put& put) {
        ++nonAscii;
        if (zeroWidth(codePoint_)) {
            if (combining(codePoint_)) ++replaced;  // its accent is lost
            return;
        }
        const Cp437Choice c = cp437For(codePoint_);
        if (!c.exact) ++replaced;
        put(c.byte);
    }
    int need_ = 0;
    char32_t codePoint_ = 0;
    std::uint8_t low_ = 0x80;
    std::uint8_t high_ = 0xBF;
};

// How many bytes from p on are characters as they are: none is a TAB and,
// when the text is UTF-8, none lies above 0x7F. Eight bytes are looked at
// at once: the lowest byte flagged is the first one found.
inline std::size_t plainBytes(const char* p, std::size_t n, bool utf8) {
    constexpr std::uint64_t ones = 0x0101010101010101ull, highs = 0x8080808080808080ull;
    const std::uint64_t high = utf8 ? highs : 0;
    std::size_t i = 0;
    for (; i + 8 <= n; i += 8) {
        std::uint64_t w;
        std::memcpy(&w, p + i, 8);
        const std::uint64_t tabs = w ^ (ones * '\t');
        const std::uint64_t flagged = ((tabs - ones) & ~tabs & highs) | (w & high);
        if (flagged != 0) {
            if constexpr (std::endian::native == std::endian::little)
                return i + static_cast<std::size_t>(std::countr_zero(flagged)) / 8;
            break;
        }
    }
    while (i < n && p[i] != '\t' && !(utf8 && static_cast<std::uint8_t>(p[i]) >= 0x80)) ++i;
    return i;
}

// Appends the characters of a report line to `line`: TAB to the next
// multiple of 8 columns, at most longestReportLine + 1 characters (one more
// tells the caller that the line was longer).
class ReportLineBuilder {
public:
    explicit ReportLineBuilder(ShortString& line) : line_(line) {}
    void operator()(std::uint8_t c) {
        if (line_.size() > static_cast<std::size_t>(longestReportLine)) return;
        if (c != '\t') {
            line_.push_back(static_cast<char>(c));
            return;
        }
        const std::size_t next = (line_.size() / reportTabWidth + 1) * reportTabWidth;
        line_.resize(std::min<std::size_t>(next, longestReportLine + 1), ' ');
    }
    // Characters that are neither TAB nor a part of a UTF-8 character.
    void append(const char* text, std::size_t n) { line_.append(text, std::min(n, room())); }
    // How many characters may still be appended.
    std::size_t room() const {
        return longestReportLine + 1 - std::min<std::size_t>(line_.size(), longestReportLine + 1);
    }
    bool full() const { return line_.size() > static_cast<std::size_t>(longestReportLine); }

private:
    ShortString& line_;
};

// What one pass over a whole report finds out before it is shown.
struct ReportScan {
    bool utf8 = false;          // valid UTF-8 with a character beyond ASCII: read as UTF-8
    bool binary = false;        // holds NUL bytes: no text report
    bool tabs = false;          // holds TABs
    std::int64_t replaced = 0;  // characters that code page 437 lacks, when read as UTF-8
    std::int64_t cutLines = 0;  // lines longer than longestReportLine, as read
};

// Takes the report's bytes in pieces of any size, in order (a CR, a LF or
// CR LF ends a line, as the report window reads them). Ctrl-Z bytes at the
// very end are no part of the text.
class ReportScanner {
public:
    void scan(const std::uint8_t* data, std::size_t n);
    ReportScan finish();

private:
    void plainPiece(const std::uint8_t* data, std::size_t n);
    void utf8Piece(const std::uint8_t* data, std::size_t n);
    bool countQuickly(const std::uint8_t* p, std::size_t n);
    void scanCarefully(const std::uint8_t* data, std::size_t n);
    void scanBytes(const std::uint8_t* data, std::size_t n);
    std::size_t scanUtf8(const std::uint8_t* data, std::size_t n);

    Utf8ToCp437 decoder_;
    ReportScan result_;
    // Width of the current line read byte by byte and read as UTF-8.
    std::int64_t bytesWidth_ = 0;
    std::int64_t utf8Width_ = 0;
    std::int64_t bytesCut_ = 0;
    std::int64_t utf8Cut_ = 0;
    std::int64_t ctrlZ_ = 0;  // Ctrl-Z bytes that end the bytes seen so far
};

// Reads a report from its start to its end (in pieces larger than a block,
// memory staying the same for any length). False when a read fails.
bool scanReport(DosFile& file, ReportScan& scan);

// Whether steps of 64 bytes at once may be taken where the processor has
// them; they give what the narrow ones give, and tests compare the two.
void allowWideReportSteps(bool allowed);

// Where a line read as Unicode is written: its text, the end of each
// column's character in the text (as LineCells::starts from its second
// on) and the code page 437 character of each column, with how many of
// each are written so far.
struct UnicodeCellsRoom {
    char* text;
    std::uint32_t* ends;
    char* cp437;
    std::size_t size;
    std::size_t columns;
};

// Writes the characters of p[0, n) to room from its start while they are
// ASCII other than controls, or of two or three bytes, whole, well formed
// and of one column or (of three bytes) two: a character of two columns
// fills both, the second with no text of its own. looks holds, for each
// code point below U+10000, and one entry more,
// 0x8000 | columns << 8 | code page 437 byte, or 0 while not known: the
// step stops before a character not known, of another width, or any
// other, before 64 bytes would give columns beyond mostColumns, and writes
// no more than the bytes it reads. Returns them.
using UnicodeCellsStep = std::size_t (*)(const std::uint8_t* p, std::size_t n, const std::uint16_t* looks,
                                         std::size_t mostColumns, UnicodeCellsRoom& room);
// The step of 64 bytes at once where the processor has it and wide steps
// are allowed; null otherwise.
UnicodeCellsStep unicodeCellsStep();
