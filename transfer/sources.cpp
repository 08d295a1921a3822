/*
 * Opens the data files that commands name and turns record files, dBASE II and dBASE III files
 * into one table layout, whose fields are then found by name or number. openSource completes the
 * name, then either reopens an entry already in the list or reads the layout into a new one; the
 * entry becomes `current`, and findField, readSourceField and closeSource work on that.
 * readSourceField reads the record at recordPosition, which opening sets to the first record. The
 * worksheet input is kept as the front entry and becomes current again when an opening begins or a
 * source is closed. A closed source keeps its entry and layout until ensureMemory needs the room.
 */
#include "transfer/sources.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <memory>

#include "common/file_chooser.h"
#include "common/file_names.h"
#include "common/program_error.h"
#include "common/prompts.h"
#include "common/report_text.h"
#include "common/runtime.h"

namespace {

constexpr int nameLength = 10;
constexpr int nameArea = 11;
constexpr std::uint8_t endOfDescriptors = 0x0D;
// A dBASE II header has a fixed size however many fields it describes: 8 bytes, 32 descriptors of
// 16 and the end byte, 8 + 512 + 1 = 521.
constexpr std::int32_t dbase2DataStart = 521;
constexpr std::size_t dbase2MostFields = 32;
constexpr int dbaseMostDecimals = 30;

// Language drivers of dBASE III headers that mean the Windows character
// set (code page 1252): what other programs write, GDAL among them.
constexpr int languageDriverOffset = 29;
bool isAnsiDriver(std::uint8_t driver) { return driver == 0x03 || (driver >= 0x57 && driver <= 0x59); }

// What other programs write beside a dBASE file to name the character set
// of its texts: a short name, so only its first bytes are read, and a file
// longer than those names none.
constexpr int codePageFileMost = 64;

bool codePageFileSaysUtf8(Runtime& rt, const ShortString& dbaseName) {
    const std::unique_ptr<DosFile> file = rt.platform.files.open(replaceExtension(dbaseName, "CPG"), OpenMode::Read);
    if (!file) return false;
    // One byte more than the limit, so that a file which is too long shows itself by filling the
    // buffer: n becomes 65 and the test after the loop refuses it.
    char bytes[codePageFileMost + 1];
    long n = 0;
    // A read may deliver fewer bytes than asked for, so reading goes on until the buffer is full
    // or the file ends.
    while (n < static_cast<long>(sizeof bytes)) {
        const long got = file->read(bytes + n, static_cast<long>(sizeof bytes) - n);
        if (got < 0) return false;
        if (got == 0) break;
        n += got;
    }
    if (n > codePageFileMost) return false;
    ShortString name(bytes, static_cast<std::size_t>(n));
    const std::size_t first = name.find_first_not_of(" \t\r\n");
    if (first == ShortString::npos) return false;
    name = name.substr(first, name.find_last_not_of(" \t\r\n") + 1 - first);
    upperCase(name);
    return name == "UTF-8" || name == "UTF8" || name == "65001";
}

// Code page 1252 above 0x7F to code page 437, look-alikes where it lacks one.
const std::array<std::uint8_t, 128>& ansiToCp437() {
    static const std::array<std::uint8_t, 128> table = [] {
        // Unicode values of the bytes 0x80 to 0x9F. The five codes that 1252 leaves unassigned
        // stand for themselves, such as 0x81.
        constexpr char32_t windows80[32] = {0x20AC, 0x81,   0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                            0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x8D,   0x017D, 0x8F,
                                            0x90,   0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                            0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x9D,   0x017E, 0x0178};
        std::array<std::uint8_t, 128> t{};
        for (int i = 0; i < 128; ++i) {
            const char32_t c = i < 32 ? windows80[i] : static_cast<char32_t>(0x80 + i);
            // From 0xA0 on, 1252 agrees with Unicode: byte 0xE9 has i = 105 and gives U+00E9. What
            // is still between 0x80 and 0x9F here is an unassigned code, which has no look-alike
            // and becomes '?'.
            t[static_cast<std::size_t>(i)] = c >= 0x80 && c < 0xA0 ? '?' : cp437For(c).byte;
        }
        return t;
    }();
    return table;
}

// Low byte first, and signed: FF FF gives -1. The layout readers rely on this to refuse counts and
// lengths above 32767 by a test for negative values.
std::int16_t wordAt(const std::uint8_t* a, int offset) {
    return static_cast<std::int16_t>(a[offset] | (a[offset + 1] << 8));
}

// n bytes; false when the file ended before them.
bool readExactly(BufferedFile& file, std::uint8_t* to, int n) {
    // The position moves only by what was delivered, so comparing it afterwards reveals a short
    // read.
    const std::int32_t before = file.position;
    file.readBytes(to, n);
    return file.position == before + n;
}

// A dBASE field name: up to the first zero byte, at most 10 characters,
// upper case, padded with blanks.
ShortString dbaseName(const std::uint8_t* area) {
    const auto* bytes = reinterpret_cast<const char*>(area);
    // An area without a zero byte gives all 11 bytes, which the cut below brings down to 10.
    ShortString name(bytes, std::find(bytes, bytes + nameArea, '\0'));
    name = cutTo(name, nameLength);
    upperCase(name);
    // findField compares whole strings, so a name looked up in a dBASE table must be padded to 10
    // characters in the same way.
    padRight(name, nameLength);
    return name;
}

// Builds a dBASE field from its name area, type letter, length and
// decimals; false when the field cannot be read.
bool appendDbaseField(SourceTable& table, const std::uint8_t* nameBytes, std::uint8_t typeLetter, int length,
                      int decimals, int& nextStart) {
    // nextStart is the field's place in the record, counted from 1, and moves on only when the
    // field is accepted. With a record length of 11, a field of 10 bytes at place 2 just fits (2 +
    // 10 = 12); one of 11 bytes is refused.
    FieldDescriptor d;
    d.name = dbaseName(nameBytes);
    // Every type but N, dates and logical values included, is taken as text.
    d.type = typeLetter == 'N' ? 'N' : 'C';
    if (d.type == 'N' && (length < decimals || decimals > dbaseMostDecimals)) return false;
    d.length = static_cast<std::int16_t>(length);
    d.width = d.length;
    d.decimals = static_cast<std::uint8_t>(decimals);
    // The decimal point takes a place of its own: length 8 with 2 decimals leaves 5 digits before
    // it. Length 2 with 2 decimals would give -1, hence the lower bound of 0.
    d.integerWidth = static_cast<std::uint8_t>(std::max(decimals > 0 ? length - decimals - 1 : length, 0));
    // A field must lie inside the record: one reaching past its end would
    // read the next record, or past the end of the file.
    if (nextStart + length > table.recordLength + 1) return false;
    d.start = static_cast<std::int16_t>(nextStart);
    nextStart += length;
    table.fields.push_back(std::move(d));
    return true;
}

// Whether the file holds every record its header promises.
bool dataPresent(BufferedFile& file, const SourceTable& table) {
    // More bytes than needed are accepted, such as an end mark after the last record: data from
    // 100 on with 3 records of 20 needs 160 bytes, and a file of 161 passes.
    const std::int64_t needed = std::int64_t{table.dataStart} + std::int64_t{table.recordCount} * table.recordLength;
    return file.file && file.file->size() >= needed;
}

// The worksheet input can only be the front entry: addWorksheetInput puts it there, new sources go
// to the back, and ensureMemory never drops it. Null when the list has none.
SourceEntry* headEntry(SourceList& s) {
    return !s.entries.empty() && s.entries.front()->worksheetInput ? s.entries.front().get() : nullptr;
}

// An estimate for the memory limit. Closing a source gives back its block buffer, while its field
// descriptors go on counting.
std::size_t entryBytes(const SourceEntry& e) {
    std::size_t n = sourceEntryBytes + e.table.fields.size() * sizeof(FieldDescriptor);
    if (e.file.isOpen()) n += BufferedFile::blockSize;
    return n;
}

// The name is taken by value because the blanks are removed from it for the message.
void wrongFormat(Runtime& rt, ShortString name) {
    deleteAll(' ', name);
    pressAnyKey(rt, fileBaseName(name) + ": wrong format", ",");
}

// A directory or a drive of its own ("C:" alone included).
bool hasDirectory(const ShortString& name) {
    return !directoryOf(name).empty() || name.find('/') != ShortString::npos || (name.size() >= 2 && name[1] == ':');
}

// The name written in a command as the file it names; false (with the
// message when there is one) when there is none.
bool resolveSourceName(SourceList& s, ShortString& name) {
    Runtime& rt = s.rt;
    trim(name);
    // A bare name is looked for beside the worksheet, not in the current directory. This must come
    // before the pattern test, so that a pattern such as *.DBF also lists the worksheet's
    // directory.
    if (!hasDirectory(name))
        if (SourceEntry* head = headEntry(s)) name = directoryOf(head->file.name) + name;
    if (isPattern(name)) {
        // Nobody is there to choose in a batch run.
        if (rt.batchMode) return false;
        ShortString chosen;
        if (!chooseFile(rt, name, chosen, "*")) return false;
        name = chosen;
    }
    // Without an extension a record file is preferred. When neither file exists the name ends in
    // .DBF, and that is the one the message shows.
    if (extensionDotPos(name) == 0) name += fileExists(rt, name + ".QVR") ? ".QVR" : ".DBF";
    if (!fileExists(rt, name)) {
        pressAnyKey(rt, "File " + fileBaseName(name) + " not found", ",");
        return false;
    }
    // Full path and upper case give each file a single spelling, by which openSource recognises a
    // source it has opened before.
    name = rt.platform.files.fullPath(name);
    upperCase(name);
    return true;
}

// Reopens a source with the layout read the first time. Only the presence of its records is
// checked again, since the file may have become shorter meanwhile. On failure `current` is left
// alone, so the worksheet input that openSource selected stays current.
bool openKnownSource(SourceList& s, SourceEntry& e) {
    if (e.file.openInput(e.file.name, true)) {
        if (dataPresent(e.file, e.table)) {
            e.file.seekInput(e.table.dataStart);
            if (!e.file.atEnd) {
                e.recordPosition = e.table.dataStart;
                s.current = &e;
                return true;
            }
        }
        e.file.closeInput();
    }
    wrongFormat(s.rt, e.file.name);
    return false;
}

bool openNewSource(SourceList& s, const ShortString& name) {
    // Done before the entry is created, as it may drop a closed source from the list or end the
    // program.
    ensureMemory(s, sourceEntryBytes);
    auto entry = std::make_unique<SourceEntry>(s.rt);
    SourceEntry& e = *entry;
    bool valid = false;
    if (e.file.openInput(name, true)) {
        e.kind = sourceKindOf(e.file.readByte());
        // The first byte was read only to tell the kind; the layout readers expect to start at the
        // beginning.
        e.file.seekInput(0);
        valid = readLayout(e.file, e.kind, e.table);
        if (!valid) e.file.closeInput();
    }
    // Comes after readLayout, which resets the table, so a code page file overrules the language
    // driver in the header. Record files state their character set themselves.
    if (valid && e.kind != SourceKind::recordFile && codePageFileSaysUtf8(s.rt, name)) e.table.text = SourceText::utf8;
    if (!valid) {
        wrongFormat(s.rt, name);
        return false;
    }
    e.file.seekInput(e.table.dataStart);
    e.recordPosition = e.table.dataStart;
    // The list takes over the pointer, but the entry itself does not move, so `e` stays valid.
    s.entries.push_back(std::move(entry));
    s.current = &e;
    return true;
}

}  // namespace

// 0x83 is a dBASE III file with memo fields. Any other first byte counts as a record file, and it
// is left to that layout check to refuse what is none.
SourceKind sourceKindOf(std::uint8_t firstByte) {
    if (firstByte == 2) return SourceKind::dbaseII;
    if (firstByte == 3 || firstByte == 0x83) return SourceKind::dbaseIII;
    return SourceKind::recordFile;
}

bool readRecordFileLayout(BufferedFile& file, SourceTable& table) {
    table = SourceTable{};
    RecordFileInfo info;
    if (!checkRecordFileLayout(file, info)) return false;
    table.recordLength = info.header.recordLength;
    table.recordCount = info.header.recordCount;
    table.fields = std::move(info.fields);
    table.dataStart = recordOffset(info, 1);
    table.text = info.kind == RecordFileKind::unicode ? SourceText::utf8 : SourceText::cp437;
    return true;
}

bool readDbase2Layout(BufferedFile& file, SourceTable& table) {
    table = SourceTable{};
    std::uint8_t h[8];
    if (!readExactly(file, h, sizeof h)) return false;
    table.recordCount = wordAt(h, 1);
    table.recordLength = wordAt(h, 6);
    if (table.recordCount < 0 || table.recordLength < 0) return false;
    int nextStart = 2;  // byte 1 of a record is its deletion flag
    for (;;) {
        std::uint8_t d[16];
        // The first byte is read alone because it may be the end byte, after which there need not
        // be a whole descriptor.
        if (!readExactly(file, d, 1)) return false;
        if (d[0] == endOfDescriptors) break;
        // The header has room for 32 descriptors and the end byte.
        if (table.fields.size() == dbase2MostFields) return false;
        if (!readExactly(file, d + 1, 15)) return false;
        if (!appendDbaseField(table, d, d[11], d[12], d[15], nextStart)) return false;
    }
    // The records start here even when the end byte came early, after fewer than 32 descriptors.
    table.dataStart = dbase2DataStart;
    return true;
}

bool readDbase3Layout(BufferedFile& file, SourceTable& table) {
    table = SourceTable{};
    std::uint8_t h[32];
    if (!readExactly(file, h, sizeof h)) return false;
    table.recordCount = wordAt(h, 4);
    // Unlike the counts, the header length is taken as unsigned: bytes 21 80 mean 32801, not a
    // negative number.
    const std::int32_t headerLength = static_cast<std::uint16_t>(wordAt(h, 8));
    table.recordLength = wordAt(h, 10);
    if (table.recordCount < 0 || table.recordLength < 0) return false;
    // The full count, of which the program takes the low word: a file of
    // more records than that cannot be read whole.
    const std::uint32_t fullCount = static_cast<std::uint32_t>(h[4] | h[5] << 8 | h[6] << 16) |
                                    static_cast<std::uint32_t>(h[7]) << 24;
    // Without this test a file of 65541 records (0x10005) would pass as one of 5, its low word.
    if (fullCount > 32767) return false;
    int nextStart = 2;
    for (;;) {
        std::uint8_t d[32];
        // The descriptors and their end byte lie inside the header.
        if (file.position >= headerLength) return false;
        if (!readExactly(file, d, 1)) return false;
        if (d[0] == endOfDescriptors) break;
        if (!readExactly(file, d + 1, 31)) return false;
        if (!appendDbaseField(table, d, d[11], d[16], d[17], nextStart)) return false;
    }
    table.dataStart = headerLength;
    if (isAnsiDriver(h[languageDriverOffset])) table.text = SourceText::windows1252;
    return true;
}

// Common end of the three readers: the records must be present for each kind, and a failure
// empties the table, so that no half-read layout reaches the caller.
bool readLayout(BufferedFile& file, SourceKind kind, SourceTable& table) {
    bool valid = false;
    switch (kind) {
    case SourceKind::recordFile: valid = readRecordFileLayout(file, table); break;
    case SourceKind::dbaseII: valid = readDbase2Layout(file, table); break;
    case SourceKind::dbaseIII: valid = readDbase3Layout(file, table); break;
    }
    if (valid && !dataPresent(file, table)) valid = false;
    if (!valid) table = SourceTable{};
    return valid;
}

// The list owns the returned file. The pointer is valid until another worksheet input replaces it
// or releaseAllSources runs; null means the file could not be opened.
BufferedFile* addWorksheetInput(SourceList& s, const ShortString& name) {
    auto entry = std::make_unique<SourceEntry>(s.rt);
    entry->worksheetInput = true;
    SourceEntry& e = *entry;
    if (headEntry(s)) {
        headEntry(s)->file.closeQuietly();
        s.entries.front() = std::move(entry);
    } else {
        s.entries.insert(s.entries.begin(), std::move(entry));
    }
    // Set even before the file is opened, because `current` may still point to the entry just
    // replaced, which no longer exists.
    s.current = &e;
    if (!e.file.openInput(name, true)) {
        // The entry stays in the list after a failure, and resolveSourceName takes the directory
        // for bare names from it.
        e.file.name = name;
        return nullptr;
    }
    return &e.file;
}

void useWorksheetInput(SourceList& s) { s.current = headEntry(s); }

SourceEntry& currentSource(SourceList& s) {
    if (!s.current) programError(errorUnexpected);
    return *s.current;
}

SourceTable& currentTable(SourceList& s) { return currentSource(s).table; }

bool openSource(SourceList& s, const ShortString& nameAsWritten) {
    // Done first, so that a name that is refused leaves the worksheet input current and not the
    // source used before.
    useWorksheetInput(s);
    ShortString name = nameAsWritten;
    if (!resolveSourceName(s, name)) return false;
    for (auto& e : s.entries)
        if (!e->worksheetInput && e->file.name == name) return openKnownSource(s, *e);
    return openNewSource(s, name);
}

// Only the file is closed. The entry stays, so that openSource can take it up again without
// reading the layout.
void closeSource(SourceList& s) {
    if (s.current && !s.current->worksheetInput && s.current->file.isOpen()) s.current->file.closeInput();
    useWorksheetInput(s);
}

// `number` counts from 1 and works both ways: by name it receives the number of the field found
// and is unchanged when there is none; otherwise it is the number to look up. The result points
// into the table and is lost with its entry.
const FieldDescriptor* findField(SourceList& s, bool byName, const ShortString& name, std::int16_t& number) {
    if (!s.current) return nullptr;
    const FieldList& fields = s.current->table.fields;
    if (byName) {
        for (std::size_t i = 0; i < fields.size(); ++i)
            if (fields[i].name == name) {
                number = static_cast<std::int16_t>(i + 1);
                return &fields[i];
            }
        return nullptr;
    }
    if (number < 1 || number > static_cast<int>(fields.size())) return nullptr;
    return &fields[static_cast<std::size_t>(number - 1)];
}

ShortString readSourceField(SourceList& s, const FieldDescriptor& field, bool keepPosition) {
    SourceEntry& e = currentSource(s);
    const std::int32_t kept = e.file.position;
    // field.start counts from 1, hence the - 1: in a record at 521, a field with start 2 begins at
    // 522, just after the deletion flag.
    e.file.seekInput(e.recordPosition + field.start - 1);
    ShortString text(static_cast<std::size_t>(std::max<int>(field.length, 0)), '\0');
    e.file.readBytes(text.data(), static_cast<int>(text.size()));
    // Only 1252 texts are converted here, byte for byte, so the length stays that of the field.
    // UTF-8 and code page 437 texts are returned as they stand in the file.
    if (e.table.text == SourceText::windows1252)
        for (char& c : text)
            if (static_cast<std::uint8_t>(c) >= 0x80)
                c = static_cast<char>(ansiToCp437()[static_cast<std::uint8_t>(c) - 0x80]);
    if (keepPosition) e.file.seekInput(kept);
    return text;
}

std::size_t memoryInUse(const SourceList& s) {
    std::size_t n = 0;
    for (const auto& e : s.entries) n += entryBytes(*e);
    return n;
}

void ensureMemory(SourceList& s, std::size_t bytes) {
    const std::size_t used = memoryInUse(s);
    // The first test protects the subtraction, which is unsigned and would wrap round to a huge
    // number once the limit is exceeded. 128 bytes are kept in reserve.
    if (used <= s.memoryLimit && s.memoryLimit - used >= bytes + 128) return;
    for (auto it = s.entries.begin(); it != s.entries.end(); ++it) {
        // Gives up the first closed source in the list. Its layout goes with it, so naming that
        // file again makes openSource read it as a new one.
        SourceEntry& e = **it;
        if (e.worksheetInput || e.file.isOpen()) continue;
        if (s.current == &e) s.current = nullptr;
        s.entries.erase(it);
        // The erase invalidates the iterator, so the loop must not go on.
        return;
    }
    reportFailure(s.rt, "Not enough memory to load files");
    // The owner's chance to end the run in its own way, as Qvsheet does with endRun. endProgram
    // follows for a list without such a function, or when it returns.
    if (s.outOfMemory) s.outOfMemory();
    endProgram(0);
}

// Pointers to entries, tables, fields and the worksheet's file are all invalid after this.
void releaseAllSources(SourceList& s) {
    for (auto& e : s.entries) e->file.closeQuietly();
    s.entries.clear();
    s.current = nullptr;
}
