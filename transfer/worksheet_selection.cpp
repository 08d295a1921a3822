/*
 * Finds the worksheet to update, checks its header and prepares temporary files, so that the files
 * under their final names stay untouched until the run is complete. chooseWorksheet records the
 * names in the shared WorksheetPass. A later call to putWorksheetInPlace gives the temporaries
 * their final names, or discardWorksheetFiles removes them. An empty temporary name means there is
 * nothing to put in place or remove, and both closing functions clear the names.
 */
#include "transfer/worksheet_selection.h"

#include <array>
#include <vector>

#include "common/file_chooser.h"
#include "common/file_names.h"
#include "common/file_replacement.h"
#include "common/line_editor.h"
#include "common/prompts.h"
#include "common/runtime.h"
#include "common/startup.h"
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

// The command copy as a new file beside the worksheet: a byte-for-byte copy,
// closed, under a temporary name. Empty when it could not be made.
ShortString copyWorksheet(Runtime& rt, const ShortString& worksheet, const ShortString& copyName) {
    ShortString temporary;
    std::unique_ptr<DosFile> to = createBeside(rt, copyName, temporary);
    if (!to) return {};
    // Opened after the temporary exists, so a source that cannot be opened goes through the same
    // cleanup below as a failed read or write.
    std::unique_ptr<DosFile> from = rt.platform.files.open(worksheet, OpenMode::Read);
    bool ok = from != nullptr;
    std::vector<std::uint8_t> block(1 << 16);
    while (ok) {
        const long n = from->read(block.data(), static_cast<long>(block.size()));
        // A negative count is a read error and fails the copy; zero is the normal end and leaves
        // ok as it was.
        if (n < 0) ok = false;
        if (n <= 0) break;
        ok = to->write(block.data(), n);
    }
    // close() stands first so that it runs even after a failed copy: the temporary is closed
    // before it is removed, and a failing close fails the copy too.
    ok = to->close() && ok;
    if (!ok) {
        rt.platform.files.remove(temporary);
        return {};
    }
    return temporary;
}

}  // namespace

bool checkWorksheetKind(Runtime& rt, const ShortString& name, std::uint8_t& kind) {
    std::unique_ptr<DosFile> f = rt.platform.files.open(name, OpenMode::Read);
    if (!f) return false;
    std::uint8_t head[6];
    long got = 0;
    // A read may return fewer bytes than asked for, so it repeats until six are there or the file
    // ends.
    while (got < 6) {
        const long n = f->read(head + got, 6 - got);
        if (n <= 0) break;
        got += n;
    }
    f->close();
    if (got < 6) return false;
    // Words are stored low byte first. The bytes 00 00 02 00 06 04 give op 0, length 2 and version
    // 0x0406, hence kind 6. kind is left alone when the check fails.
    const int op = head[0] | (head[1] << 8);
    const int length = head[2] | (head[3] << 8);
    const int version = head[4] | (head[5] << 8);
    if (op != 0 || length != 2 || !((version >= 0x0404 && version <= 0x0407) || version == 0x0A0B)) return false;
    kind = static_cast<std::uint8_t>(version & 0xFF);
    return true;
}

bool chooseWorksheet(Transfer& t) {
    Runtime& rt = t.rt;
    WorksheetPass& s = t.sheet;
    ShortString name = rt.batchMode && !rt.args.empty() ? cutTo(rt.args[0], fileNameMaxLength) : ShortString();
    bool chosen = false;
    ShortString inputName;
    for (;;) {
        const int key = askFileName(rt, 2, 10, "Name of file to be updated: ", name, indexSetOf({0}), indexSetOf({1}),
                                    helpChoosing, "W*", FileMode::NoCheck, false);
        if (key != 0) break;
        const ShortString base = withoutExtension(name);
        // The array size stands for "not found". The loop stops at the first match, so with both a
        // CMD and a WK1 present the CMD is used.
        std::size_t found = extensions.size();
        for (std::size_t i = 0; i < extensions.size() && found == extensions.size(); ++i)
            if (fileExists(rt, withExtension(base, extensions[i]))) found = i;
        std::uint8_t kind = 0;
        if (found == extensions.size()) {
            // The extension the prompt added is no part of what was typed.
            reportFailure(rt, "File " + fileBaseName(extensionOf(name) == "W*" ? base : name) + " not found");
        } else if (!checkWorksheetKind(rt, withExtension(base, extensions[found]), kind)) {
            reportFailure(rt, "Wrong file format");
        } else if (found == 0) {
            s.commandCopyName = withExtension(base, "CMD");
            s.outputName = withExtension(base, outputExtensionOf(kind));
            if (kind == kindRelease2 && fileExists(rt, withExtension(base, "WR1"))) s.outputName = withExtension(base, "WR1");
            inputName = s.commandCopyName;
            chosen = confirmOverwrite(rt, s.outputName, "Overwrite existing file " + fileBaseName(s.outputName) + " ");
            if (!chosen) noteFailure(rt, "Overwrite existing file " + fileBaseName(s.outputName) + " refused");
        } else {
            // The worksheet is read as it is and stays until the run is
            // complete; its command copy is a new file beside it.
            inputName = withExtension(base, extensions[found]);
            s.outputName = inputName;
            s.commandCopyName = withExtension(base, "CMD");
            s.commandCopyFile = copyWorksheet(rt, inputName, s.commandCopyName);
            chosen = !s.commandCopyFile.empty();
            if (!chosen) reportFailure(rt, "Cannot create file " + fileBaseName(s.commandCopyName));
        }
        if (chosen) {
            ShortString temporary;
            std::unique_ptr<DosFile> out = createBeside(rt, s.outputName, temporary);
            // The output is created and closed at once; just its name is kept. Failing here,
            // before any work is done, lets the user pick another file.
            if (out && out->close()) {
                s.outputFile = temporary;
            } else {
                if (out) rt.platform.files.remove(temporary);
                reportFailure(rt, "Cannot create file " + fileBaseName(s.outputName));
                // Also removes the command copy that may just have been made, so the next attempt
                // starts without leftovers.
                discardWorksheetFiles(t);
                chosen = false;
            }
        }
        // A batch run gets one attempt, as nobody can answer a second prompt. Otherwise the prompt
        // returns with the name stripped of its extension.
        if (chosen || rt.batchMode) break;
        name = base;
    }
    if (!chosen) return false;
    s.input = addWorksheetInput(t.sources, rt.platform.files.fullPath(inputName));
    if (!s.input) {
        reportFailure(rt, "File " + fileBaseName(inputName) + " not found");
        return false;
    }
    return true;
}

bool putWorksheetInPlace(Transfer& t) {
    WorksheetPass& s = t.sheet;
    std::vector<PendingFile> files;
    if (!s.commandCopyFile.empty()) files.push_back({s.commandCopyFile, s.commandCopyName});
    files.push_back({s.outputFile, s.outputName});
    // Alone, the output goes through putInPlace, which keeps the backup a
    // batch run makes of a worksheet it replaces.
    const bool ok = files.size() == 1 ? putInPlace(t.rt, s.outputFile, s.outputName) : putInPlaceTogether(t.rt, files);
    // Cleared whether or not the renaming worked, so a later discardWorksheetFiles does not touch
    // these names.
    s.commandCopyFile.clear();
    s.outputFile.clear();
    if (!ok) reportFailure(t.rt, "Error writing file: " + fileBaseName(s.outputName));
    return ok;
}

void discardWorksheetFiles(Transfer& t) {
    WorksheetPass& s = t.sheet;
    // The output is closed before its temporary file is removed below.
    if (s.output.isOpen()) s.output.closeQuietly();
    s.outputOpen = false;
    for (ShortString* name : {&s.commandCopyFile, &s.outputFile}) {
        if (!name->empty()) t.rt.platform.files.remove(*name);
        name->clear();
    }
}
