/*
 * Decodes and encodes UTF-8, measures characters in terminal columns and fits text into
 * single-byte sets. toSingleByteSet ties most of it together: plain ASCII returns at once, and
 * well-formed text is composed first. A decoded character is then tried as a byte of the set, next
 * as a look-alike, then left out if it has no width, and otherwise becomes '?'. The decoder
 * reports a length of at least 1 even for broken input, so the loops built on it move forward.
 * Nothing is remembered between calls.
 */
#include "common/unicode_text.h"

#include <utf8proc.h>

#include <array>
#include <cstdlib>
#include <memory>
#include <utility>

#include "common/output_charset.h"
#include "common/report_text.h"

namespace {

constexpr char32_t replacementCharacter = 0xFFFD;

// Letters that Unicode does not decompose, spelled in the letters they are
// written with where a font or a keyboard lacks them, the signs of the
// currencies that the single-byte sets lack, and the typographic quotes
// (which utf8proc leaves as they are).
constexpr std::pair<char32_t, const char*> spelledLetters[] = {
    {0x00C6, "AE"}, {0x00D0, "D"},   {0x00D8, "O"},   {0x00DE, "Th"}, {0x00DF, "ss"}, {0x00E6, "ae"}, {0x00F0, "d"},
    {0x00F8, "o"},  {0x00FE, "th"},  {0x0110, "D"},   {0x0111, "d"},  {0x0126, "H"},  {0x0127, "h"},  {0x0131, "i"},
    {0x0138, "k"},  {0x0141, "L"},   {0x0142, "l"},   {0x014A, "N"},  {0x014B, "n"},  {0x0152, "OE"}, {0x0153, "oe"},
    {0x0166, "T"},  {0x0167, "t"},   {0x0180, "b"},   {0x0181, "B"},  {0x0189, "D"},  {0x0197, "I"},  {0x019A, "l"},
    {0x01B5, "Z"},  {0x01B6, "z"},   {0x01E4, "G"},   {0x01E5, "g"},  {0x0246, "E"},  {0x0247, "e"},  {0x20AC, "EUR"},
    {0x20BA, "TL"}, {0x20BD, "RUB"}, {0x20B4, "UAH"}, {0x20B9, "Rs"}, {0x2122, "TM"}, {0x201C, "\""}, {0x201D, "\""},
    {0x201E, "\""}, {0x201F, "\""},  {0x2018, "'"},   {0x2019, "'"},  {0x201A, ","},  {0x201B, "'"},
};

// A linear search, so the table needs no order. Null means that the character has no spelling
// here.
const char* spelledFormOf(char32_t cp) {
    for (const auto& [letter, spelled] : spelledLetters)
        if (letter == cp) return spelled;
    return nullptr;
}

// The characters utf8proc gives for cp without its marks, compatibility
// forms resolved and punctuation lumped to ASCII; false when that is cp
// itself or nothing.
bool decomposedForm(char32_t cp, std::array<utf8proc_int32_t, 16>& out, int& n) {
    // utf8proc wants a place to track grapheme boundaries; the value is not read afterwards.
    int boundClass = 0;
    const auto options = static_cast<utf8proc_option_t>(UTF8PROC_DECOMPOSE | UTF8PROC_COMPAT | UTF8PROC_STRIPMARK |
                                                        UTF8PROC_LUMP);
    const utf8proc_ssize_t got = utf8proc_decompose_char(static_cast<utf8proc_int32_t>(cp), out.data(), out.size(),
                                                         options, &boundClass);
    // utf8proc returns the count it needs even when that exceeds the buffer, so a larger count
    // means that out is incomplete. Zero comes from a lone combining mark, which the options
    // strip.
    if (got <= 0 || got > static_cast<utf8proc_ssize_t>(out.size())) return false;
    n = static_cast<int>(got);
    return !(n == 1 && static_cast<char32_t>(out[0]) == cp);
}

// Appends the look-alike of a character the set lacks; false when it has
// none.
bool appendLookAlike(std::string& out, char32_t cp, SingleByteSet set) {
    // The table goes before utf8proc, so a spelling listed there wins over a decomposition.
    if (const char* spelled = spelledFormOf(cp)) {
        out += spelled;
        return true;
    }
    std::array<utf8proc_int32_t, 16> parts{};
    int n = 0;
    if (!decomposedForm(cp, parts, n)) {
        // Box lines and shades, as the outputs of code page 437 text show
        // them in Latin-1.
        const Cp437Choice c = cp437For(cp);
        // For Cp437 an exact byte would have been found by singleByteOf before this call, so only
        // Latin1 can gain from this table.
        if (set != SingleByteSet::Latin1 || !c.exact) return false;
        const OutputChar o = outputTableOf(OutputCharset::Latin1)[c.byte];
        // A '?' in the table counts as no look-alike, which leaves the caller free to drop a
        // character of no width instead.
        if (o.size != 1 || o.bytes[0] == '?') return false;
        out.push_back(static_cast<char>(o.bytes[0]));
        return true;
    }
    // Parts with neither a byte nor a spelling are skipped, and one written part is enough for
    // success. The ellipsis, for example, comes apart into three full stops, each of which has a
    // byte.
    bool any = false;
    for (int i = 0; i < n; ++i) {
        const auto part = static_cast<char32_t>(parts[static_cast<std::size_t>(i)]);
        if (const int b = singleByteOf(part, set); b >= 0) {
            out.push_back(static_cast<char>(b));
            any = true;
        } else if (const char* spelled = spelledFormOf(part)) {
            out += spelled;
            any = true;
        }
    }
    return any;
}

// utf8proc allocates its result with malloc, so it has to be released with free and not with
// delete.
struct FreeDeleter {
    void operator()(void* p) const { std::free(p); }
};

// The text in composed form (NFC); the text itself when utf8proc cannot.
std::string composed(std::string_view utf8) {
    utf8proc_uint8_t* result = nullptr;
    const auto options = static_cast<utf8proc_option_t>(UTF8PROC_COMPOSE | UTF8PROC_STABLE);
    const utf8proc_ssize_t n = utf8proc_map(reinterpret_cast<const utf8proc_uint8_t*>(utf8.data()),
                                            static_cast<utf8proc_ssize_t>(utf8.size()), &result, options);
    // Ownership is taken before the result is checked, so the buffer is freed on the failure path
    // and also if building the string throws.
    const std::unique_ptr<utf8proc_uint8_t, FreeDeleter> owned(result);
    if (n < 0 || !result) return std::string(utf8);
    return std::string(reinterpret_cast<const char*>(result), static_cast<std::size_t>(n));
}

}  // namespace

// The lead byte settles how many bytes follow and which range the first of them may have. Each
// following byte then adds six bits: C5 81 starts with 5 and gives (5 << 6) | 1 = 0x141. p[0] is
// read before n is looked at, hence the need for n >= 1.
DecodedChar decodeUtf8Char(const std::uint8_t* p, std::size_t n) {
    const std::uint8_t b = p[0];
    if (b < 0x80) return {b, 1, true};
    int need = 0;
    char32_t cp = 0;
    std::uint8_t low = 0x80, high = 0xBF;
    // C0 and C1 are left out because they could only start overlong forms of ASCII.
    if (b >= 0xC2 && b <= 0xDF) {
        need = 1;
        cp = b & 0x1Fu;
    } else if (b >= 0xE0 && b <= 0xEF) {
        need = 2;
        cp = b & 0x0Fu;
        if (b == 0xE0) low = 0xA0;   // below: overlong
        if (b == 0xED) high = 0x9F;  // above: surrogates
    } else if (b >= 0xF0 && b <= 0xF4) {
        need = 3;
        cp = b & 0x07u;
        if (b == 0xF0) low = 0x90;   // below: overlong
        if (b == 0xF4) high = 0x8F;  // above: beyond U+10FFFF
    } else {
        return {replacementCharacter, 1, false};
    }
    // Failure consumes one byte, not the whole attempted sequence, so decoding resumes at the next
    // byte and a good character there is kept. E2 82 41 gives two broken bytes and then A.
    if (n < static_cast<std::size_t>(need) + 1) return {replacementCharacter, 1, false};
    for (int i = 1; i <= need; ++i) {
        const std::uint8_t c = p[i];
        if (c < low || c > high) return {replacementCharacter, 1, false};
        cp = (cp << 6) | (c & 0x3Fu);
        // The narrowed range applies to the second byte only; later ones may be anything from 0x80
        // to 0xBF.
        low = 0x80;
        high = 0xBF;
    }
    return {cp, need + 1, true};
}

// The branches go by size alone, so the caller must not pass surrogates or values above U+10FFFF.
void appendUtf8(std::string& out, char32_t cp) {
    const auto put = [&out](unsigned v) { out.push_back(static_cast<char>(v)); };
    if (cp < 0x80) {
        put(cp);
    } else if (cp < 0x800) {
        put(0xC0 | (cp >> 6));
        put(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        put(0xE0 | (cp >> 12));
        put(0x80 | ((cp >> 6) & 0x3F));
        put(0x80 | (cp & 0x3F));
    } else {
        put(0xF0 | (cp >> 18));
        put(0x80 | ((cp >> 12) & 0x3F));
        put(0x80 | ((cp >> 6) & 0x3F));
        put(0x80 | (cp & 0x3F));
    }
}

bool isValidUtf8(std::string_view text) {
    const auto* p = reinterpret_cast<const std::uint8_t*>(text.data());
    std::size_t i = 0;
    while (i < text.size()) {
        if (p[i] < 0x80) {
            ++i;
            continue;
        }
        const DecodedChar c = decodeUtf8Char(p + i, text.size() - i);
        if (!c.valid) return false;
        i += static_cast<std::size_t>(c.length);
    }
    return true;
}

ColumnCharacter columnCharacter(std::string_view text) {
    const auto* p = reinterpret_cast<const std::uint8_t*>(text.data());
    const char32_t letter = decodeUtf8Char(p, text.size()).codePoint;
    // A single byte has nothing to compose with, so the library call is skipped.
    if (text.size() == 1) return {letter, letter};
    const std::string whole = composed(text);
    const DecodedChar c = decodeUtf8Char(reinterpret_cast<const std::uint8_t*>(whole.data()), whole.size());
    // The composed text counts only if its first character spans it entirely. A q with an acute
    // stays two code points and falls back to the bare letter.
    const bool one = c.valid && static_cast<std::size_t>(c.length) == whole.size();
    return {letter, one ? c.codePoint : letter};
}

int terminalColumns(char32_t cp) {
    // Control bytes are shown as the screen's glyphs, a column each.
    if (cp < 0x20 || cp == 0x7F) return 1;
    if (cp < 0x7F) return 1;
    return utf8proc_charwidth(static_cast<utf8proc_int32_t>(cp));
}

int singleByteOf(char32_t cp, SingleByteSet set) {
    if (cp < 0x80) return static_cast<int>(cp);
    // From 0xA0 on, Latin1 bytes equal their code points, so no table is needed.
    if (set == SingleByteSet::Latin1) return cp >= 0xA0 && cp <= 0xFF ? static_cast<int>(cp) : -1;
    const Cp437Choice c = cp437For(cp);
    return c.exact ? c.byte : -1;
}

std::string toSingleByteSet(std::string_view utf8, SingleByteSet set, std::int64_t* replaced) {
    // ASCII bytes are the same in both sets, so nothing is lost and *replaced stays as it was.
    if (isPlainAscii(reinterpret_cast<const std::uint8_t*>(utf8.data()), utf8.size())) return std::string(utf8);

    // Broken text is walked as it stands, so its good characters survive, though its combining
    // sequences are not joined.
    const std::string text = isValidUtf8(utf8) ? composed(utf8) : std::string(utf8);
    const auto* p = reinterpret_cast<const std::uint8_t*>(text.data());
    std::string out;
    out.reserve(text.size());
    std::int64_t lost = 0;
    for (std::size_t i = 0; i < text.size();) {
        const DecodedChar c = decodeUtf8Char(p + i, text.size() - i);
        i += static_cast<std::size_t>(c.length);
        if (const int b = singleByteOf(c.codePoint, set); c.valid && b >= 0) {
            out.push_back(static_cast<char>(b));
            continue;
        }
        // Counted once per character before its fate is known: an ellipsis that becomes three full
        // stops adds 1, and so does a dropped zero-width space.
        ++lost;
        if (c.valid && appendLookAlike(out, c.codePoint, set)) continue;
        // A mark or joiner of no width that nothing stands for is left out.
        if (c.valid && terminalColumns(c.codePoint) == 0) continue;
        out.push_back('?');
    }
    // Added rather than assigned, so a caller can total several texts in one counter.
    if (replaced) *replaced += lost;
    return out;
}
