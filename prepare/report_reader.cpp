#include "prepare/report_reader.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <memory>

#include "common/buffered_file.h"
#include "common/file_names.h"
#include "common/program_error.h"
#include "common/runtime.h"
#include "common/standard_streams.h"
#include "common/unicode_text.h"

// The columns a character takes and its code page 437 byte, looked up
// once for each character below U+10000 that a report holds.
class ReportCharacterLooks {
public:
    struct Look {
        int width;
        std::uint8_t byte;
    };
    Look of(char32_t cp) {
        if (cp >= 0x10000) return {terminalColumns(cp), cp437For(cp).byte};
        std::uint16_t& known = known_[cp];
        if (known == 0) [[unlikely]]
            known = static_cast<std::uint16_t>(0x8000 | terminalColumns(cp) << 8 | cp437For(cp).byte);
        return {(known >> 8) & 3, static_cast<std::uint8_t>(known)};
    }
    // As UnicodeCellsStep takes it.
    const std::uint16_t* known() const { return known_.data(); }

private:
    // 0: not looked up yet. One more, never looked up: a step of many
    // characters at once reads two entries at a time.
    std::array<std::uint16_t, 0x10000 + 1> known_{};
};

namespace {
constexpr std::uint8_t CR = 13;
constexpr std::uint8_t LF = 10;
// The bytes of a long line are read in pieces of at most this many.
constexpr std::size_t longestPieceRead = 1024;

// The cells of a line read as Unicode and, beside them, its code page 437
// characters, one for each column; at most ReportReader::longestLine
// columns, the rest of the line left out.
//
// While the bytes are ASCII other than TAB and well-formed characters, each
// byte gives at most one byte of text, one column and one code page 437
// character: the three are written through pointers into room made for
// all the bytes at once, and trimmed to what was written after.
class UnicodeLineBuilder {
public:
    UnicodeLineBuilder(ShortString& line, LineCells& cells, ReportCharacterLooks& looks)
        : line_(line), cells_(cells), looks_(looks) {
        line.clear();
        cells.clear();
    }
    // Appends the characters of p[0, n), the next bytes of the line. A
    // character cut short by n stays unread unless the line ends at n.
    // Returns the bytes read.
    std::size_t append(const std::uint8_t* p, std::size_t n, bool lineEnds);

    // Written beyond the room by runs of ASCII, and trimmed.
    static constexpr std::size_t slack = 16;

private:
    static constexpr std::size_t mostColumns = ReportReader::longestLine;
    void makeRoom(std::size_t bytes);
    void trim();
    std::size_t appendQuickly(const std::uint8_t* p, std::size_t i, std::size_t n);
    bool appendRunAndCharacter(const std::uint8_t* p, std::size_t& i, std::size_t n);
    std::size_t appendWide(const std::uint8_t* p, std::size_t i, std::size_t n);
    std::size_t appendInSteps(const std::uint8_t* p, std::size_t i, std::size_t n);
    void appendMark(const std::uint8_t* p, std::size_t length);
    void appendTab();
    void appendBroken();

    ShortString& line_;
    LineCells& cells_;
    ReportCharacterLooks& looks_;
    const UnicodeCellsStep wide_ = unicodeCellsStep();
    bool cut_ = false;
    // While there is room: the text, the column ends and the code page 437
    // characters, and how many of each are written.
    char* text_ = nullptr;
    std::uint32_t* ends_ = nullptr;  // cells_.starts from its second on
    char* cp437_ = nullptr;
    std::size_t textSize_ = 0, columns_ = 0;
};

void UnicodeLineBuilder::makeRoom(std::size_t bytes) {
    textSize_ = cells_.text.size();
    columns_ = cells_.starts.size() - 1;
    cells_.text.resize(textSize_ + bytes + slack);
    cells_.starts.resize(columns_ + 1 + bytes + slack);
    line_.resize(columns_ + bytes + slack);
    text_ = cells_.text.data();
    ends_ = cells_.starts.data() + 1;
    cp437_ = line_.data();
}

void UnicodeLineBuilder::trim() {
    cells_.text.resize(textSize_);
    cells_.starts.resize(columns_ + 1);
    line_.resize(columns_);
}

// Whether p[0, n) may be the start of a character that goes on beyond n.
bool cutCharacter(const std::uint8_t* p, std::size_t n) {
    const std::size_t length = p[0] >= 0xF0 ? 4 : p[0] >= 0xE0 ? 3 : p[0] >= 0xC2 ? 2 : 0;
    if (length <= n || p[0] > 0xF4) return false;
    for (std::size_t k = 1; k < n; ++k)
        if ((p[k] & 0xC0) != 0x80) return false;
    return true;
}

bool continuation(std::uint8_t b) { return (b & 0xC0) == 0x80; }

// The k bytes from `from` on, of the `readable` there, to `to` (which has
// slack of UnicodeLineBuilder::slack bytes): sixteen at a time while the
// bytes read lie among those readable, so that short runs need no call.
inline void copyRun(char* to, const std::uint8_t* from, std::size_t k, std::size_t readable) {
    if (k + 16 > readable) {
        std::memcpy(to, from, k);
        return;
    }
    for (std::size_t c = 0; c < k; c += 16) std::memcpy(to + c, from + c, 16);
}

// The character of two to four bytes whose bytes w holds, the first
// lowest: its code point and length, or length 0 when they are not a
// well-formed character.
struct Utf8Character {
    char32_t codePoint;
    std::size_t length;
};
inline Utf8Character characterAt(std::uint32_t w) {
    if ((w & 0xC0E0u) == 0x80C0u) {
        const char32_t cp = (w & 0x1Fu) << 6 | (w >> 8 & 0x3Fu);
        return {cp, cp >= 0x80 ? 2u : 0u};
    }
    if ((w & 0xC0C0F0u) == 0x8080E0u) {
        const char32_t cp = (w & 0x0Fu) << 12 | (w >> 2 & 0xFC0u) | (w >> 16 & 0x3Fu);
        return {cp, cp >= 0x800 && cp - 0xD800 >= 0x800 ? 3u : 0u};
    }
    if ((w & 0xC0C0C0F8u) == 0x808080F0u) {
        const char32_t cp = (w & 0x07u) << 18 | (w << 4 & 0x3F000u) | (w >> 10 & 0xFC0u) | (w >> 24 & 0x3Fu);
        return {cp, cp >= 0x10000 && cp <= 0x10FFFF ? 4u : 0u};
    }
    return {0, 0};
}

// Runs of ASCII, eight bytes at a time, each followed by a run of longer
// characters, while sixteen bytes are readable: a step writes eight bytes
// and column ends at once, more than it may keep. Returns where it
// stopped, before a TAB, a byte that starts no well-formed character or
// near the last column.
std::size_t UnicodeLineBuilder::appendInSteps(const std::uint8_t* p, std::size_t i, std::size_t n) {
    constexpr std::uint64_t ones = 0x0101010101010101ull, highs = 0x8080808080808080ull;
    // In locals: stores through the char pointers could change the members.
    char* const text = text_;
    char* const cp437 = cp437_;
    std::uint32_t* const ends = ends_;
    ReportCharacterLooks& looks = looks_;
    std::size_t size = textSize_, columns = columns_;
    while (i + 16 <= n && columns + 16 <= mostColumns) {
        std::uint64_t w;
        std::memcpy(&w, p + i, 8);
        const std::uint64_t tabs = w ^ (ones * '\t');
        const std::uint64_t flagged = ((tabs - ones) & ~tabs & highs) | (w & highs);
        std::memcpy(text + size, &w, 8);
        std::memcpy(cp437 + columns, &w, 8);
        const auto first = static_cast<std::uint32_t>(size) + 1;
        for (std::uint32_t d = 0; d < 8; ++d) ends[columns + d] = first + d;
        const std::size_t run = flagged == 0 ? 8 : static_cast<std::size_t>(std::countr_zero(flagged)) / 8;
        size += run;
        columns += run;
        i += run;
        if (run == 8) continue;
        const std::size_t longerFrom = i;
        while (i + 16 <= n && columns + 16 <= mostColumns) {
            std::uint32_t bytes;
            std::memcpy(&bytes, p + i, 4);
            const Utf8Character c = characterAt(bytes);
            if (c.length == 0) break;  // ASCII too
            const ReportCharacterLooks::Look look = looks.of(c.codePoint);
            if (look.width == 0) [[unlikely]] {
                textSize_ = size;
                columns_ = columns;
                appendMark(p + i, c.length);
                size = textSize_;
            } else {
                std::memcpy(text + size, &bytes, 4);
                size += c.length;
                // The second column of a wide character is empty; the look-alike
                // stands in both, so that a word stays whole in code page 437.
                ends[columns] = ends[columns + 1] = static_cast<std::uint32_t>(size);
                cp437[columns] = cp437[columns + 1] = static_cast<char>(look.byte);
                columns += static_cast<std::size_t>(look.width);
            }
            i += c.length;
        }
        if (i == longerFrom) break;
    }
    textSize_ = size;
    columns_ = columns;
    return i;
}

// From p[i] on, up to a TAB, a byte that starts no well-formed character
// whole before n, or the last column; returns where it stopped.
std::size_t UnicodeLineBuilder::appendQuickly(const std::uint8_t* p, std::size_t i, std::size_t n) {
    if (wide_ != nullptr) {
        // 64 bytes at once, and what the wide step leaves one character at
        // a time: mostly a character seen for the first time.
        while (i < n) {
            i = appendWide(p, i, n);
            if (i == n || !appendRunAndCharacter(p, i, n)) return i;
        }
        return i;
    }
    if constexpr (std::endian::native == std::endian::little) {
        i = appendInSteps(p, i, n);
        if (n - i < 16) {
            // The last bytes, copied where sixteen are readable; the bytes
            // after them start no character, so the steps stop there.
            std::uint8_t last[32];
            std::memset(last, 0xFF, sizeof last);
            std::memcpy(last, p + i, n - i);
            i += appendInSteps(last, 0, sizeof last);
        }
    }
    while (i < n)
        if (!appendRunAndCharacter(p, i, n)) return i;
    return i;
}

std::size_t UnicodeLineBuilder::appendWide(const std::uint8_t* p, std::size_t i, std::size_t n) {
    UnicodeCellsRoom room{text_, ends_, cp437_, textSize_, columns_};
    i += wide_(p + i, n - i, looks_.known(), mostColumns, room);
    textSize_ = room.size;
    columns_ = room.columns;
    return i;
}

// A run of ASCII other than TAB from p[i] on and the character after it,
// moving i past them; false where appendQuickly stops.
bool UnicodeLineBuilder::appendRunAndCharacter(const std::uint8_t* p, std::size_t& i, std::size_t n) {
    const std::size_t run = plainBytes(reinterpret_cast<const char*>(p + i), n - i, true);
    if (run > 0) {
        const std::size_t k = std::min(run, mostColumns - columns_);
        copyRun(text_ + textSize_, p + i, k, n - i);
        copyRun(cp437_ + columns_, p + i, k, n - i);
        const auto first = static_cast<std::uint32_t>(textSize_);
        std::uint32_t* e = ends_ + columns_;
        // Eight at a time, into the slack beyond the room.
        for (std::size_t c = 0; c < k; c += 8)
            for (std::size_t d = 0; d < 8; ++d) e[c + d] = first + static_cast<std::uint32_t>(c + d) + 1;
        textSize_ += k;
        columns_ += k;
        i += k;
        if (k < run) {
            cut_ = true;
            return false;
        }
        if (i == n) return false;
    }
    const std::uint8_t b = p[i];
    char32_t cp;
    std::size_t length;
    if (b - 0xC2u <= 0xDFu - 0xC2u && i + 1 < n && continuation(p[i + 1])) {
        cp = (b & 0x1Fu) << 6 | (p[i + 1] & 0x3Fu);
        length = 2;
    } else if (b - 0xE0u <= 0xEFu - 0xE0u && i + 2 < n && continuation(p[i + 1]) && continuation(p[i + 2])) {
        cp = (b & 0x0Fu) << 12 | (p[i + 1] & 0x3Fu) << 6 | (p[i + 2] & 0x3Fu);
        length = 3;
        if (cp < 0x800 || (cp >= 0xD800 && cp <= 0xDFFF)) return false;  // overlong, surrogate
    } else if (b != '\t' && i + 4 <= n) {
        const DecodedChar c = decodeUtf8Char(p + i, n - i);
        if (!c.valid) return false;
        cp = c.codePoint;
        length = static_cast<std::size_t>(c.length);
    } else {
        return false;
    }
    const ReportCharacterLooks::Look look = looks_.of(cp);
    if (look.width == 0) {
        appendMark(p + i, length);
    } else {
        if (static_cast<std::size_t>(look.width) > mostColumns - columns_) {
            cut_ = true;
            return false;
        }
        for (std::size_t k = 0; k < length; ++k) text_[textSize_ + k] = static_cast<char>(p[i + k]);
        textSize_ += length;
        // The second column of a wide character is empty; the look-alike
        // stands in both, so that a word stays whole in code page 437.
        ends_[columns_] = static_cast<std::uint32_t>(textSize_);
        cp437_[columns_++] = static_cast<char>(look.byte);
        if (look.width == 2) {
            ends_[columns_] = static_cast<std::uint32_t>(textSize_);
            cp437_[columns_++] = static_cast<char>(look.byte);
        }
    }
    i += length;
    return true;
}

// A character of no width joins the column before, or the wide character
// whose second column that is.
void UnicodeLineBuilder::appendMark(const std::uint8_t* p, std::size_t length) {
    if (columns_ == 0) return;
    for (std::size_t k = 0; k < length; ++k) text_[textSize_ + k] = static_cast<char>(p[k]);
    textSize_ += length;
    const std::size_t last = columns_ - 1;
    const std::uint32_t lastStart = last == 0 ? 0 : ends_[last - 1];
    const bool secondHalf = last > 0 && lastStart == ends_[last];
    const std::size_t column = secondHalf ? last - 1 : last;  // from 0
    const std::uint32_t start = column == 0 ? 0 : ends_[column - 1];
    const auto end = static_cast<std::uint32_t>(textSize_);
    ends_[column] = end;
    ends_[last] = end;
    const std::uint8_t byte = cp437ForCombined(std::string_view(text_ + start, end - start));
    cp437_[column] = static_cast<char>(byte);
    cp437_[last] = static_cast<char>(byte);
}

void UnicodeLineBuilder::appendTab() {
    std::size_t next = (columns_ / reportTabWidth + 1) * reportTabWidth;
    if (next > mostColumns) {
        next = mostColumns;
        cut_ = true;
    }
    const std::size_t blanks = next - columns_;
    cells_.text.append(blanks, ' ');
    line_.append(blanks, ' ');
    for (std::size_t k = 0; k < blanks; ++k) cells_.starts.push_back(static_cast<std::uint32_t>(textSize_ + k + 1));
}

// A byte that starts no well-formed character: U+FFFD, a column.
void UnicodeLineBuilder::appendBroken() {
    if (columns_ == mostColumns) {
        cut_ = true;
        return;
    }
    cells_.text += "\xEF\xBF\xBD";
    cells_.starts.push_back(static_cast<std::uint32_t>(cells_.text.size()));
    line_.push_back(static_cast<char>(cp437For(0xFFFD).byte));
}

std::size_t UnicodeLineBuilder::append(const std::uint8_t* p, std::size_t n, bool lineEnds) {
    std::size_t i = 0;
    while (i < n && !cut_) {
        makeRoom(n - i);
        i = appendQuickly(p, i, n);
        trim();
        if (i == n || cut_) break;
        if (p[i] == '\t') {
            appendTab();
            ++i;
            continue;
        }
        if (!lineEnds && n - i < 4 && cutCharacter(p + i, n - i)) break;
        appendBroken();
        ++i;
    }
    return cut_ ? n : i;
}

}  // namespace

ReportReader::ReportReader(Runtime& rt) : rt_(rt) {}
ReportReader::~ReportReader() = default;

bool ReportReader::openReport(const ShortString& name) {
    BufferedFile& in = rt_.bufferedInput;
    scan_ = ReportScan();
    plain_ = false;
    wholeLines_ = false;
    unicode_ = false;
    if (!in.openInput(name, false)) return false;
    const std::uint8_t* whole = nullptr;
    std::size_t size = 0;
    if (in.wholeFileInBlock(whole, size)) {
        ReportScanner scanner;
        scanner.scan(whole, size);
        scan_ = scanner.finish();
    } else {
        // A file of its own for the pass, read in larger pieces. A report
        // that cannot be read through is not read in part: the run ends as
        // after any read failure.
        const std::unique_ptr<DosFile> file = openForReading(rt_, name);
        if (!file || !scanReport(*file, scan_)) {
            reportFailure(rt_, "Error reading file: " + fileBaseName(name));
            throw ProgramExit{0};
        }
    }
    plain_ = !scan_.utf8 && !scan_.tabs && scan_.cutLines == 0;
    wholeLines_ = scan_.utf8 && !scan_.tabs && Utf8ToCp437::decodesWhole();
    unicode_ = scan_.utf8 && scan_.replaced > 0;
    if (unicode_ && !looks_) looks_ = std::make_unique<ReportCharacterLooks>();
    return true;
}

ShortString reportNotice(const ReportScan& scan) {
    ShortString notice;
    // Such a report is read as Unicode: its record file keeps them.
    if (scan.replaced > 0)
        notice = intText(static_cast<long>(scan.replaced)) + (scan.replaced == 1 ? " character" : " characters") +
                 " beyond code page 437 kept as UTF-8";
    if (scan.cutLines > 0) {
        const ShortString count = intText(static_cast<long>(scan.cutLines));
        const bool one = scan.cutLines == 1;
        // Both in one message that still leaves room for "press any key".
        if (notice.empty())
            notice = count + (one ? " line" : " lines") + " cut to " + intText(longestReportLine) + " characters";
        else
            notice += ", " + count + (one ? " long line" : " long lines") + " cut";
    }
    return notice;
}

void ReportReader::reset() {
    top_ = 1;
    pastEndLines_ = 0;
    ring_ = 0;
    if (rt_.bufferedInput.isOpen()) rt_.bufferedInput.seekInput(0);
    for (int k = 0; k < height; ++k) readLineInto(lines_[k], cells_[k]);
    initialPastEnd_ = pastEndLines_;
}

// A line ends at CR LF, at a lone CR or at a lone LF.
void ReportReader::readLineInto(ShortString& line, LineCells& cells) {
    line.clear();
    cells.clear();
    if (pastEndLines_ >= 1) {
        ++pastEndLines_;
        return;
    }
    BufferedFile& in = rt_.bufferedInput;
    if (!in.isOpen()) {
        pastEndLines_ = 1;
        return;
    }
    const std::int32_t start = in.position;
    readLineText(line, cells);
    if (in.atEnd) {
        // A last line of zero-width marks only is still a line.
        if (in.position == start) pastEndLines_ = 1;
        return;
    }
    if (in.readByte() == CR) {
        std::uint8_t next = in.readByte();
        if (!in.atEnd && next != LF) in.seekInput(in.position - 1);
    }
}

// The characters from the read position to the line end, which stays
// unread; a longer line is cut to its first longestLine characters.
void ReportReader::readLineText(ShortString& line, LineCells& cells) {
    BufferedFile& in = rt_.bufferedInput;
    if (unicode_) {
        readUnicodeLine(line, cells);
        return;
    }
    if (!scan_.utf8) {
        in.readUntilLineEnd(line, longestLine + 1);
        // Mostly the bytes read are the characters as they are: the line
        // is not longer and has no TAB.
        const bool asRead = line.size() <= static_cast<std::size_t>(longestLine) &&
                            (plain_ || plainBytes(line.data(), line.size(), false) == line.size());
        if (!asRead) [[unlikely]] {
            raw_.swap(line);
            line.clear();
            readLineRest(line);
        }
        return;
    }
    // Where the processor can, a line that lies in the block read is taken
    // whole from there; a report with TABs is read the narrow way.
    const std::uint8_t* bytes = nullptr;
    int length = 0;
    if (wholeLines_ && in.lineInBlock(bytes, length, longestLine + 1) && length <= longestLine) {
        line.resize(static_cast<std::size_t>(length) + Utf8ToCp437::wholeSlack);
        std::size_t produced = 0;
        if (Utf8ToCp437::decodeWhole(bytes, static_cast<std::size_t>(length),
                                     reinterpret_cast<std::uint8_t*>(line.data()), produced)) {
            in.position += length;
            line.resize(produced);
            return;
        }
        line.clear();
    }
    raw_.clear();
    in.readUntilLineEnd(raw_, longestLine + 1);
    const std::size_t n = raw_.size();
    if (n <= static_cast<std::size_t>(longestLine)) {
        // Mostly the whole line is characters of one to three bytes.
        raw_.resize(n + Utf8ToCp437::runSlack);
        line.resize(n + Utf8ToCp437::runSlack);
        std::size_t produced = 0;
        const std::size_t used = decoder_.decodeRun(reinterpret_cast<const std::uint8_t*>(raw_.data()), n,
                                                    reinterpret_cast<std::uint8_t*>(line.data()), produced);
        line.resize(produced);
        if (used == n) return;
        line.clear();
        raw_.resize(n);
    }
    readLineRest(line);
}

// The line as cells and as code page 437 characters: taken where it lies
// when the block read holds it whole, else read in pieces.
void ReportReader::readUnicodeLine(ShortString& line, LineCells& cells) {
    BufferedFile& in = rt_.bufferedInput;
    UnicodeLineBuilder put(line, cells, *looks_);
    const std::uint8_t* bytes = nullptr;
    int length = 0;
    constexpr int anyLength = BufferedFile::blockSize;
    if (in.lineInBlock(bytes, length, anyLength) && length < anyLength) {
        put.append(bytes, static_cast<std::size_t>(length), true);
        in.position += length;
        return;
    }
    raw_.clear();
    for (;;) {
        const std::size_t carried = raw_.size();
        in.readUntilLineEnd(raw_, static_cast<int>(longestPieceRead));
        const bool ends = raw_.size() - carried < longestPieceRead;
        const std::size_t used = put.append(reinterpret_cast<const std::uint8_t*>(raw_.data()), raw_.size(), ends);
        raw_.erase(0, used);
        if (ends) break;
    }
}

// The line whose first bytes (up to longestLine + 1) are in raw_, as
// characters appended to `line`.
void ReportReader::readLineRest(ShortString& line) {
    BufferedFile& in = rt_.bufferedInput;
    constexpr std::size_t mostShown = longestLine + 1;
    ReportLineBuilder put(line);
    decoder_.reset();
    std::size_t most = mostShown;
    for (;;) {
        appendCharacters(put);
        if (raw_.size() < most) break;  // at the line end or the end of the report
        most = longestPieceRead;
        raw_.clear();
        in.readUntilLineEnd(raw_, static_cast<int>(longestPieceRead));
    }
    if (scan_.utf8) decoder_.finish(put);
    if (line.size() > mostShown - 1) line.resize(mostShown - 1);
}

// The characters of the bytes in raw_, up to one more than a line holds.
void ReportReader::appendCharacters(ReportLineBuilder& put) {
    const std::size_t n = raw_.size();
    const bool utf8 = scan_.utf8;
    if (utf8) raw_.resize(n + Utf8ToCp437::runSlack);
    const char* bytes = raw_.data();
    std::size_t i = 0;
    while (i < n && !put.full()) {
        if (utf8 && !decoder_.pending()) {
            std::uint8_t characters[longestPieceRead + Utf8ToCp437::runSlack];
            std::size_t produced = 0;
            // The first piece of a line may be longer than the array holds.
            const std::size_t most = std::min(n - i, longestPieceRead);
            const std::size_t used = decoder_.decodeRun(reinterpret_cast<const std::uint8_t*>(bytes + i), most,
                                                        characters, produced);
            put.append(reinterpret_cast<const char*>(characters), produced);
            i += used;
            if (i == n) break;
            if (used > 0) continue;
        } else if (!decoder_.pending()) {
            const std::size_t j = i + plainBytes(bytes + i, n - i, utf8);
            put.append(bytes + i, j - i);
            if (j == n) break;
            i = j;
        }
        const auto b = static_cast<std::uint8_t>(bytes[i++]);
        if (utf8)
            decoder_.feed(b, put);
        else
            put(b);
    }
    raw_.resize(n);
}

std::uint8_t ReportReader::byteAt(std::int32_t position) {
    BufferedFile& in = rt_.bufferedInput;
    in.seekInput(position);
    return in.readByte();
}

// The read position is the start of a line or the end of the report, so
// the bytes just before it are the previous line's end, if it has one.
void ReportReader::readPreviousLineInto(ShortString& line, LineCells& cells) {
    line.clear();
    cells.clear();
    if (pastEndLines_ > 0) {
        --pastEndLines_;
        return;
    }
    BufferedFile& in = rt_.bufferedInput;
    if (!in.isOpen()) return;
    const std::int32_t from = in.position;
    if (from <= 0) return;
    std::int32_t end = from;
    const std::uint8_t last = byteAt(from - 1);
    if (last == LF) {
        end = from - 1;
        if (end > 0 && byteAt(end - 1) == CR) --end;
    } else if (last == CR) {
        end = from - 1;
    }
    std::int32_t start = end;
    while (start > 0) {
        const std::uint8_t c = byteAt(start - 1);
        if (c == CR || c == LF) break;
        --start;
    }
    in.seekInput(start);
    readLineText(line, cells);
    in.seekInput(start);
}

bool ReportReader::scrollForward(std::int32_t n) {
    if (n <= 0) return false;
    top_ += n;
    if (n > height) {
        for (std::int32_t i = 0; i < n - height; ++i) readLineInto(discard_, discardCells_);
        n = height;
    }
    // The n slots that left at the top take the new lines at the bottom.
    ring_ = static_cast<int>((ring_ + n) % height);
    for (int k = height - n; k < height; ++k) {
        const int s = (ring_ + k) % height;
        readLineInto(lines_[s], cells_[s]);
    }
    return true;
}

bool ReportReader::scrollBack(std::int32_t n) {
    const std::int32_t b = std::min(n < 0 ? -n : n, top_ - 1);
    if (b <= 0) return false;
    top_ -= b;
    BufferedFile& in = rt_.bufferedInput;
    ring_ = 0;
    if (top_ - 1 < b && in.isOpen()) {
        // Nearer the start than the lines held were: reading forward from there is cheaper.
        in.seekInput(0);
        pastEndLines_ = 0;
        for (std::int32_t i = 1; i < top_; ++i) readLineInto(discard_, discardCells_);
        for (int k = 0; k < height; ++k) readLineInto(lines_[k], cells_[k]);
    } else {
        // The lines that leave at the bottom lie just before the read position.
        for (std::int32_t i = 0; i < b; ++i) readPreviousLineInto(discard_, discardCells_);
        const std::int32_t position = in.isOpen() ? in.position : 0;
        const std::int32_t pastEnd = pastEndLines_;
        for (int k = height - 1; k >= 0; --k) readPreviousLineInto(lines_[k], cells_[k]);
        if (in.isOpen()) in.seekInput(position);
        pastEndLines_ = pastEnd;
    }
    return true;
}

const ShortString& ReportReader::bringIn(std::int32_t line) {
    if (line < 1) return empty_;
    if (line > bottom()) scrollForward(line - bottom());
    if (line < top_) scrollBack(top_ - line);
    return slot(line);
}
