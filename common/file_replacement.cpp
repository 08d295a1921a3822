#include "common/file_replacement.h"

#include <algorithm>
#include <utility>

#include "common/file_names.h"
#include "common/prompts.h"
#include "common/runtime.h"

namespace {

constexpr int temporaryAttempts = 1000;
// Room for the temporary name's own part within a file name's 255 bytes.
constexpr std::size_t longestBaseKept = 200;

ShortString upperFullPath(Runtime& rt, const ShortString& name) {
    ShortString full = rt.platform.files.fullPath(name);
    upperCase(full);
    return full;
}

// A hidden name beside target: "." + its own name (cut to leave room for
// the rest) + suffix.
ShortString hiddenNameBeside(const ShortString& target, const ShortString& suffix) {
    const ShortString folder = directoryOf(target);
    return folder + "." + cutTo(target.substr(folder.size()), longestBaseKept) + suffix;
}

}  // namespace

std::unique_ptr<DosFile> createBeside(Runtime& rt, const ShortString& target, ShortString& temporaryName) {
    const ShortString folder = directoryOf(target);
    // Runs started at once try different names first.
    const int start = static_cast<int>(rt.platform.clock.timeOfDay() % temporaryAttempts);
    const LookupsTogether together(rt.platform.files);
    for (int i = 0; i < temporaryAttempts; ++i) {
        const ShortString candidate =
            hiddenNameBeside(target, "." + intTextPadded((start + i) % temporaryAttempts, 3, '0') + ".tmp");
        if (auto file = rt.platform.files.open(candidate, OpenMode::CreateNew)) {
            temporaryName = candidate;
            return file;
        }
        if (!rt.platform.files.canCreateIn(folder)) break;  // not a name taken: no new file goes there
    }
    temporaryName.clear();
    return nullptr;
}

namespace {

// The backup a batch run keeps of a file nobody was asked about; false
// when it was wanted and could not be made.
bool keepAskedBackup(Runtime& rt, const ShortString& target) {
    auto& pending = rt.backupBeforeReplacing;
    if (pending.empty()) return true;
    const auto asked = std::find(pending.begin(), pending.end(), upperFullPath(rt, target));
    if (asked == pending.end()) return true;
    pending.erase(asked);
    if (!fileExists(rt, target)) return true;
    const ShortString backup = target + "~";
    if (!rt.platform.files.keepBackup(target, backup)) return false;
    logLine(rt, "Old file " + target + " kept as " + backup);
    return true;
}

}  // namespace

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
        if (files.size() > 1 && fileExists(rt, target)) {
            // Where the old file waits while its replacement and the others
            // are put in place, so that it can come back if one cannot.
            saved[i] = hiddenNameBeside(target, ".old");
            if (!fs.keepBackup(target, saved[i])) {
                saved[i].clear();
                return giveUp();
            }
        }
    }
    for (std::size_t i = 0; i < files.size(); ++i) {
        if (fs.replace(files[i].temporaryName, files[i].target)) continue;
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
    const KeyCode answer = ask(rt, 22, question + "(Y/N) ? ", charSetOf("YyNn\x1b"), 1, 'Y');
    if (answer != 'Y' && answer != 'y') return false;
    if (rt.batchMode) rt.backupBeforeReplacing.push_back(upperFullPath(rt, name));
    return true;
}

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

ReplacementFile::ReplacementFile(Runtime& rt, const PendingFile& closed)
    : rt_(rt), target_(closed.target), temporaryName_(closed.temporaryName) {}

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

bool ReplacementFile::putInPlace() {
    if (!close()) return false;
    return ::putInPlace(rt_, release().temporaryName, target_);
}
