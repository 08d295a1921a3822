#include "prepare/report_reader.h"

#include <algorithm>
#include <memory>

#include "common/buffered_file.h"
#include "common/file_names.h"
#include "common/program_error.h"
#include "common/runtime.h"
#include "common/standard_streams.h"
#include "common/unicode_text.h"

namespace {
constexpr std::uint8_t CR = 13;
constexpr std::uint8_t LF = 10;
// The bytes of a long line are read in pieces of at most this many.
constexpr std::size_t longestPieceRead = 1024;

// The cells of a line read as Unicode and, beside them, its code page 437
// characters, one for each column; at most ReportReader::longestLine
// columns, the rest of the line left out.
class UnicodeLineBuilder {
public:
    UnicodeLineBuilder(ShortString& line, LineCells& cells) : line_(line), cells_(cells) {
        line.clear();
        cells.clear();
    }
    // Appends the characters of p[0, n), the next bytes of the line. A
    // character cut short by n stays unread unless the line ends at n.
    // Returns the bytes read.
    std::size_t append(const std::uint8_t* p, std::size_t n, bool lineEnds);

private:
    static constexpr std::size_t mostColumns = ReportReader::longestLine;
    std::size_t columns() const { return cells_.starts.size() - 1; }
    std::size_t room() const { return mostColumns - columns(); }
    // Columns of one byte each, as in the line and in code page 437 alike.
    void appendSame(const char* text, std::size_t n);
    void appendCharacter(const std::uint8_t* p, const DecodedChar& c);
    void appendMark(const std::uint8_t* p, int length);

    ShortString& line_;
    LineCells& cells_;
    bool cut_ = false;
};

void UnicodeLineBuilder::appendSame(const char* text, std::size_t n) {
    if (n > room()) {
        n = room();
        cut_ = true;
    }
    std::string& t = cells_.text;
    const auto first = static_cast<std::uint32_t>(t.size());
    t.append(text, n);
    line_.append(text, n);
    std::vector<std::uint32_t>& starts = cells_.starts;
    const std::size_t at = starts.size();
    starts.resize(at + n);
    std::uint32_t* s = starts.data() + at;
    for (std::size_t k = 0; k < n; ++k) s[k] = first + static_cast<std::uint32_t>(k) + 1;
}

// Whether p[0, n) may be the start of a character that goes on beyond n.
bool cutCharacter(const std::uint8_t* p, std::size_t n) {
    const std::size_t length = p[0] >= 0xF0 ? 4 : p[0] >= 0xE0 ? 3 : p[0] >= 0xC2 ? 2 : 0;
    if (length <= n || p[0] > 0xF4) return false;
    for (std::size_t k = 1; k < n; ++k)
        if ((p[k] & 0xC0) != 0x80) return false;
    return true;
}

std::size_t UnicodeLineBuilder::append(const std::uint8_t* p, std::size_t n, bool lineEnds) {
    const char* bytes = reinterpret_cast<const char*>(p);
    std::size_t i = 0;
    while (i < n && !cut_) {
        // Mostly runs of ASCII, a column for each byte.
        if (const std::size_t run = plainBytes(bytes + i, n - i, true); run > 0) {
            appendSame(bytes + i, run);
            i += run;
            continue;
        }
        if (p[i] == '\t') {
            const std::size_t next = (columns() / reportTabWidth + 1) * reportTabWidth;
            const std::size_t blanks = next - columns();
            appendSame("        ", blanks);
            ++i;
            continue;
        }
        if (!lineEnds && n - i < 4 && cutCharacter(p + i, n - i)) break;
        const DecodedChar c = decodeUtf8Char(p + i, n - i);
        appendCharacter(p + i, c);
        i += static_cast<std::size_t>(c.length);
    }
    return cut_ ? n : i;
}

void UnicodeLineBuilder::appendCharacter(const std::uint8_t* p, const DecodedChar& c) {
    static constexpr char replacement[] = "\xEF\xBF\xBD";
    const int width = c.valid ? terminalColumns(c.codePoint) : 1;
    if (width == 0) {
        appendMark(p, c.length);
        return;
    }
    if (static_cast<std::size_t>(width) > room()) {
        cut_ = true;
        return;
    }
    std::string& t = cells_.text;
    if (c.valid)
        t.append(reinterpret_cast<const char*>(p), static_cast<std::size_t>(c.length));
    else
        t.append(replacement, 3);
    const auto end = static_cast<std::uint32_t>(t.size());
    const auto byte = static_cast<char>(cp437For(c.codePoint).byte);
    // The second column of a wide character is empty; the look-alike
    // stands in both, so that a word stays whole in code page 437.
    cells_.starts.insert(cells_.starts.end(), static_cast<std::size_t>(width), end);
    line_.append(static_cast<std::size_t>(width), byte);
}

// A character of no width joins the column before, or the wide character
// whose second column that is.
void UnicodeLineBuilder::appendMark(const std::uint8_t* p, int length) {
    std::vector<std::uint32_t>& starts = cells_.starts;
    const std::size_t c = columns();
    if (c == 0) return;
    const bool secondHalf = cells_.secondHalf(static_cast<std::int32_t>(c));
    const std::size_t column = secondHalf ? c - 1 : c;
    cells_.text.append(reinterpret_cast<const char*>(p), static_cast<std::size_t>(length));
    const auto end = static_cast<std::uint32_t>(cells_.text.size());
    starts[column] = end;
    if (secondHalf) starts[c] = end;
    const std::uint8_t byte = cp437ForCombined(std::string_view(cells_.text).substr(starts[column - 1]));
    line_[column - 1] = static_cast<char>(byte);
    if (secondHalf) line_[c - 1] = static_cast<char>(byte);
}

}  // namespace

ReportReader::ReportReader(Runtime& rt) : rt_(rt) {}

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
    return true;
}

ShortString reportNotice(const ReportScan& scan) {
    ShortString notice;
    if (scan.replaced > 0)
        notice = intText(static_cast<long>(scan.replaced)) + (scan.replaced == 1 ? " character" : " characters") +
                 " not in code page 437 replaced";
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
    UnicodeLineBuilder put(line, cells);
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
