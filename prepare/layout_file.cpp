/*
 * Turns a record layout and its line patterns into a line-based text and back, and moves that text
 * to and from disk. Saving builds the whole text with layoutText and hands it to a replacement
 * file; loading reads the whole file into memory before parseLayoutText walks it line by line.
 * Writer and parser share the version line and the keywords, so a change on one side needs its
 * match on the other. The version line has to come first and the record line before the first
 * field line, because fields are checked against the record's size. The parser only returns its
 * error as text; loading and saving show messages to the user.
 */
#include "prepare/layout_file.h"

#include <memory>
#include <sstream>

#include "common/file_names.h"
#include "common/file_replacement.h"
#include "common/prompts.h"
#include "common/report_text.h"
#include "common/runtime.h"

namespace {

const ShortString versionLine = "QVCARVE layout 1";
// The 4096th line is still read, the next one is refused. A quarter of this, 1024, also limits the
// remove patterns.
constexpr std::size_t mostLines = 4096;
constexpr long longestText = 256 * 1024;
constexpr std::size_t mostFields = 255;
// The greatest value of std::int16_t, so the casts of record and field numbers in the parser can't
// change a value.
constexpr std::int32_t widestColumn = 32767;

// RecordEnd::endPattern has no word of its own and falls to the empty default; layoutText writes
// the pattern itself in that case.
const char* endWord(RecordEnd e) {
    switch (e) {
    case RecordEnd::height: return "height";
    case RecordEnd::nextMatch: return "next";
    default: return "";
    }
}

// Plain ASCII ranges keep the check independent of the locale. A blank can't be let in, since the
// text separates a name from its numbers by blanks.
bool validName(const ShortString& name) {
    if (name.empty() || name.size() > fieldNameMax) return false;
    for (const char c : name)
        if (!((c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_')) return false;
    return true;
}

// Numbers of a line after its keyword and name.
bool readNumbers(std::istringstream& in, std::int32_t* out, int n, std::int32_t low, std::int32_t high) {
    for (int i = 0; i < n; ++i) {
        // Read into a long and compared before narrowing, so 99999 is refused instead of wrapping
        // into a valid looking number.
        long v;
        if (!(in >> v) || v < low || v > high) return false;
        out[i] = static_cast<std::int32_t>(v);
    }
    return true;
}

// What follows the words already read: a line pattern.
bool restIsPattern(std::istringstream& in, LinePattern& p) {
    // Takes the remainder with its leading blank, which LinePattern::parse trims off the word.
    // With nothing left, rest stays empty and parse refuses it for want of a quote.
    ShortString rest;
    std::getline(in, rest);
    return LinePattern::parse(rest, p);
}

}  // namespace

ShortString layoutFileName(const ShortString& description) { return replaceExtension(description, "LAY"); }

ShortString layoutText(const RecordLayout& layout, const LayoutPatterns& p) {
    ShortString t = versionLine + "\r\n";
    auto line = [&t](const ShortString& s) { t += s + "\r\n"; };
    line("# The record as marked: first and last line, first and last column.");
    const DescriptionRecord& h = layout.header;
    line("record " + intText(h.firstLine) + " " + intText(h.lastLine) + " " + intText(h.firstColumn) + " " +
         intText(h.lastColumn));
    line("# Fields: name, lines and columns from the record's top left corner (0).");
    for (const DescriptionRecord& f : layout.fields) {
        // Names of fields are kept padded to fieldNameMax; the file has them bare and the parser
        // pads them again.
        ShortString name = f.name;
        trim(name);
        line("field " + name + " " + intText(f.firstLine) + " " + intText(f.lastLine) + " " + intText(f.firstColumn) +
             " " + intText(f.lastColumn));
    }
    // The end line is written only together with find, as the parser refuses an end without a
    // find.
    if (p.findsRecords) {
        line("# Records start at lines that look so; signs: ' ' any, _ blank, # digit,");
        line("# @ letter, ! not blank, \\ the next sign itself.");
        line("find " + p.recordStart.written());
        line(p.end == RecordEnd::endPattern ? "end " + p.endLine.written() : ShortString("end ") + endWord(p.end));
    }
    for (const LinePattern& r : p.removed) line("remove " + r.written());
    for (const HeadingField& f : p.headings)
        line("heading " + f.name + " " + intText(f.firstColumn) + " " + intText(f.lastColumn) + " " + f.line.written());
    return t;
}

bool parseLayoutText(const ShortString& text, RecordLayout& layout, LayoutPatterns& patterns, ShortString& error) {
    // Both outputs are emptied first, so nothing from an earlier layout mixes with the lines read
    // now.
    layout.release();
    layout.mode = PreparationMode::automatic;
    layout.header = newDescriptionHeader(PreparationMode::automatic);
    patterns = LayoutPatterns{};
    std::istringstream lines(text);
    ShortString l;
    // Counts every line, comments and empty ones too, so that messages agree with an editor's line
    // numbers. It stays 0 for an empty text.
    std::size_t number = 0;
    bool haveRecord = false, haveEnd = false;
    // Empties both outputs again, so a caller never sees a half-read layout. It returns false to
    // let each check leave with one statement.
    auto fail = [&](const char* why) {
        error = "line " + intText(static_cast<long>(number)) + ": " + why;
        layout.release();
        patterns = LayoutPatterns{};
        return false;
    };
    while (std::getline(lines, l)) {
        if (++number > mostLines) return fail("too many lines");
        // Accepts CR LF as well as plain LF. This must come before the version test, which
        // compares the whole line.
        if (!l.empty() && l.back() == '\r') l.pop_back();
        if (number == 1) {
            if (l != versionLine) return fail("not a QVCARVE layout of version 1");
            continue;
        }
        // Only blanks are skipped here: a line holding just a tab is neither empty nor a comment
        // and ends as an unknown line.
        const std::size_t first = l.find_first_not_of(' ');
        if (first == ShortString::npos || l[first] == '#') continue;
        std::istringstream in(l);
        ShortString word;
        in >> word;
        std::int32_t n[4];
        if (word == "record") {
            // A second record line fails as well, since fields already read were checked against
            // the first one. Lines and columns count from 1 here.
            if (haveRecord || !readNumbers(in, n, 4, 1, widestColumn) || n[0] > n[1] || n[2] > n[3])
                return fail("record: four numbers, first not above last");
            DescriptionRecord& h = layout.header;
            h.firstLine = static_cast<std::int16_t>(n[0]);
            h.lastLine = static_cast<std::int16_t>(n[1]);
            h.firstColumn = static_cast<std::int16_t>(n[2]);
            h.lastColumn = static_cast<std::int16_t>(n[3]);
            haveRecord = true;
        } else if (word == "field") {
            DescriptionRecord f;
            if (!haveRecord) return fail("field before record");
            if (!(in >> f.name) || !validName(f.name)) return fail("field: a name of 1 to 10 letters, digits or _");
            const DescriptionRecord& h = layout.header;
            // Field positions count from 0 within the record: in a record of columns 1 to 10 a
            // field may reach column 9, and 10 is refused.
            if (!readNumbers(in, n, 4, 0, widestColumn) || n[0] > n[1] || n[1] > h.height() - 1 || n[2] > n[3] ||
                n[3] > h.width() - 1)
                return fail("field: lines and columns inside the record");
            // Fields and headings share one limit, so the same sum is tested for both kinds of
            // line.
            if (layout.fields.size() + patterns.headings.size() >= mostFields) return fail("too many fields");
            ShortString rest;
            // A fifth number would otherwise go unnoticed, as readNumbers stops after four.
            if (in >> rest) return fail("field: more than a name and four numbers");
            f.firstLine = static_cast<std::int16_t>(n[0]);
            f.lastLine = static_cast<std::int16_t>(n[1]);
            f.firstColumn = static_cast<std::int16_t>(n[2]);
            f.lastColumn = static_cast<std::int16_t>(n[3]);
            padRight(f.name, fieldNameMax);
            layout.fields.push_back(f);
        } else if (word == "find") {
            // findsRecords doubles as the guard against a second find line. The kind is tested
            // last because it is known only after the pattern was parsed.
            if (patterns.findsRecords || !restIsPattern(in, patterns.recordStart) ||
                patterns.recordStart.kind() != LinePattern::Kind::starts)
                return fail("find: starts \"...\"");
            patterns.findsRecords = true;
        } else if (word == "end") {
            if (haveEnd) return fail("end given twice");
            haveEnd = true;
            ShortString rest;
            // The whole remainder is taken, not one word, because a pattern may hold blanks
            // between its quotes. It is trimmed because height and next are compared exactly.
            std::getline(in, rest);
            trim(rest);
            if (rest == "height")
                patterns.end = RecordEnd::height;
            else if (rest == "next")
                patterns.end = RecordEnd::nextMatch;
            else if (LinePattern::parse(rest, patterns.endLine))
                patterns.end = RecordEnd::endPattern;
            else
                return fail("end: height, next or a line pattern");
        } else if (word == "remove") {
            LinePattern p;
            if (!restIsPattern(in, p)) return fail("remove: a line pattern");
            if (patterns.removed.size() >= mostLines / 4) return fail("too many patterns");
            patterns.removed.push_back(p);
        } else if (word == "heading") {
            HeadingField f;
            if (!(in >> f.name) || !validName(f.name)) return fail("heading: a name of 1 to 10 letters, digits or _");
            // Heading columns count from 1 and are limited by longestReportLine, not by the
            // record's width. Reading them leaves the stream just before the pattern.
            if (!readNumbers(in, n, 2, 1, longestReportLine) || n[0] > n[1])
                return fail("heading: first and last column");
            if (!restIsPattern(in, f.line)) return fail("heading: a line pattern");
            if (layout.fields.size() + patterns.headings.size() >= mostFields) return fail("too many fields");
            f.firstColumn = static_cast<std::int16_t>(n[0]);
            f.lastColumn = static_cast<std::int16_t>(n[1]);
            patterns.headings.push_back(f);
        } else {
            return fail("unknown line");
        }
    }
    // An empty text never enters the loop, so its missing version line is caught here.
    if (number == 0) return fail("not a QVCARVE layout of version 1");
    if (!haveRecord) return fail("no record line");
    // Tested after the loop so that an end line may stand before its find line. The message
    // therefore carries the number of the last line.
    if (haveEnd && !patterns.findsRecords) return fail("end without find");
    layout.recount();
    return true;
}

bool loadLayoutFile(Runtime& rt, const ShortString& fileName, RecordLayout& layout, LayoutPatterns& patterns) {
    std::unique_ptr<DosFile> file = rt.platform.files.open(fileName, OpenMode::Read);
    if (!file) {
        pressAnyKey(rt, "Disk read error", ",");
        return false;
    }
    ShortString text;
    char block[4096];
    long got;
    // The size is tested before each append, so the text grows past the limit by one block at
    // most. Exactly 262144 bytes are still accepted; when the loop stops for size, got is positive
    // and doesn't count as a read error.
    while ((got = file->read(block, sizeof block)) > 0 && static_cast<long>(text.size()) <= longestText)
        text.append(block, static_cast<std::size_t>(got));
    file->close();
    if (got < 0) {
        pressAnyKey(rt, "Disk read error", ",");
        return false;
    }
    ShortString error;
    if (static_cast<long>(text.size()) > longestText) error = "longer than 256 KiB";
    // A text that is too long is never parsed, so layout and patterns then stay as the caller
    // passed them; a failed parse leaves them emptied.
    if (error.empty() && parseLayoutText(text, layout, patterns, error)) return true;
    pressAnyKey(rt, "Error in " + fileBaseName(fileName) + ", " + error, ",");
    return false;
}

bool saveLayoutFile(Runtime& rt, const ShortString& fileName, const RecordLayout& layout,
                    const LayoutPatterns& patterns) {
    ReplacementFile replacement(rt, fileName);
    const ShortString text = layoutText(layout, patterns);
    // The order matters: without a file nothing is written, and putInPlace runs only after the
    // write succeeded, so a failed write is never put in place.
    const bool ok = replacement.file() && replacement.file()->write(text.data(), static_cast<long>(text.size())) &&
                    replacement.putInPlace();
    if (!ok) pressAnyKey(rt, "Disk write error", ",");
    return ok;
}
