/*
 * Replaces files by way of temporary ones, and decides whether two names mean the same file.
 * ReplacementFile gets its temporary file from createBeside, and its putInPlace closes it and
 * hands it to putInPlaceTogether, which does the renaming for one file or several. In batch mode,
 * confirmOverwrite and keepWhenReplaced only note a path in rt.backupBeforeReplacing; the backup
 * itself is made later, when putInPlaceTogether reaches that target. They must therefore be called
 * before the file is put in place.
 */
#include "common/file_replacement.h"

#include <algorithm>
#include <utility>

#include "common/batch_log.h"
#include "common/file_names.h"
#include "common/prompts.h"
#include "common/runtime.h"

namespace {

// Fresh names never run out; a folder that takes no new file ends the tries.
constexpr int temporaryAttempts = 100;

// The form in which names are compared and kept in rt.backupBeforeReplacing. Entries are added and
// looked up through this function, so a change here affects both sides alike.
ShortString upperFullPath(Runtime& rt, const ShortString& name) {
    ShortString full = rt.platform.files.fullPath(name);
    upperCase(full);
    return full;
}

}  // namespace

std::unique_ptr<DosFile> createBeside(Runtime& rt, const ShortString& target, ShortString& temporaryName) {
    DosFileSystem& files = rt.platform.files;
    const ShortString folder = directoryOf(target);
    const LookupsTogether together(files);
    files.removeStaleTemporaries(target);
    // A failed open may only mean that the name was taken, so another is tried as long as the
    // folder takes new files. The caller gets a name only together with an open file; otherwise
    // temporaryName is emptied.
    for (int i = 0; i < temporaryAttempts; ++i) {
        const ShortString candidate = files.temporaryNameBeside(target);
        if (auto file = files.open(candidate, OpenMode::CreateUnnamed)) {
            temporaryName = candidate;
            return file;
        }
        if (!files.canCreateIn(folder)) break;  // not a name taken: no new file goes there
    }
    temporaryName.clear();
    return nullptr;
}

// With SALES.CSV~ and SALES.CSV.~10~ in the folder, highest is 10 and the result is
// SALES.CSV.~11~; gaps below the highest are not filled. The names in namesInFolder carry no
// folder, so the target's own is cut off first and put back at the end.
ShortString backupNameFor(const ShortString& target, const std::vector<std::string>& namesInFolder) {
    const ShortString folder = directoryOf(target);
    ShortString base = target.substr(folder.size());
    // The backup takes the name as the folder spells it, not as it was asked for.
    ShortString upperBase = base;
    upperCase(upperBase);
    for (std::string name : namesInFolder) {
        const ShortString spelt = name;
        upperCase(name);
        if (name == upperBase) base = spelt;
    }
    ShortString simple = base + "~", numbered = base + ".~";
    upperCase(simple);
    upperCase(numbered);
    bool simpleTaken = false, anyNumbered = false;
    long highest = 0;
    for (std::string name : namesInFolder) {
        upperCase(name);
        if (name == simple) simpleTaken = true;
        // For "SALES.CSV.~10~" this is 14 - 11 - 1 = 2 digits. The subtraction wraps round for a
        // shorter name, so the length test must stay first in the condition below. At most 9
        // digits are accepted, which keeps std::stol within the range of a long.
        const std::size_t digits = name.size() - numbered.size() - 1;
        if (name.size() < numbered.size() + 2 || name.compare(0, numbered.size(), numbered) != 0 ||
            name.back() != '~' || digits > 9 ||
            !std::all_of(name.begin() + static_cast<long>(numbered.size()), name.end() - 1,
                         [](char c) { return c >= '0' && c <= '9'; }))
            continue;
        anyNumbered = true;
        highest = std::max(highest, std::stol(name.substr(numbered.size(), digits)));
    }
    if (!simpleTaken && !anyNumbered) return folder + base + "~";
    return folder + base + ".~" + intText(highest + 1) + "~";
}

namespace {

// The backup a batch run keeps of a file nobody was asked about; false
// when it was wanted and could not be made. An existing backup is never
// replaced: a run that finds its chosen name taken meanwhile chooses again.
bool keepAskedBackup(Runtime& rt, const ShortString& target) {
    auto& pending = rt.backupBeforeReplacing;
    if (pending.empty()) return true;
    const auto asked = std::find(pending.begin(), pending.end(), upperFullPath(rt, target));
    if (asked == pending.end()) return true;
    // The note is used up here, so one answer leads to one backup and a later replacement of the
    // same file needs a new note.
    pending.erase(asked);
    if (!fileExists(rt, target)) return true;
    DosFileSystem& files = rt.platform.files;
    const ShortString folder = directoryOf(target);
    for (int attempt = 0; attempt < temporaryAttempts; ++attempt) {
        std::vector<std::string> names;
        for (const DirEntry& e : files.search(folder + "*.*", Attr::Hidden | Attr::System)) names.push_back(e.name);
        const ShortString backup = backupNameFor(target, names);
        if (files.keepBackup(target, backup)) {
            logLine(rt, "Old file " + target + " kept as " + backup);
            return true;
        }
        // If the backup name now exists, someone took it after the search, and a new search picks
        // another. If it does not, the failure has another cause and trying again would not help.
        if (!fileExists(rt, backup)) return false;
    }
    return false;
}

}  // namespace

// Works in three passes: keep the old files, give the new ones a common time, then rename. Nothing
// is renamed until each old file that needs keeping has been kept, so a failure in the first pass
// leaves the targets as they were.
bool putInPlaceTogether(Runtime& rt, const std::vector<PendingFile>& files) {
    DosFileSystem& fs = rt.platform.files;
    const LookupsTogether together(fs);
    std::vector<ShortString> saved(files.size());
    auto dropSaved = [&] {
        for (const ShortString& name : saved)
            if (!name.empty()) fs.remove(name);
    };
    auto giveUp = [&] {
        dropSaved();
        for (const PendingFile& f : files) fs.remove(f.temporaryName);
        return false;
    };
    for (std::size_t i = 0; i < files.size(); ++i) {
        const ShortString& target = files[i].target;
        if (!keepAskedBackup(rt, target)) return giveUp();
        // A single file needs no saved copy: no later rename can fail and call for the old one
        // back.
        if (files.size() > 1 && fileExists(rt, target)) {
            // Where the old file waits while its replacement and the others
            // are put in place, so that it can come back if one cannot.
            saved[i] = fs.temporaryNameBeside(target);
            if (!fs.keepBackup(target, saved[i])) {
                // The name was not filled by this run, so it is cleared before dropSaved would
                // remove a file under it.
                saved[i].clear();
                return giveUp();
            }
        }
    }
    for (std::size_t i = 1; i < files.size(); ++i)
        fs.shareModificationTime(files[0].temporaryName, files[i].temporaryName);
    for (std::size_t i = 0; i < files.size(); ++i) {
        if (fs.replace(files[i].temporaryName, files[i].target)) continue;
        // Undoes the renames before i. An empty saved[j] means the target did not exist before, so
        // the new file is simply removed. A copy that was moved back no longer exists under its
        // saved name, which is cleared for dropSaved.
        for (std::size_t j = 0; j < i; ++j) {
            if (saved[j].empty()) {
                fs.remove(files[j].target);
            } else if (fs.replace(saved[j], files[j].target)) {
                saved[j].clear();
            }
        }
        return giveUp();
    }
    dropSaved();
    return true;
}

bool putInPlace(Runtime& rt, const ShortString& temporaryName, const ShortString& target) {
    return putInPlaceTogether(rt, {{temporaryName, target}});
}

bool canCreate(Runtime& rt, const ShortString& name) {
    const LookupsTogether together(rt.platform.files);
    // A read-only file stays, as it always has; a folder is no file.
    for (const DirEntry& e : rt.platform.files.search(name, Attr::Directory | Attr::Hidden | Attr::System))
        if (e.attributes & (Attr::ReadOnly | Attr::Directory)) return false;
    return rt.platform.files.canCreateIn(directoryOf(name));
}

bool confirmOverwrite(Runtime& rt, const ShortString& name, const ShortString& question) {
    if (!fileExists(rt, name)) return true;
    rt.platform.files.forgetLookups();  // a person may change the folder while asked
    // Esc is accepted as a key but is neither Y nor y, so it counts as a no.
    const KeyCode answer = ask(rt, 22, question + "(Y/N) ? ", charSetOf("YyNn\x1b"), 1, 'Y');
    if (answer != 'Y' && answer != 'y') return false;
    keepWhenReplaced(rt, name);
    return true;
}

void keepWhenReplaced(Runtime& rt, const ShortString& name) {
    if (rt.batchMode && fileExists(rt, name)) rt.backupBeforeReplacing.push_back(upperFullPath(rt, name));
}

// The identities decide only when both files exist. If either is missing, the full paths are
// compared without regard to case.
bool sameFile(Runtime& rt, const ShortString& a, const ShortString& b) {
    if (a.empty() || b.empty()) return false;
    FileIdentity first, second;
    DosFileSystem& files = rt.platform.files;
    const LookupsTogether together(files);
    if (files.identity(a, first) && files.identity(b, second)) return first == second;
    return upperFullPath(rt, a) == upperFullPath(rt, b);
}

bool sameAsAny(Runtime& rt, const ShortString& name, const std::vector<ShortString>& others) {
    if (name.empty()) return false;
    DosFileSystem& files = rt.platform.files;
    const LookupsTogether together(files);
    FileIdentity own, other;
    const bool exists = files.identity(name, own);
    ShortString full;  // name's full path, made when first needed
    for (const ShortString& b : others) {
        if (b.empty()) continue;
        // When both files exist their identity settles it, and the paths are not compared for this
        // entry.
        if (exists && files.identity(b, other)) {
            if (own == other) return true;
            continue;
        }
        if (full.empty()) full = upperFullPath(rt, name);
        if (full == upperFullPath(rt, b)) return true;
    }
    return false;
}

ReplacementFile::ReplacementFile(Runtime& rt, const ShortString& target) : rt_(rt), target_(target) {
    file_ = createBeside(rt, target, temporaryName_);
}

// There is no open file here, only a name; close() then reports success because the name is set.
ReplacementFile::ReplacementFile(Runtime& rt, const PendingFile& closed)
    : rt_(rt), target_(closed.target), temporaryName_(closed.temporaryName) {}

// An empty temporaryName_ means there is nothing to clean up: creation failed or release() gave
// the file away. Otherwise the file is closed before it is removed.
ReplacementFile::~ReplacementFile() {
    if (temporaryName_.empty()) return;
    file_.reset();
    rt_.platform.files.remove(temporaryName_);
}

bool ReplacementFile::close() {
    if (!file_) return !temporaryName_.empty();
    const bool closed = file_->close();
    file_.reset();
    return closed;
}

PendingFile ReplacementFile::release() { return {std::exchange(temporaryName_, ShortString()), target_}; }

// release() empties the name first, since the free putInPlace removes the temporary file itself on
// failure. The leading :: is needed because this method hides the free function.
bool ReplacementFile::putInPlace() {
    if (!close()) return false;
    return ::putInPlace(rt_, release().temporaryName, target_);
}
