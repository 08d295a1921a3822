#include "transfer/worksheet_selection.h"

#include <algorithm>
#include <array>
#include <utility>
#include <vector>

#include "common/file_chooser.h"
#include "common/file_names.h"
#include "common/file_replacement.h"
#include "common/line_editor.h"
#include "common/program_error.h"
#include "common/prompts.h"
#include "common/runtime.h"
#include "transfer/sources.h"
#include "transfer/worksheet.h"

namespace {

constexpr int helpChoosing = 1;
// Tried in this order: the command copy first.
constexpr std::array<const char*, 6> extensions{"CMD", "WKS", "WRK", "WK1", "WR1", "WKQ"};

// Release 2 has no case of its own and takes the default WK1; chooseWorksheet then changes that to
// WR1 when such a file exists.
const char* outputExtensionOf(std::uint8_t kind) {
    switch (kind) {
    case kindLotus: return "WKS";
    case kindSymphony: return "WRK";
    case kindSymphony2: return "WR1";
    case kindQuattro: return "WKQ";
    default: return "WK1";
    }
}

ShortString withExtension(const ShortString& base, const char* extension) {
    return base + "." + extensionInCaseOf(base, extension);
}

// Reads the 6 bytes of a BOF record of a known version from the start of
// the file.
bool worksheetKindOf(DosFile& file, std::uint8_t& kind) {
    std::uint8_t head[6];
    long got = 0;
    while (got < 6) {
        const long n = file.read(head + got, 6 - got);
        if (n <= 0) break;
        got += n;
    }
    if (got < 6) return false;
    const int op = head[0] | (head[1] << 8);
    const int length = head[2] | (head[3] << 8);
    const int version = head[4] | (head[5] << 8);
    if (op != 0 || length != 2 || !((version >= 0x0404 && version <= 0x0407) || version == 0x0A0B)) return false;
    kind = static_cast<std::uint8_t>(version & 0xFF);
    return true;
}

// The command copy as a new file beside the worksheet: a byte-for-byte copy
// of the open worksheet, closed, under a temporary name. Empty when it could
// not be made.
ShortString copyWorksheet(Runtime& rt, DosFile& from, const ShortString& copyName) {
    ShortString temporary;
    std::unique_ptr<DosFile> to = createBeside(rt, copyName, temporary);
    if (!to) return {};
    bool ok = from.seek(0);
    std::vector<std::uint8_t> block(1 << 16);
    while (ok) {
        const long n = from.read(block.data(), static_cast<long>(block.size()));
        if (n < 0) ok = false;
        if (n <= 0) break;
        ok = to->write(block.data(), n);
    }
    ok = to->close() && ok;
    if (!ok) {
        rt.platform.files.remove(temporary);
        return {};
    }
    return temporary;
}

// Whether the file of that name holds the bytes of the open file.
bool holdsTheBytesOf(Runtime& rt, const ShortString& name, DosFile& file) {
    std::unique_ptr<DosFile> named = rt.platform.files.open(name, OpenMode::Read);
    if (!named || named->size() != file.size() || !file.seek(0)) return false;
    std::vector<std::uint8_t> a(1 << 16), b(1 << 16);
    for (;;) {
        const long n = named->read(a.data(), static_cast<long>(a.size()));
        if (n < 0 || file.read(b.data(), static_cast<long>(b.size())) != n) return false;
        if (n == 0) return true;
        if (!std::equal(a.begin(), a.begin() + n, b.begin())) return false;
    }
}

enum class Choice { chosen, notChosen, lookAgain };

// The command copy exists: it is the input, the output takes the name of
// its kind.
Choice chooseCommandCopy(Transfer& t, const ShortString& base, const ShortString& copyName) {
    Runtime& rt = t.rt;
    WorksheetPass& s = t.sheet;
    std::uint8_t kind = 0;
    if (!checkWorksheetKind(rt, copyName, kind)) {
        reportFailure(rt, "Wrong file format");
        return Choice::notChosen;
    }
    s.commandCopyName = copyName;
    s.outputName = withExtension(base, outputExtensionOf(kind));
    if (kind == kindRelease2 && fileExists(rt, withExtension(base, "WR1"))) s.outputName = withExtension(base, "WR1");
    if (!confirmOverwrite(rt, s.outputName, "Overwrite existing file " + fileBaseName(s.outputName) + " ")) {
        noteFailure(rt, "Overwrite existing file " + fileBaseName(s.outputName) + " refused");
        return Choice::notChosen;
    }
    if (!canCreate(rt, s.outputName)) {
        reportFailure(rt, "Cannot create file " + fileBaseName(s.outputName));
        return Choice::notChosen;
    }
    s.input = addWorksheetInput(t.sources, rt.platform.files.fullPath(copyName));
    if (!s.input) {
        reportFailure(rt, "File " + fileBaseName(copyName) + " not found");
        return Choice::notChosen;
    }
    return Choice::chosen;
}

// Only the worksheet exists: it is read as it is and stays until the run
// is complete; its command copy is a new file beside it. A run that makes
// the command copy puts it in place before its output replaces the
// worksheet, so the worksheet is opened first and only then is the command
// copy looked for: while there is none, the file opened holds the commands.
Choice chooseWorksheetAlone(Transfer& t, const ShortString& name, const ShortString& copyName) {
    Runtime& rt = t.rt;
    DosFileSystem& files = rt.platform.files;
    WorksheetPass& s = t.sheet;
    std::unique_ptr<DosFile> worksheet = files.open(name, OpenMode::Read);
    if (worksheet && fileExists(rt, copyName)) return Choice::lookAgain;
    std::uint8_t kind = 0;
    if (!worksheet || !worksheetKindOf(*worksheet, kind)) {
        reportFailure(rt, "Wrong file format");
        return Choice::notChosen;
    }
    if (!worksheet->identity(s.worksheetIdentity)) {
        reportFailure(rt, "Error reading file: " + fileBaseName(name));
        return Choice::notChosen;
    }
    s.outputName = name;
    s.commandCopyName = copyName;
    s.commandCopyFile = copyWorksheet(rt, *worksheet, copyName);
    if (s.commandCopyFile.empty()) {
        reportFailure(rt, "Cannot create file " + fileBaseName(copyName));
        return Choice::notChosen;
    }
    s.input = addWorksheetInput(t.sources, files.fullPath(name));
    if (!s.input) {
        reportFailure(rt, "File " + fileBaseName(name) + " not found");
        discardWorksheetFiles(t);
        return Choice::notChosen;
    }
    // Opened by its name again: when that is another file by now, another
    // run has replaced the worksheet, and its command copy is there.
    FileIdentity opened;
    if (!s.input->file->identity(opened) || !(opened == s.worksheetIdentity)) {
        s.input = nullptr;
        discardWorksheetFiles(t);
        return Choice::lookAgain;
    }
    s.worksheetRead = std::move(worksheet);
    return Choice::chosen;
}

// The files of the worksheet typed, the command copy first; a command copy
// another run makes meanwhile is taken up. false (with its message) when
// none was chosen.
bool chooseFiles(Transfer& t, const ShortString& typed, const ShortString& base) {
    Runtime& rt = t.rt;
    const ShortString copyName = withExtension(base, "CMD");
    // Only a command copy that other runs make and take away again, over
    // and over, keeps the choice from settling.
    constexpr int lookups = 3;
    for (int look = 0; look < lookups; ++look) {
        std::size_t found = extensions.size();
        for (std::size_t i = 0; i < extensions.size() && found == extensions.size(); ++i)
            if (fileExists(rt, withExtension(base, extensions[i]))) found = i;
        if (found == extensions.size()) {
            // The extension the prompt added is no part of what was typed.
            reportFailure(rt, "File " + fileBaseName(extensionOf(typed) == "W*" ? base : typed) + " not found");
            return false;
        }
        const Choice choice = found == 0 ? chooseCommandCopy(t, base, copyName)
                                         : chooseWorksheetAlone(t, withExtension(base, extensions[found]), copyName);
        if (choice == Choice::lookAgain) continue;
        return choice == Choice::chosen;
    }
    reportFailure(rt, "Cannot create file " + fileBaseName(copyName));
    return false;
}

// The output under a temporary name beside the worksheet.
bool createOutput(Transfer& t) {
    Runtime& rt = t.rt;
    WorksheetPass& s = t.sheet;
    ShortString temporary;
    std::unique_ptr<DosFile> out = createBeside(rt, s.outputName, temporary);
    if (out && out->close()) {
        s.outputFile = temporary;
        return true;
    }
    if (out) rt.platform.files.remove(temporary);
    reportFailure(rt, "Cannot create file " + fileBaseName(s.outputName));
    discardWorksheetFiles(t);
    return false;
}

// A first run's command copy takes its name only where there is none yet,
// and before the output replaces the worksheet; the worksheet is replaced
// only while it is still the file that was read.
bool putFirstRunInPlace(Transfer& t) {
    Runtime& rt = t.rt;
    DosFileSystem& files = rt.platform.files;
    WorksheetPass& s = t.sheet;
    const bool made = files.rename(s.commandCopyFile, s.commandCopyName);
    if (!made) {
        files.remove(s.commandCopyFile);
        s.commandCopyFile.clear();
        // Another run came first: its command copy holds what this one read,
        // or this one's output is no transfer of what is kept.
        if (!holdsTheBytesOf(rt, s.commandCopyName, *s.worksheetRead)) {
            reportFailure(rt, fileExists(rt, s.commandCopyName)
                                  ? "Another " + fileBaseName(s.commandCopyName) + " came first; " +
                                        fileBaseName(s.outputName) + " not replaced"
                                  : "Cannot create file " + fileBaseName(s.commandCopyName));
            return false;
        }
    }
    s.commandCopyFile.clear();
    FileIdentity now;
    if (!files.identity(s.outputName, now) || !(now == s.worksheetIdentity)) {
        // Its commands may be nowhere else: the command copy stays.
        reportFailure(rt, fileBaseName(s.outputName) + " changed meanwhile; not replaced");
        return false;
    }
    if (!putInPlace(rt, std::exchange(s.outputFile, ShortString()), s.outputName)) {
        // The worksheet still holds the commands.
        if (made) files.remove(s.commandCopyName);
        reportFailure(rt, "Error writing file: " + fileBaseName(s.outputName));
        return false;
    }
    return true;
}

}  // namespace

bool checkWorksheetKind(Runtime& rt, const ShortString& name, std::uint8_t& kind) {
    std::unique_ptr<DosFile> f = rt.platform.files.open(name, OpenMode::Read);
    if (!f) return false;
    const bool valid = worksheetKindOf(*f, kind);
    f->close();
    return valid;
}

bool chooseWorksheet(Transfer& t) {
    Runtime& rt = t.rt;
    ShortString name = rt.batchMode && !rt.args.empty() ? cutTo(rt.args[0], fileNameMaxLength) : ShortString();
    for (;;) {
        const int key = askFileName(rt, 2, 10, "Name of file to be updated: ", name, indexSetOf({0}), indexSetOf({1}),
                                    helpChoosing, "W*", FileMode::NoCheck, false);
        if (key != 0) return false;
        const ShortString base = withoutExtension(name);
        if (chooseFiles(t, name, base) && createOutput(t)) return true;
        if (rt.batchMode) return false;
        name = base;
    }
}

bool putWorksheetInPlace(Transfer& t) {
    WorksheetPass& s = t.sheet;
    if (!s.commandCopyFile.empty()) return putFirstRunInPlace(t);
    // Alone, the output goes through putInPlace, which keeps the backup a
    // batch run makes of a worksheet it replaces.
    if (putInPlace(t.rt, std::exchange(s.outputFile, ShortString()), s.outputName)) return true;
    reportFailure(t.rt, "Error writing file: " + fileBaseName(s.outputName));
    return false;
}

void discardWorksheetFiles(Transfer& t) {
    WorksheetPass& s = t.sheet;
    if (s.output.isOpen()) s.output.closeQuietly();
    s.outputOpen = false;
    s.worksheetRead.reset();
    for (ShortString* name : {&s.commandCopyFile, &s.outputFile}) {
        if (!name->empty()) t.rt.platform.files.remove(*name);
        name->clear();
    }
}
