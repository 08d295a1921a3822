#include <algorithm>
#include <memory>
#include <array>
#include <bit>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <span>
#include <string_view>
#include <utility>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "common/buffered_file.h"
#include "common/file_names.h"
#include "common/file_replacement.h"
#include "common/keyboard_clock.h"
#include "common/output_charset.h"
#include "common/program_error.h"
#include "common/prompts.h"
#include "common/report_values.h"
#include "common/runtime.h"
#include "common/screen.h"
#include "convert/conversion.h"
#include "convert/format_writer.h"
#include "convert/number_text.h"
#include "convert/unicode_text_output.h"

namespace {

constexpr int statusRow = 24;
constexpr int counterRow = 17;
constexpr int questionRow = 22;
constexpr const char* statusText = "Press [ESC] at anytime to stop conversion";
constexpr std::string_view counterText = "Number of records processed: _____";
constexpr int counterOffset = 29;  // the first "_"
constexpr std::size_t maxText = 255;
// Bytes that may be read past a text taken from a record and written past
// the text in the output's room, for copies a word at a time.
constexpr int copySlack = 16;
static_assert(copySlack <= static_cast<int>(UnicodeTextOutput::slack));

// A number of a report form in plain form, written over its own bytes (the
// plain text is never longer); n becomes its length. Text the form does not
// read goes on as it is.
void readReportForm(const FieldDescriptor& f, std::uint8_t* text, int& n) {
    PlainNumber plain;
    if (!readReportNumber(std::string_view(reinterpret_cast<const char*>(text), static_cast<std::size_t>(n)),
                          NumberConvention{f.formDetail, f.formGroup}, plain) ||
        plain.text.size() > static_cast<std::size_t>(n))
        return;
    std::copy(plain.text.begin(), plain.text.end(), text);
    n = static_cast<int>(plain.text.size());
}

// A date field's value as a calendar date; false for blank or unreadable text.
bool readFieldDate(const FieldDescriptor& f, const char* text, int n, int thisYear, CalendarDate& d) {
    const DateOrder order = f.formDetail == 'M' ? DateOrder::monthFirst : DateOrder::dayFirst;
    return readReportDate(std::string_view(text, static_cast<std::size_t>(n)), order, thisYear, d);
}

// A format's character clean-up as a table, with the common cases (nothing
// changes, or one byte value does) kept apart because they are cheaper.
// UTF-8 text (asciiOnly) has its bytes above 0x7F left alone: they are
// parts of characters.
class CharacterCleaner {
public:
    CharacterCleaner(const FormatWriter& writer, const ConversionSettings& settings, bool asciiOnly) {
        int changed = 0;
        for (int c = 0; c < 256; ++c) {
            auto b = static_cast<std::uint8_t>(c);
            const bool cleaned = writer.cleanCharacter && !(asciiOnly && b >= 0x80);
            table_[c] = cleaned ? writer.cleanCharacter(settings, b) : b;
            if (table_[c] != b) {
                ++changed;
                from_ = b;
                to_ = table_[c];
            }
        }
        kind_ = changed == 0 ? Kind::None : changed == 1 ? Kind::OneByte : Kind::Table;
    }

    void clean(std::uint8_t* p, int n) const {
        switch (kind_) {
        case Kind::None: break;
        case Kind::OneByte:
            for (std::uint8_t* end = p + n; (p = static_cast<std::uint8_t*>(std::memchr(p, from_, end - p)));)
                *p++ = to_;
            break;
        case Kind::Table:
            for (int i = 0; i < n; ++i) p[i] = table_[p[i]];
            break;
        }
    }

    // The one byte value the clean-up changes, when there is at most one:
    // changes() says whether there is.
    bool changesAtMostOne() const { return kind_ != Kind::Table; }
    bool changes() const { return kind_ != Kind::None; }
    std::uint8_t changed() const { return from_; }

private:
    enum class Kind { None, OneByte, Table };
    Kind kind_ = Kind::None;
    std::uint8_t from_ = 0;
    std::uint8_t to_ = 0;
    std::array<std::uint8_t, 256> table_{};
};

bool keepsBlanks(const FormatWriter& writer, const ConversionSettings& settings) {
    switch (writer.blanks) {
    case BlankHandling::Keep: return true;
    case BlankHandling::Strip: return false;
    case BlankHandling::AsSettings: break;
    }
    return settings.keepBlanks;
}

// The bytes of one record after the other, field by field, read in as few
// calls as a window of windowSize bytes allows. Taken bytes stay valid, and
// may be changed, until the next take or skip; copySlack bytes before and
// after them can always be read.
class RecordWindow {
public:
    static constexpr int windowSize = 4096;

    RecordWindow(BufferedFile& in, const FieldList& fields) : in_(in) {
        for (const FieldDescriptor& f : fields) recordSize_ += std::max<int>(f.length, 0);
    }

    void startRecord() { left_ = recordSize_; }

    // The record's next n bytes, n at most windowSize.
    std::uint8_t* take(int n) {
        if (end_ - begin_ < n) refill();
        std::uint8_t* p = bytes_.data() + copySlack + begin_;
        begin_ += n;
        return p;
    }

    void skip(int n) {
        while (n > 0) {
            const int k = std::min(n, windowSize);
            take(k);
            n -= k;
        }
    }

private:
    // Keeps the bytes not yet taken and reads as much more of the record as
    // fits; the fields never reach past the record, so that is enough.
    void refill() {
        const int have = end_ - begin_;
        std::uint8_t* const start = bytes_.data() + copySlack;
        std::memmove(start, start + begin_, static_cast<std::size_t>(have));
        const int more = static_cast<int>(std::min<std::int64_t>(windowSize - have, left_));
        in_.readBytes(start + have, more);
        begin_ = 0;
        end_ = have + more;
        left_ -= more;
    }

    BufferedFile& in_;
    std::int64_t recordSize_ = 0;
    std::int64_t left_ = 0;  // not yet read
    int begin_ = 0;
    int end_ = 0;
    std::array<std::uint8_t, copySlack + windowSize + copySlack> bytes_{};
};

// Character text on its way out, in the set the output is written in. Text
// without a byte above 0x7F goes out as it is in every set.
class EncodedOutput {
public:
    EncodedOutput(BufferedFile& out, OutputCharset set)
        : out_(out), table_(outputTableOf(set)), asStored_(set == OutputCharset::Cp437) {}

    void write(const std::uint8_t* text, std::size_t n) {
        if (asStored_ || isPlainAscii(text, n)) [[likely]] {
            out_.writeBytes(text, static_cast<int>(n));
            return;
        }
        writeEncoded(text, n);
    }

private:
    void writeEncoded(const std::uint8_t* text, std::size_t n) {
        constexpr std::size_t piece = 512;
        std::uint8_t encoded[maxOutputBytesPerChar * piece];
        for (std::size_t done = 0; done < n; done += piece) {
            const std::size_t k = std::min(piece, n - done);
            out_.writeBytes(encoded, static_cast<int>(encodeCp437(table_, text + done, k, encoded)));
        }
    }

    BufferedFile& out_;
    const std::array<OutputChar, 256>& table_;
    const bool asStored_;
};

#if !defined(__SSE2__)
// Without the sixteen-byte instructions, eight bytes as one word.
std::uint64_t loadWord(const std::uint8_t* p) {
    std::uint64_t w;
    std::memcpy(&w, p, 8);
    return w;
}

constexpr std::uint64_t everyByte(std::uint8_t b) { return 0x0101010101010101ull * b; }
constexpr std::uint64_t eightBlanks = everyByte(' ');
#endif

// The range of text[0, n) left without its leading and trailing blanks,
// looked at sixteen bytes at a time (copySlack bytes around the text are
// read) or, without the instructions for it, eight at the end.
std::pair<int, int> withoutBlanksAround(const std::uint8_t* text, int n) {
#if defined(__SSE2__)
    const __m128i blanks = _mm_set1_epi8(' ');
    const auto notBlank = [&](int at) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text + at));
        return ~static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(v, blanks))) & 0xFFFFu;
    };
    int first = 0;
    for (; first < n; first += 16)
        if (const unsigned m = notBlank(first); m != 0) {
            first += std::countr_zero(m);
            break;
        }
    if (first >= n) return {n, n};
    int last = n;
    // The first byte not blank stops this one.
    for (;; last -= 16)
        if (const unsigned m = notBlank(last - 16); m != 0) return {first, last - 16 + std::bit_width(m)};
#else
    int first = 0;
    while (first < n && text[first] == ' ') ++first;
    while (n - first >= 8 && loadWord(text + n - 8) == eightBlanks) n -= 8;
    while (n > first && text[n - 1] == ' ') --n;
    return {first, n};
#endif
}

// Most text goes out as it is stored: no character in it is cleaned,
// doubled or encoded. Such text is copied sixteen bytes at a time while it
// is looked at, and only text that holds one of those characters takes the
// long way. The copy reads and writes up to copySlack bytes past the text.
class PlainCopy {
public:
    PlainCopy(const CharacterCleaner& cleaner, std::uint8_t doubled, bool encodes, bool escapes)
        : usable_(cleaner.changesAtMostOne() && !(escapes && (doubled != 0 || cleaner.changes()))) {
        std::uint8_t stops[2] = {};
        bool on[2] = {};
        int count = 0;
        if (escapes) {
            stops[count] = '"';
            on[count++] = true;
            stops[count] = '\\';
            on[count++] = true;
        } else if (doubled != 0) {
            stops[count] = doubled;
            on[count++] = true;
        }
        if (cleaner.changes() && count < 2) {
            stops[count] = cleaner.changed();
            on[count++] = true;
        }
#if defined(__SSE2__)
        for (int i = 0; i < 2; ++i) {
            stop_[i] = _mm_set1_epi8(static_cast<char>(stops[i]));
            stopOn_[i] = _mm_set1_epi8(on[i] ? -1 : 0);
        }
        highBits_ = encodes ? 0xFFFF : 0;
        controls_ = escapes ? 0xFFFF : 0;
#else
        for (int i = 0; i < 2; ++i) {
            stop_[i] = everyByte(stops[i]);
            stopOn_[i] = on[i] ? ~std::uint64_t{0} : 0;
        }
        highBits_ = encodes ? everyByte(0x80) : 0;
        controls_ = escapes ? everyByte(0x80) : 0;
#endif
    }

    bool usable() const { return usable_; }

    // Copies text[0, n) to to[0, n) and says whether it went out as it is;
    // when not, the caller writes it the long way over what was copied.
    bool copy(const std::uint8_t* text, std::size_t n, std::uint8_t* to) const {
#if defined(__SSE2__)
        const __m128i stop0 = stop_[0], stop1 = stop_[1], on0 = stopOn_[0], on1 = stopOn_[1];
        const unsigned high = highBits_;
        const unsigned controls = controls_;
        const __m128i firstPrintable = _mm_set1_epi8(' ');
        const auto marks = [&](__m128i v) {
            const __m128i stops = _mm_or_si128(_mm_and_si128(_mm_cmpeq_epi8(v, stop0), on0),
                                               _mm_and_si128(_mm_cmpeq_epi8(v, stop1), on1));
            // Signed: bytes from 0x80 up count as below a blank too, and
            // they stop the copy anyway where controls are escaped.
            const unsigned below = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmplt_epi8(v, firstPrintable))) &
                                   controls;
            return static_cast<unsigned>(_mm_movemask_epi8(stops)) |
                   (static_cast<unsigned>(_mm_movemask_epi8(v)) & high) | below;
        };
        unsigned look = 0;
        std::size_t i = 0;
        for (; i + 16 <= n; i += 16) {
            const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text + i));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(to + i), v);
            look |= marks(v);
        }
        if (i < n) {
            const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text + i));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(to + i), v);
            look |= marks(v) & ((1u << (n - i)) - 1);
        }
        return look == 0;
#else
        const std::uint64_t stop0 = stop_[0], stop1 = stop_[1], on0 = stopOn_[0], on1 = stopOn_[1], high = highBits_;
        const std::uint64_t controls = controls_;
        // Marks the top bit of a byte that is high (in encoded text), a
        // stop or a control character where those are escaped; a byte
        // above one of them may be marked too, never one below.
        const auto marks = [&](std::uint64_t w) {
            return (w & high) | (zeroByte(w ^ stop0) & on0) | (zeroByte(w ^ stop1) & on1) |
                   (((w - everyByte(' ')) & ~w & everyByte(0x80)) & controls);
        };
        std::uint64_t look = 0;
        std::size_t i = 0;
        for (; i + 8 <= n; i += 8) {
            const std::uint64_t w = loadWord(text + i);
            std::memcpy(to + i, &w, 8);
            look |= marks(w);
        }
        if (i < n) {
            const std::uint64_t w = loadWord(text + i);
            std::memcpy(to + i, &w, 8);
            const std::size_t k = n - i;
            const std::uint64_t inText = std::endian::native == std::endian::little
                                             ? ~std::uint64_t{0} >> (8 * (8 - k))
                                             : ~std::uint64_t{0} << (8 * (8 - k));
            look |= marks(w) & inText;
        }
        return look == 0;
#endif
    }

private:
#if !defined(__SSE2__)
    static std::uint64_t zeroByte(std::uint64_t v) { return (v - everyByte(1)) & ~v & everyByte(0x80); }
#endif

    bool usable_;
#if defined(__SSE2__)
    __m128i stop_[2];
    __m128i stopOn_[2];
    unsigned highBits_;
    unsigned controls_;
#else
    std::uint64_t stop_[2];
    std::uint64_t stopOn_[2];
    std::uint64_t highBits_;
    std::uint64_t controls_;
#endif
};

bool holdsUnicode(const ConversionRun& run) { return run.recordFile.kind == RecordFileKind::unicode; }

// The set the stored bytes are encoded into on the way out: a kind 2 file's
// text is in the output's bytes before that.
OutputCharset storedTextCharset(const ConversionRun& run) {
    return holdsUnicode(run) ? OutputCharset::Cp437 : outputCharsetOf(run);
}

// For a kind 2 file: its text on the way to the output, with the
// characters of code page 437 above 0x7F that the clean-up changes.
std::unique_ptr<UnicodeTextOutput> unicodeOutputOf(const ConversionRun& run, const FormatWriter& writer) {
    if (!holdsUnicode(run)) return nullptr;
    std::vector<std::pair<std::uint8_t, std::uint8_t>> cleaned;
    for (int c = 0x80; c < 256 && writer.cleanCharacter; ++c) {
        const auto b = static_cast<std::uint8_t>(c);
        if (const std::uint8_t to = writer.cleanCharacter(run.settings, b); to != b) cleaned.emplace_back(b, to);
    }
    return std::make_unique<UnicodeTextOutput>(outputCharsetOf(run), cleaned);
}

class RunLoop {
public:
    RunLoop(ConversionRun& run, const FormatWriter& writer)
        : run_(run), writer_(writer), cleaner_(writer, run.settings, holdsUnicode(run)),
          plain_(cleaner_, writer.doubledCharacter, storedTextCharset(run) != OutputCharset::Cp437, writer.jsonText),
          text_(run.out, storedTextCharset(run)), record_(run.rt.bufferedInput, run.recordFile.fields),
          unicode_(unicodeOutputOf(run, writer)) {}

    // Characters the output's single-byte set lacked.
    std::int64_t replacedCharacters() const { return unicode_ ? unicode_->replaced() : 0; }

    void step(FormatWriter::Step s) {
        if (s) s(run_);
    }

    // Takes the current field's stored bytes and writes its output text.
    [[gnu::always_inline]] void convertFieldText() {
        const FieldDescriptor& f = run_.field();
        const int length = std::max<int>(f.length, 0);
        if (unicode_ && f.type != 'N' && f.form != 'D') [[unlikely]] {
            writeUnicodeText(length);
            return;
        }
        if (run_.keepBlanks && f.type != 'N' && f.form != 'D') {
            copyCleaned(length);
            return;
        }
        // Only the first 255 bytes count.
        const int n = std::min(length, static_cast<int>(maxText));
        // A pending field's blankness is known already.
        const bool taken = pending_ != nullptr;
        std::uint8_t* text = taken ? pending_ : takeValueText(f, n);
        pending_ = nullptr;
        if (f.form == 'D') {
            writeDate(f, reinterpret_cast<const char*>(text), n);
        } else if (f.type != 'N') {
            writeStripped(text, n);
        } else if (taken ? run_.blankValue : isBlankField(reinterpret_cast<const char*>(text), n)) {
            // A blank number is an empty cell, not 0.
            if (run_.keepBlanks)
                run_.out.writeRepeated(f.width, ' ');
            else if (writer_.jsonText)
                run_.out.writeBytes("null", 4);
        } else {
            int size = n;
            if (f.form == 'N') readReportForm(f, text, size);
            if (run_.keepBlanks) {
                char* to = run_.out.room(static_cast<int>(maxText));
                run_.out.wrote(static_cast<int>(formatNumberChars(
                    reinterpret_cast<char*>(text), static_cast<std::size_t>(size), f.width, f.decimals, to)));
            } else if (writer_.jsonText) {
                writeJsonNumber(text, size);
            } else {
                char* to = run_.out.room(static_cast<int>(maxText) + 1);
                run_.out.wrote(static_cast<int>(
                    normaliseNumberCharsTo(reinterpret_cast<const char*>(text), static_cast<std::size_t>(size), to)));
            }
        }
        record_.skip(length - n);
    }

    // A date as ISO 8601, and as YYYYMMDD in a dBASE III date field; blank
    // or unreadable text as blanks or nothing.
    void writeDate(const FieldDescriptor& f, const char* text, int n) {
        CalendarDate d;
        ShortString out;
        if (readFieldDate(f, text, n, run_.thisYear, d))
            out = run_.settings.outputFormat == OutputFormat::DBASE3 ? compactDateText(d) : isoDateText(d);
        if (run_.keepBlanks) out.resize(static_cast<std::size_t>(dateOutputSize(run_, f)), ' ');
        run_.out.writeText(out);
    }

    // With a writer of fixed frames, takes down what its steps write
    // before the first field and after each field (up to the next field's
    // text) by running them once into the output block and taking the
    // bytes back out.
    void takeDownFrames() {
        const int fieldCount = static_cast<int>(run_.recordFile.fields.size());
        if (!writer_.fixedFrames || fieldCount == 0) return;
        if (writer_.blankFrames)
            for (const FieldDescriptor& f : run_.recordFile.fields)
                if (f.type == 'N') return;
        const int row = run_.sylkRow;
        const int column = run_.sylkColumn;
        run_.fieldIndex = 0;
        firstFrame_ = takeDown([&] {
            step(writer_.beginRecord);
            step(writer_.writeFieldPrefix);
        });
        for (int i = 0; i < fieldCount; ++i) {
            frames_.push_back(takeDown([&] {
                run_.fieldIndex = i;
                step(writer_.writeFieldSuffix);
                if (i + 1 == fieldCount) {
                    step(writer_.endRecord);
                    return;
                }
                step(writer_.writeFieldSeparator);
                run_.fieldIndex = i + 1;
                step(writer_.writeFieldPrefix);
            }));
        }
        run_.sylkRow = row;
        run_.sylkColumn = column;
    }

    void convertRecord() {
        record_.startRecord();
        if (!frames_.empty()) {
            if (writer_.variableStart) {
                run_.fieldIndex = 0;
                step(writer_.beginRecord);
                step(writer_.writeFieldPrefix);
            } else {
                put(firstFrame_);
            }
            const int fieldCount = static_cast<int>(frames_.size());
            for (int i = 0; i < fieldCount; ++i) {
                run_.fieldIndex = i;
                convertFieldText();
                put(frames_[static_cast<std::size_t>(i)]);
            }
            return;
        }
        step(writer_.beginRecord);
        const int fieldCount = static_cast<int>(run_.recordFile.fields.size());
        for (int i = 0; i < fieldCount; ++i) {
            run_.fieldIndex = i;
            if (writer_.blankFrames && run_.isNumeric()) {
                const int n = std::min(std::max<int>(run_.field().length, 0), static_cast<int>(maxText));
                pending_ = takeValueText(run_.field(), n);
                run_.blankValue = isBlankField(reinterpret_cast<const char*>(pending_), n);
            }
            step(writer_.writeFieldPrefix);
            convertFieldText();
            step(writer_.writeFieldSuffix);
            if (i + 1 < fieldCount) step(writer_.writeFieldSeparator);
        }
        step(writer_.endRecord);
    }

private:
    // Bytes written between fields; short ones go out as one word.
    struct Piece {
        static constexpr int word = 16;
        ShortString bytes;
        std::array<char, word> padded{};
    };

    template <class Steps>
    Piece takeDown(Steps steps) {
        constexpr int most = 4096;  // far more than any frame
        BufferedFile& out = run_.out;
        const char* at = out.room(most);
        const std::int32_t start = out.position;
        steps();
        Piece piece;
        piece.bytes.assign(at, static_cast<std::size_t>(out.position - start));
        out.position = start;
        std::memcpy(piece.padded.data(), piece.bytes.data(), std::min<std::size_t>(piece.bytes.size(), Piece::word));
        return piece;
    }

    void put(const Piece& p) {
        const int n = static_cast<int>(p.bytes.size());
        if (n <= Piece::word) [[likely]] {
            std::memcpy(run_.out.room(Piece::word), p.padded.data(), Piece::word);
            run_.out.wrote(n);
        } else {
            run_.out.writeBytes(p.bytes.data(), n);
        }
    }

    // Text taken from the record, at most a window of it: as it is when
    // it can go out so, otherwise cleaned, with every doubled character
    // twice and at most limit bytes of it then.
    [[gnu::always_inline]] void writeFieldText(std::uint8_t* text, int n, std::size_t limit) {
        if (plain_.usable()) {
            auto* to = reinterpret_cast<std::uint8_t*>(run_.out.room(n + copySlack));
            if (plain_.copy(text, static_cast<std::size_t>(n), to)) {
                run_.out.wrote(n);
                return;
            }
        }
        writeCleaned(text, n, limit);
    }

    // A number's or a date's n stored bytes, as the readers of numbers and
    // dates take them.
    std::uint8_t* takeValueText(const FieldDescriptor& f, int n) {
        std::uint8_t* text = record_.take(n);
        if (unicode_) [[unlikely]]
            readAsCodePage437(f, text, n);
        return text;
    }

    // A kind 2 file's character field: its text made into the output's
    // bytes, then written as it is.
    void writeUnicodeText(int length) {
        const int n = run_.keepBlanks ? length : std::min(length, unicodeTextBytes);
        stored_.clear();
        for (int done = 0; done < n;) {
            const int k = std::min(n - done, RecordWindow::windowSize);
            stored_.append(reinterpret_cast<const char*>(record_.take(k)), static_cast<std::size_t>(k));
            done += k;
        }
        record_.skip(length - n);
        const auto size = static_cast<std::size_t>(run_.textSize(static_cast<std::size_t>(run_.fieldIndex)));
        const std::span<std::uint8_t> text = unicode_->fieldText(reinterpret_cast<const std::uint8_t*>(stored_.data()),
                                                                 stored_.size(), run_.keepBlanks, size);
        if (!run_.keepBlanks) {
            // The doubling limit counts single bytes: UTF-8 text is cut to
            // its characters before. A stripped text fits the output block.
            writeFieldText(text.data(), static_cast<int>(text.size()),
                           unicode_->isUtf8() ? SIZE_MAX : writer_.doubledTextLimit);
            return;
        }
        for (std::size_t done = 0; done < text.size();) {
            const std::size_t k = std::min<std::size_t>(text.size() - done, RecordWindow::windowSize);
            writeFieldText(text.data() + done, static_cast<int>(k), SIZE_MAX);
            done += k;
        }
    }

    [[gnu::always_inline]] void copyCleaned(int n) {
        // Nearly every field fits in one window.
        if (n <= RecordWindow::windowSize) [[likely]] {
            writeFieldText(record_.take(n), n, SIZE_MAX);
            return;
        }
        while (n > 0) {
            const int k = std::min(n, RecordWindow::windowSize);
            writeFieldText(record_.take(k), k, SIZE_MAX);
            n -= k;
        }
    }

    // A number as JSON has it, or, when the stored text is no number, the
    // text as a string.
    void writeJsonNumber(const std::uint8_t* text, int n) {
        char cleaned[maxText + 1];
        const std::size_t k = normaliseNumberCharsTo(reinterpret_cast<const char*>(text), static_cast<std::size_t>(n),
                                                     cleaned);
        if (canonicalNumber(std::string_view(cleaned, k), number_)) {
            run_.out.writeBytes(number_.data(), static_cast<int>(number_.size()));
            return;
        }
        run_.out.writeByte('"');
        writeJsonEscaped(run_, reinterpret_cast<const std::uint8_t*>(cleaned), k);
        run_.out.writeByte('"');
    }

    // The text cleaned, with every doubled character twice, at most limit
    // bytes of it then.
    void writeCleaned(std::uint8_t* text, int n, std::size_t limit) {
        cleaner_.clean(text, n);
        if (writer_.jsonText)
            writeJsonEscaped(run_, text, static_cast<std::size_t>(n), unicode_ != nullptr);
        else if (writer_.doubledCharacter == 0)
            text_.write(text, static_cast<std::size_t>(n));
        else
            writeDoubled(text, text + n, limit);
    }

    // The text without its leading and trailing blanks, cleaned.
    void writeStripped(std::uint8_t* text, int n) {
        auto [first, last] = withoutBlanksAround(text, n);
        writeFieldText(text + first, last - first, writer_.doubledTextLimit);
    }

    // The text with every doubled character written twice, at most limit
    // characters of it.
    void writeDoubled(const std::uint8_t* p, const std::uint8_t* end, std::size_t limit) {
        const std::uint8_t doubled = writer_.doubledCharacter;
        // Eight bytes, of which two are written: the plain-ASCII check may
        // load a word, and the compiler cannot see that two bytes never do.
        const std::uint8_t twice[8] = {doubled, doubled};
        std::size_t size = 0;
        while (p != end && size < limit) {
            const void* found = std::memchr(p, doubled, static_cast<std::size_t>(end - p));
            const std::uint8_t* stop = found == nullptr ? end : static_cast<const std::uint8_t*>(found);
            const std::size_t span = std::min(static_cast<std::size_t>(stop - p), limit - size);
            text_.write(p, span);
            size += span;
            p += span;
            if (p == stop && p != end && size < limit) {
                const std::size_t k = std::min<std::size_t>(2, limit - size);
                text_.write(twice, k);
                size += k;
                ++p;
            }
        }
    }

    ConversionRun& run_;
    const FormatWriter& writer_;
    const CharacterCleaner cleaner_;
    const PlainCopy plain_;
    EncodedOutput text_;
    RecordWindow record_;
    std::uint8_t* pending_ = nullptr;  // the field's bytes, taken before its prefix
    std::unique_ptr<UnicodeTextOutput> unicode_;
    std::string stored_;  // a kind 2 field's stored text
    Piece firstFrame_;
    std::vector<Piece> frames_;  // after each field; empty: the steps run for each record
    std::string number_;
};

// The number of records done, in decimal. The screen is brought up to
// date by show(), which redraws only the digits that changed since it last
// ran; the run calls it now and then, before every key it reads and at the
// end, however the end comes.
class RecordCounter {
public:
    RecordCounter(Runtime& rt, int col) : rt_(rt), col_(col) {}
    RecordCounter(const RecordCounter&) = delete;
    RecordCounter& operator=(const RecordCounter&) = delete;
    ~RecordCounter() {
        try {
            show();
        } catch (...) {
            // The screen failing while the run ends for another reason.
        }
    }

    void increment() {
        int changed = digits_;
        while (changed > 0 && text_[changed - 1] == '9') text_[--changed] = '0';
        if (changed == 0) {
            std::memmove(text_ + 1, text_, static_cast<std::size_t>(digits_));
            text_[0] = '1';
            ++digits_;
        } else {
            ++text_[--changed];
        }
        changedFrom_ = std::min(changedFrom_, changed);
    }

    void show() {
        if (changedFrom_ >= digits_) return;
        writeAt(rt_, col_ + changedFrom_, counterRow, ShortString(text_ + changedFrom_, text_ + digits_),
                Palette::Value, Origin::Window);
        changedFrom_ = digits_;
    }

private:
    Runtime& rt_;
    int col_;
    char text_[8] = {};
    int digits_ = 0;
    int changedFrom_ = 0;  // the first digit not yet shown
};
const CharSet yesNoAnswers = charSetOf("\x1bNYny");

bool isYes(KeyCode k) { return k == 'Y' || k == 'y'; }

// Reads the key waiting; Esc offers to abandon the run, any other key is
// swallowed.
void checkForAbandon(ConversionRun& run) {
    Runtime& rt = run.rt;
    if (readKey(rt) != Key::Esc) return;
    KeyCode answer = ask(rt, questionRow,
                         "Abandon processing file " + fileBaseName(run.settings.inputFileName) + " (Y/N) ? ",
                         yesNoAnswers, 4, 'N');
    run.abandoned = isYes(answer);
}

// Polls the keyboard after a record, as the record counter counts.
void afterRecord(ConversionRun& run, RecordCounter& counter) {
    ++run.recordsConverted;
    counter.increment();
    // Often enough to be seen counting.
    if ((run.recordsConverted & 0xFF) == 0) counter.show();
    // Nothing reads keys from a run into standard output: what went out
    // cannot be taken back.
    if (!run.settings.standardOutput && keyPressed(run.rt)) {
        counter.show();
        checkForAbandon(run);
    }
}

// Everything from the header to the trailer; the output is left open, to
// be put in place or thrown away. A failure that ends the program on the
// way leaves the old output as it was (the end-of-program hook throws the
// new one away).
void writeOutput(ConversionRun& run, const FormatWriter& writer, int counterCol) {
    RunLoop loop(run, writer);
    RecordCounter counter(run.rt, counterCol);
    loop.step(writer.writeHeader);
    loop.takeDownFrames();
    const std::int16_t recordCount = run.recordFile.header.recordCount;
    while (run.recordsConverted < recordCount && !run.abandoned) {
        loop.convertRecord();
        afterRecord(run, counter);
    }
    counter.show();
    loop.step(writer.writeTrailer);
    if (run.abandoned) loop.step(writer.recountRecords);
    run.replacedCharacters = loop.replacedCharacters();
}

// One record's fields as values: character text without blanks around it
// in UTF-8, numbers as numbers where the stored text is one.
class ValueReader {
public:
    explicit ValueReader(ConversionRun& run)
        : thisYear_(run.thisYear), fields_(run.recordFile.fields), record_(run.rt.bufferedInput, fields_),
          utf8_(outputTableOf(OutputCharset::Utf8)), values_(fields_.size()) {
        if (holdsUnicode(run))
            unicode_ = std::make_unique<UnicodeTextOutput>(OutputCharset::Utf8,
                                                           std::vector<std::pair<std::uint8_t, std::uint8_t>>{});
    }

    std::span<const FieldValue> next() {
        record_.startRecord();
        for (std::size_t i = 0; i < fields_.size(); ++i) {
            const int length = std::max<int>(fields_[i].length, 0);
            const bool unicodeText = unicode_ && fields_[i].type != 'N';
            const int n = std::min(length, unicodeText ? unicodeTextBytes : static_cast<int>(maxText));
            read(fields_[i], record_.take(n), n, values_[i]);
            record_.skip(length - n);
        }
        return values_;
    }

private:
    void read(const FieldDescriptor& f, std::uint8_t* text, int n, FieldValue& v) {
        v.isNumber = false;
        v.isBlank = false;
        v.isDate = false;
        if (unicode_ && f.type != 'N') {
            readUnicode(f, text, n, v);
            return;
        }
        if (unicode_) readAsCodePage437(f, text, n);
        CalendarDate d;
        if (f.form == 'D' && readFieldDate(f, reinterpret_cast<const char*>(text), n, thisYear_, d)) {
            setDate(v, d);
            return;
        }
        if (f.type != 'N') {
            auto [first, last] = withoutBlanksAround(text, n);
            encode(text + first, static_cast<std::size_t>(last - first), v.text);
            return;
        }
        if (isBlankField(reinterpret_cast<const char*>(text), n)) {
            v.text.clear();
            v.isBlank = true;
            return;
        }
        if (f.form == 'N') readReportForm(f, text, n);
        char cleaned[maxText + 1];
        const std::size_t k = normaliseNumberCharsTo(reinterpret_cast<const char*>(text), static_cast<std::size_t>(n),
                                                     cleaned);
        if (canonicalNumber(std::string_view(cleaned, k), v.text)) {
            v.isNumber = true;
            v.number = std::strtod(v.text.c_str(), nullptr);
        } else {
            encode(reinterpret_cast<const std::uint8_t*>(cleaned), k, v.text);
        }
    }

    static void setDate(FieldValue& v, const CalendarDate& d) {
        v.text = isoDateText(d);
        v.isDate = true;
        v.year = d.year;
        v.month = d.month;
        v.day = d.day;
    }

    // A kind 2 file's character field: a date read from its text in code
    // page 437, other text as it is stored.
    void readUnicode(const FieldDescriptor& f, const std::uint8_t* text, int n, FieldValue& v) {
        if (f.form == 'D') {
            dateText_.assign(text, text + std::min(n, static_cast<int>(maxText)));
            readAsCodePage437(f, dateText_.data(), static_cast<int>(dateText_.size()));
            CalendarDate d;
            if (readFieldDate(f, reinterpret_cast<const char*>(dateText_.data()), static_cast<int>(dateText_.size()),
                              thisYear_, d)) {
                setDate(v, d);
                return;
            }
        }
        const std::span<std::uint8_t> t = unicode_->fieldText(text, static_cast<std::size_t>(n), false, 0);
        v.text.assign(t.begin(), t.end());
    }

    void encode(const std::uint8_t* text, std::size_t n, std::string& out) const {
        out.resize(maxOutputBytesPerChar * n);
        out.resize(encodeCp437(utf8_, text, n, reinterpret_cast<std::uint8_t*>(out.data())));
    }

    int thisYear_;
    const FieldList& fields_;
    RecordWindow record_;
    const std::array<OutputChar, 256>& utf8_;
    std::vector<FieldValue> values_;
    std::unique_ptr<UnicodeTextOutput> unicode_;  // for a kind 2 file
    std::vector<std::uint8_t> dateText_;
};

void writeValues(ConversionRun& run, ValueWriter& out, int counterCol) {
    ValueReader reader(run);
    RecordCounter counter(run.rt, counterCol);
    const std::int16_t recordCount = run.recordFile.header.recordCount;
    while (run.recordsConverted < recordCount && !run.abandoned) {
        out.writeRecord(reader.next());
        afterRecord(run, counter);
    }
}

// The steps that start and end a run, whichever way the format is written.
class RunScreen {
public:
    explicit RunScreen(Runtime& rt) : rt_(rt) {
        status_ = makeWindow(rt, 2, statusRow, 79, statusRow, Origin::Screen);
        fillArea(rt, ' ', Palette::Label, 2, statusRow, 79, statusRow, Origin::Screen);
        writeAt(rt, 3, statusRow, statusText, Palette::Label, Origin::Screen);
        setCursorShape(rt, 0);
        counterColumn_ = std::max((areaWidth(rt) - static_cast<int>(counterText.size())) / 2, 1);
        writeAt(rt, counterColumn_, counterRow, ShortString(counterText), Palette::Label, Origin::Window);
    }
    int counterColumn() const { return counterColumn_ + counterOffset; }
    void close() { closeWindow(rt_, status_); }

private:
    Runtime& rt_;
    Window* status_ = nullptr;
    int counterColumn_ = 1;
};

// After an abandoned run: whether the records converted so far are kept.
bool keepsWhatWasDone(ConversionRun& run) {
    if (!run.abandoned) return true;
    KeyCode keep = ask(run.rt, questionRow, "Save records already processed (Y/N) ? ", yesNoAnswers, 1, 'Y');
    noteFailure(run.rt, "Stopped after " + intText(run.recordsConverted) + " records");
    return isYes(keep);
}

// As the report reader tells what it replaced on the way into the record file.
void tellReplacedCharacters(ConversionRun& run) {
    const std::int64_t n = run.replacedCharacters;
    if (n == 0) return;
    const char* set = outputCharsetOf(run) == OutputCharset::Latin1 ? "Latin-1" : "code page 437";
    pressAnyKey(
        run.rt,
        intText(static_cast<long>(n)) + (n == 1 ? " character" : " characters") + " not in " + set + " replaced", ",");
}

int runValueConversion(ConversionRun& run, const FormatWriter& writer) {
    Runtime& rt = run.rt;
    if (sameFile(rt, run.settings.outputFileName, run.settings.inputFileName)) {
        pressAnyKey(rt, "Output file " + fileBaseName(run.settings.outputFileName) + " is the input file", ",");
        return stateFileNames;
    }
    std::unique_ptr<ValueWriter> out = writer.openValueWriter(run);
    if (!out) return stateFileNames;
    RunScreen screen(rt);
    writeValues(run, *out, screen.counterColumn());
    screen.close();
    const bool keep = keepsWhatWasDone(run);
    out->finish(keep);
    return keep ? stateOptions : stateFormatSelection;
}

}  // namespace

const char* defaultExtension(OutputFormat f) {
    switch (f) {
    case OutputFormat::ASCII: return "TXT";
    case OutputFormat::DBASE2:
    case OutputFormat::DBASE3: return "DBF";
    case OutputFormat::CSV: return "CSV";
    case OutputFormat::SYLK: return "SLK";
    case OutputFormat::SIF: return "SIF";
    case OutputFormat::DIF: return "DIF";
    case OutputFormat::JSONL: return "JSONL";
    case OutputFormat::XLSX: return "XLSX";
    case OutputFormat::SQLITE: return "DB";
    }
    return "TXT";
}

int dateOutputSize(const ConversionRun& run, const FieldDescriptor& f) {
    if (run.settings.outputFormat == OutputFormat::DBASE3) return 8;
    return std::max<int>(f.length, 10);
}

OutputCharset outputCharsetOf(const ConversionRun& run) {
    const FormatWriter& writer = formatWriterOf(run.settings.outputFormat);
    // JSON and the library formats are UTF-8 by definition.
    const bool utf8Only = writer.jsonText || writer.openValueWriter;
    if (holdsUnicode(run) && (writer.charset == OutputCharset::Utf8 || writer.unicodeAsUtf8))
        return OutputCharset::Utf8;
    return run.settings.cp437Output && !utf8Only ? OutputCharset::Cp437 : writer.charset;
}

void valueWritingFailed(Runtime& rt, const ShortString& outputName) {
    reportFailure(rt, "Error writing file: " + fileBaseName(outputName));
    throw ProgramExit{0};
}

ShortString recordFileStem(const ConversionSettings& settings) {
    return withoutExtension(fileBaseName(settings.inputFileName));
}

void writeJsonEscaped(ConversionRun& run, const std::uint8_t* text, std::size_t n, bool utf8) {
    // UTF-8 goes out as it is stored.
    EncodedOutput out(run.out, utf8 ? OutputCharset::Cp437 : OutputCharset::Utf8);
    std::size_t from = 0;
    for (std::size_t i = 0; i < n; ++i) {
        const std::uint8_t c = text[i];
        if (c >= 0x20 && c != '"' && c != '\\') continue;
        out.write(text + from, i - from);
        from = i + 1;
        char escape[8] = {'\\', static_cast<char>(c)};
        int k = 2;
        switch (c) {
        case '"':
        case '\\': break;
        case '\b': escape[1] = 'b'; break;
        case '\f': escape[1] = 'f'; break;
        case '\n': escape[1] = 'n'; break;
        case '\r': escape[1] = 'r'; break;
        case '\t': escape[1] = 't'; break;
        default: {
            constexpr const char* hex = "0123456789abcdef";
            // NOLINTNEXTLINE(bugprone-not-null-terminated-result): escape is written by count, not as a C string
            std::memcpy(escape, "\\u00", 4);
            escape[4] = hex[c >> 4];
            escape[5] = hex[c & 15];
            k = 6;
        }
        }
        run.out.writeBytes(escape, k);
    }
    out.write(text + from, n - from);
}

void writeEncodedText(ConversionRun& run, const ShortString& text) {
    EncodedOutput(run.out, outputCharsetOf(run)).write(reinterpret_cast<const std::uint8_t*>(text.data()), text.size());
}

const FormatWriter& formatWriterOf(OutputFormat f) {
    switch (f) {
    case OutputFormat::ASCII: return asciiWriter;
    case OutputFormat::DBASE2: return dbase2Writer;
    case OutputFormat::DBASE3: return dbase3Writer;
    case OutputFormat::CSV: return csvWriter;
    case OutputFormat::SYLK: return sylkWriter;
    case OutputFormat::SIF: return sifWriter;
    case OutputFormat::DIF: return difWriter;
    case OutputFormat::JSONL: return jsonLinesWriter;
    case OutputFormat::XLSX: return xlsxWriter;
    case OutputFormat::SQLITE: return sqliteWriter;
    }
    return asciiWriter;
}

void writeRecountableCount(ConversionRun& run, int count) {
    ShortString text = intText(count);
    run.countPosition = run.out.position;
    run.countWidth = static_cast<int>(text.size());
    run.out.writeText(text);
}

// The count can only have shrunk, so leading zeros keep its width.
void rewriteCount(ConversionRun& run, int count) {
    run.out.seekOutput(run.countPosition);
    run.out.writeText(intTextPadded(count, run.countWidth, '0'));
}

int runConversion(Runtime& rt, const ConversionSettings& settings, const RecordFileInfo& recordFile) {
    const FormatWriter& writer = formatWriterOf(settings.outputFormat);
    ConversionRun run{rt, rt.bufferedOutput, settings, recordFile};
    run.keepBlanks = keepsBlanks(writer, settings);
    run.thisYear = rt.platform.clock.now().year;
    if (writer.canHold && !writer.canHold(run)) return stateFileNames;
    if (writer.openValueWriter) {
        if (settings.standardOutput) {
            // Both are written in place by their libraries, seeking back.
            pressAnyKey(rt,
                        ShortString(settings.outputFormat == OutputFormat::XLSX ? "XLSX" : "SQLite") +
                            " is written to a file only, not to standard output",
                        ",");
            return stateFileNames;
        }
        return runValueConversion(run, writer);
    }
    bool sameAsInput = false;
    bool opened = false;
    if (settings.standardOutput) {
        opened = rt.bufferedOutput.openStandardOutput();
    } else {
        // Checked and created at one moment: the folder is listed once.
        const LookupsTogether together(rt.platform.files);
        // Replacing the record file while it is read would lose it.
        sameAsInput = sameFile(rt, settings.outputFileName, settings.inputFileName);
        opened = !sameAsInput && rt.bufferedOutput.openOutput(settings.outputFileName, true);
    }
    if (sameAsInput) {
        pressAnyKey(rt, "Output file " + fileBaseName(settings.outputFileName) + " is the input file", ",");
        return stateFileNames;
    }
    if (!opened) {
        pressAnyKey(rt, "Cannot create file " + fileBaseName(settings.outputFileName), ",");
        return stateFileNames;
    }

    RunScreen screen(rt);
    writeOutput(run, writer, screen.counterColumn());
    screen.close();

    if (!keepsWhatWasDone(run)) {
        rt.bufferedOutput.discardOutput();
        return stateFormatSelection;
    }
    rt.bufferedOutput.closeOutput();
    if (writer.writeCompanion && !settings.standardOutput) writer.writeCompanion(run);
    tellReplacedCharacters(run);
    return stateOptions;
}
