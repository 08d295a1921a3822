/*
 * Lets the user type a file name or pick one from a list on the text screen. askFileName edits a
 * copy of the caller's name and loops until the name passes the check for its FileMode, a cancel
 * key ends the field, or batch mode ends the loop. The chooser key, or a pattern in the field,
 * hands the text to chooseFile, which turns it into a mask, lists the matching files as FileEntry
 * rows and returns folder plus name. Both functions write to the caller's name on success only.
 */
#include "common/file_chooser.h"

#include <algorithm>

#include "common/help_viewer.h"
#include "common/keyboard_clock.h"
#include "common/prompts.h"
#include "common/runtime.h"
#include "common/screen.h"
#include "platform/dos_file_system.h"

const CharSet fileNameChars = charRange('!', '~');

namespace {

constexpr std::size_t nameColumn = 12;
constexpr std::size_t chooserTitleWidth = 40;
// Key numbers as editFieldByIndex reports them and as the accept and cancel sets hold them.
constexpr int helpIndex = 2;
constexpr int chooserIndex = 3;
constexpr int escIndex = 1;

const ShortString columnBar = ShortString(" ") + '\xB3' + " ";

// A name that does not fit its column keeps its start and its extension:
// QUARTERLY_REPORT.TXT shows as QUARTER~.TXT.
ShortString shownName(const ShortString& name) {
    if (name.size() <= nameColumn) return name;
    std::size_t dot = name.rfind('.');
    // An extension of one to three characters is kept. A leading dot, or a longer tail, falls
    // through to the plain cut at the end.
    if (dot != ShortString::npos && dot > 0 && name.size() - dot - 1 >= 1 && name.size() - dot - 1 <= 3) {
        ShortString ext = name.substr(dot);
        // The stem gets what the "~" and the extension leave of the 12 columns: 12 - 1 - 4 = 7 for
        // ".TXT". A dot at its end goes too, so archive.tar.gz shows as archive~.gz and not
        // archive.~.gz.
        ShortString stem = name.substr(0, nameColumn - 1 - ext.size());
        while (!stem.empty() && stem.back() == '.') stem.pop_back();
        return stem + "~" + ext;
    }
    return name.substr(0, nameColumn - 1) + "~";
}

ShortString rightAligned(const ShortString& s, std::size_t width) {
    return s.size() >= width ? s : ShortString(width - s.size(), ' ') + s;
}

bool isListedFile(const DirEntry& e) { return (e.attributes & (Attr::Directory | Attr::Hidden | Attr::System)) == 0; }

}  // namespace

ShortString FileEntry::itemText() const {
    ShortString text = " " + shownName(name);
    // One leading blank plus the 12-character name column. The max keeps resize from ever cutting
    // the text.
    text.resize(std::max<std::size_t>(text.size(), 13), ' ');
    return text + columnBar + fileDateText(dateTime) + columnBar + fileTimeText(dateTime) + columnBar +
           rightAligned(intText(size), 7);
}

bool chooseFile(Runtime& rt, ShortString mask, ShortString& name, const ShortString& defaultExt) {
    Window* w = makeWindow(rt, 3, 2, 50, 23, Origin::Screen);
    drawWindowFrame(rt, w, 1, Palette::ChooserFrame);
    activateWindow(rt, w);
    setColour(rt, Palette::ChooserLine);
    clearOutputArea(rt);
    // This must come before the pattern test below: an empty mask, a bare drive or a folder name
    // becomes a pattern here, so what is still no pattern afterwards names a file.
    normaliseMask(rt, mask, defaultExt);
    // A name that is no file yet (the default name of an output, say) lists
    // its folder's files of that extension; a file that is there lists its
    // folder's files of the default extension, the ones it could be changed for.
    if (!isPattern(mask)) {
        const ShortString own = extensionOf(mask);
        const ShortString extension = fileExists(rt, mask) || own.empty() ? defaultExt : own;
        mask = directoryOf(mask) + "*." + extension;
    }
    // A long path keeps its end in the title: the pattern is what matters.
    writeWindowTitle(rt, w, shortenedPath(mask, chooserTitleWidth), Palette::ChooserTitle);
    writeWindowFooter(rt, w, " Quit: ESC - Accept: ENTER ", Palette::WindowTitle);

    bool chosen = false;
    {
        ItemList list(50);
        for (const DirEntry& e : rt.platform.files.search(mask, Attr::ReadOnly | Attr::Archive)) {
            if (!isListedFile(e)) continue;
            FileEntry entry;
            entry.dateTime = e.packedDateTime;
            entry.size = e.size;
            entry.name = e.name;
            list.append(entry);
        }
        if (list.isEmpty()) {
            screenWriteLine(rt, "");
            screenWriteLine(rt, " No file ");
            screenWriteLine(rt, " Press any key to continue");
            readKey(rt);
        } else if (auto* entry = static_cast<FileEntry*>(
                       runListBox(rt, list, Palette::ChooserLine, Palette::ChooserHighlight))) {
            // The stored name is used, not the shortened one on the row. directoryOf keeps the
            // closing separator, so the two parts join directly.
            name = directoryOf(mask) + entry->name;
            chosen = true;
        }
    }
    closeWindow(rt, w);
    return chosen;
}

int askFileName(Runtime& rt, int col, int row, const ShortString& label, ShortString& name,
                const IndexSet& acceptIndexes, const IndexSet& cancelIndexes, int helpContext,
                const ShortString& defaultExt, FileMode mode, bool noWindow) {
    Window* line = noWindow ? nullptr : makeWindow(rt, col, row, areaWidth(rt), row, Origin::Window);
    writeAt(rt, col, row, label, Palette::Label, Origin::Window);
    const int fieldCol = col + static_cast<int>(label.size());
    ShortString work = name;

    // The help and chooser keys must end the field even when the caller does not accept them, as
    // they are handled in the loop below.
    IndexSet endIndexes = acceptIndexes;
    endIndexes.set(helpIndex).set(chooserIndex);
    bool accepted = false;
    int index = 0;
    for (;;) {
        // The field runs to the right edge: with an 11-character label at column 1 of an 80-column
        // area it starts at column 12 and is 80 - 12 + 1 = 69 wide.
        index = editFieldByIndex(rt, fieldCol, row, fileNameChars, areaWidth(rt) - fieldCol + 1,
                                 static_cast<int>(fileNameMaxLength), endIndexes, cancelIndexes, work,
                                 Palette::FieldEdit, Palette::Value, Origin::Window);
        trim(work);
        if (index == helpIndex) {
            showHelp(rt, helpContext);
            if (!acceptIndexes[helpIndex]) continue;
        } else {
            // Accepting a pattern counts as pressing the chooser key. Batch mode leaves the
            // pattern alone, and it goes on to the mode check.
            if (isPattern(work) && !rt.batchMode && acceptIndexes[index]) index = chooserIndex;
            if (index == chooserIndex) {
                ShortString chosen;
                if (chooseFile(rt, work, chosen, defaultExt)) work = chosen;
                // The chosen name goes back into the field, where the user can still change it and
                // has to accept it.
                if (!acceptIndexes[chooserIndex]) continue;
            }
        }
        accepted = acceptIndexes[index] && (!work.empty() || mode == FileMode::NoCheck);
        if (accepted && !work.empty()) {
            // An empty default extension would leave "NAME.", another file on this system.
            if (!defaultExt.empty()) work = withDefaultExtension(work, defaultExt);
            // The length is tested after the extension is added: 252 characters plus ".qvr" make
            // 256, one more than a name may have.
            if (fileNameTooLong(work)) {
                pressAnyKey(rt, fileNameTooLongMessage(work), ",");
                accepted = false;
            } else {
                // The check may replace work, as FileMode::Temporary does with a name it makes up.
                accepted = checkFileForMode(rt, work, mode);
            }
        }
        if (accepted || cancelIndexes[index] || rt.batchMode) break;
    }
    if (line) closeWindow(rt, line);
    if (accepted) name = work;
    // A caller in batch mode gets the Esc number for a refused name, whatever key number ended the
    // field.
    if (rt.batchMode && !accepted) return escIndex;
    return index;
}
