/*
 * Maps DOS paths onto the host's file system and carries out file operations there. find turns a
 * DOS path into a host path, matching names without regard to case, with the help of two caches:
 * folder listings and remembered names. Operations that create, rename or remove names make a
 * Change, whose destructor clears or updates those caches however the operation ends. Listings are
 * reused between lookups only while a hold lasts, from holdLookups to releaseLookups. Files that
 * bear a temporary name of this process are noted in unfinished_files and forgotten once they lose
 * that name.
 */
#include <algorithm>
#include <atomic>
#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <optional>

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <stdio.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include "platform/dos_file_system.h"
#include "platform/dos_path.h"
#include "platform/dos_wildcard.h"
#include "platform/rename_without_replacing.h"
#include "platform/stream_files.h"
#include "platform/unfinished_files.h"
#include "platform/whole_transfers.h"

extern char** environ;

namespace {

std::string hostCurrentDirectory();
std::string absoluteHost(const std::string& host);
// Declared ahead because PosixFile::takeName needs it.
bool isOwnTemporary(const std::string& host);

// Owns its descriptor, and for an unnamed file the folder's as well. While folderFd_ is 0 or more
// the file still has no name, and close has to give it one.
class PosixFile : public DosFile {
public:
    explicit PosixFile(int fd) : fd_(fd) {}
    // A file without a name yet, which takes hostName (in the folder
    // folderFd stands for, which it then closes) when closed.
    PosixFile(int fd, int folderFd, std::string hostName) : fd_(fd), folderFd_(folderFd), name_(std::move(hostName)) {}
    // Does not call takeName: an unnamed file dropped without close() gets no name, and the host
    // frees it with the descriptor.
    ~PosixFile() override {
        if (fd_ >= 0) ::close(fd_);
        if (folderFd_ >= 0) ::close(folderFd_);
    }

    long read(void* buffer, long n) override { return readWhole(fd_, buffer, n); }
    bool write(const void* buffer, long n) override { return writeWhole(fd_, buffer, n); }

    bool seek(std::int64_t position) override {
        return fd_ >= 0 && position >= 0 && ::lseek(fd_, static_cast<off_t>(position), SEEK_SET) >= 0;
    }

    std::int64_t position() override { return fd_ < 0 ? -1 : ::lseek(fd_, 0, SEEK_CUR); }

    std::int64_t size() override {
        struct stat st {};
        // -1 tells a closed or failing file from an empty one, whose size is 0.
        if (fd_ < 0 || ::fstat(fd_, &st) != 0) return -1;
        return st.st_size;
    }

    int linkCount() override {
        struct stat st {};
        if (fd_ < 0 || ::fstat(fd_, &st) != 0) return -1;
        // nlink_t may be wider than int, so the count is capped before the cast.
        return static_cast<int>(std::min<nlink_t>(st.st_nlink, INT32_MAX));
    }

    bool close() override {
        if (fd_ < 0) return false;
        // The name has to be taken while fd_ is still open, since linkat works through it. If that
        // fails, both descriptors are closed all the same and the result is false.
        const bool named = folderFd_ < 0 || takeName();
        const int rc = ::close(fd_);
        // Cleared even when ::close reports an error, so that neither a second close() nor the
        // destructor closes a number that may by then belong to another file.
        fd_ = -1;
        if (folderFd_ >= 0) ::close(folderFd_);
        folderFd_ = -1;
        return named && rc == 0;
    }

    bool identity(FileIdentity& id) override {
        struct stat st {};
        // Asks the descriptor and not the name, so the answer stays the same when another file
        // takes the name.
        if (fd_ < 0 || ::fstat(fd_, &st) != 0) return false;
        id.device = static_cast<std::uint64_t>(st.st_dev);
        id.inode = static_cast<std::uint64_t>(st.st_ino);
        return true;
    }

private:
    // Links the file in under its name, through /proc when it is there
    // (AT_EMPTY_PATH needs a privilege on older kernels).
    bool takeName() {
        // The last part is enough: folderFd_ stands for the folder itself, wherever that has been
        // moved in the meantime.
        const std::string base = name_.substr(name_.rfind('/') + 1);
        char self[64];
        std::snprintf(self, sizeof self, "/proc/self/fd/%d", fd_);
        // linkat does not replace an existing name. It then fails with EEXIST, and the second way
        // is not tried; only ENOENT, as when /proc is not mounted, leads to it.
        if (::linkat(AT_FDCWD, self, folderFd_, base.c_str(), AT_SYMLINK_FOLLOW) != 0 &&
            (errno != ENOENT || ::linkat(fd_, "", folderFd_, base.c_str(), AT_EMPTY_PATH) != 0))
            return false;
        // Noted only now, because before the link there was no name to remove.
        if (isOwnTemporary(name_)) unfinished_files::note(name_.c_str());
        return true;
    }

    int fd_;
    int folderFd_ = -1;
    std::string name_;  // absolute host path, for an unnamed file
};

// Folds ASCII letters only; other bytes, such as those of UTF-8 sequences, must be equal.
bool sameIgnoringCase(const std::string& a, const char* b) {
    std::size_t i = 0;
    for (; i < a.size() && b[i]; ++i) {
        char x = a[i], y = b[i];
        if (x >= 'A' && x <= 'Z') x = static_cast<char>(x + 32);
        if (y >= 'A' && y <= 'Z') y = static_cast<char>(y + 32);
        if (x != y) return false;
    }
    // Both must end together: "AB" against "ABC" leaves the loop without a difference and fails
    // here.
    return i == a.size() && b[i] == '\0';
}

// "." is the current directory: names in it are used as they are.
std::string joinHost(const std::string& dir, const std::string& name) {
    if (dir == ".") return name;
    // The root already ends in a slash: "/" and "A" give "/A", where "/D" and "A" give "/D/A".
    return dir == "/" ? "/" + name : dir + "/" + name;
}

std::string hostCurrentDirectory() {
    std::string buf(256, '\0');
    while (::getcwd(buf.data(), buf.size()) == nullptr) {
        // ERANGE means the buffer is too short, and it doubles from 256 bytes. Other errors, such
        // as a current directory that has been removed, give "/", and so does a path too long for
        // the largest buffer tried.
        if (errno != ERANGE || buf.size() > 65536) return "/";
        buf.resize(buf.size() * 2);
    }
    // Cuts the buffer down to the path, which ends at the null getcwd wrote.
    buf.resize(std::char_traits<char>::length(buf.c_str()));
    return buf;
}

std::string absoluteHost(const std::string& host) {
    if (!host.empty() && host.front() == '/') return host;
    return joinHost(hostCurrentDirectory(), host);
}

// Without a slash, npos + 1 wraps to 0 and the whole path is the name.
std::string baseOfHost(const std::string& host) { return host.substr(host.rfind('/') + 1); }

std::string folderOfHost(const std::string& host) {
    const std::size_t slash = host.rfind('/');
    // "A" gives ".", "/A" gives "/" and "/D/A" gives "/D".
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : host.substr(0, slash);
}

// Temporary names: "." + the target's name + "." + process + "-" + random + ".tmp".
constexpr char temporarySuffix[] = ".tmp";
// Room for the temporary name's own part within a file name's 255 bytes.
constexpr std::size_t longestBaseKept = 200;

bool endsWith(const std::string& s, const char* end) {
    const std::size_t n = std::strlen(end);
    // The size is tested first, as s.size() - n would wrap for a shorter s.
    return s.size() >= n && s.compare(s.size() - n, n, end) == 0;
}

// The process number in a temporary name's own part ("123-89abcdef"), or
// 0 when it is no such part; legacy ("042") is one of earlier versions.
long temporaryProcess(const std::string& part, bool& legacy) {
    // Reported apart from the process number: "042" sets legacy but still returns 0, having no
    // dash. A caller that accepts the old form must test both.
    legacy = part.size() == 3 && std::all_of(part.begin(), part.end(), [](char c) { return c >= '0' && c <= '9'; });
    const std::size_t dash = part.find('-');
    // At most nine digits may stand before the dash, so pid stays below 1000000000 and fits a
    // 32-bit long. "123-89abcdef" has its dash at 3 and gives 123; "-89" and "123-" give 0.
    if (dash == std::string::npos || dash == 0 || dash > 9 || dash + 1 == part.size()) return 0;
    long pid = 0;
    for (std::size_t i = 0; i < dash; ++i) {
        if (part[i] < '0' || part[i] > '9') return 0;
        pid = pid * 10 + (part[i] - '0');
    }
    for (std::size_t i = dash + 1; i < part.size(); ++i)
        if (!std::isxdigit(static_cast<unsigned char>(part[i]))) return 0;
    return pid;
}

// A temporary file of this process, which the signal path removes while it
// has that name.
bool isOwnTemporary(const std::string& host) {
    const std::string base = baseOfHost(host);
    if (base.empty() || base[0] != '.' || !endsWith(base, temporarySuffix)) return false;
    const std::string rest = base.substr(0, base.size() - (sizeof temporarySuffix - 1));
    bool legacy = false;
    // For ".SHEET.WK1.123-89abcdef.tmp" the rest is ".SHEET.WK1.123-89abcdef", and what follows
    // its last dot gives process 123. A malformed part gives 0, which is not the number getpid
    // returns.
    return temporaryProcess(rest.substr(rest.rfind('.') + 1), legacy) == ::getpid();
}

void forgetUnfinished(const std::string& host) {
    // Files are noted under their absolute path, so a relative one is completed the same way here.
    // That relies on the current directory being the one the file was noted in.
    if (isOwnTemporary(host)) unfinished_files::forget(absoluteHost(host).c_str());
}

std::vector<std::string> hostParts(const std::string& hostPath) {
    std::vector<std::string> parts;
    for (std::size_t i = 0; i < hostPath.size();) {
        const std::size_t end = std::min(hostPath.find('/', i), hostPath.size());
        // Empty parts are dropped: "/A//B/" gives A and B, and "/" gives no parts.
        if (end > i) parts.emplace_back(hostPath, i, end - i);
        i = end + 1;
    }
    return parts;
}

// The host's root is the root of drive C, as it is for find.
std::string hostToDos(const std::string& hostPath) { return joinDosPath('C', hostParts(hostPath)); }

// As on DOS, a file named *.EXE or *.COM is a program: it is made executable.
mode_t newFileMode(const std::string& hostPath) {
    const std::size_t dot = hostPath.rfind('.');
    // A dot in a folder's name starts no extension: "/A.EXE/FILE" has a slash after its last dot
    // and gives 0666.
    if (dot == std::string::npos || hostPath.find('/', dot) != std::string::npos) return 0666;
    std::string ext = hostPath.substr(dot + 1);
    for (char& c : ext)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
    return ext == "EXE" || ext == "COM" ? 0777 : 0666;
}

// A file that takes a program's name is executable by whoever may read it.
void makeExecutableWhenProgram(const std::string& hostPath) {
    struct stat st {};
    // The read bits, moved two places down, become the execute bits of the same classes: 0640 has
    // 0440 set, which gives 0110, and the mode becomes 0750.
    if (newFileMode(hostPath) != 0777 || ::stat(hostPath.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return;
    ::chmod(hostPath.c_str(), (st.st_mode & 07777) | ((st.st_mode & 0444) >> 2));
}

// Only the owner's write bit counts, whoever runs the program; setAttributes sets and clears that
// same bit.
bool isReadOnly(const struct stat& st) { return (st.st_mode & S_IWUSR) == 0; }

bool isFolder(const std::string& host) {
    struct stat st {};
    return ::stat(host.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

std::uint32_t packedModificationTime(time_t mtime) {
    std::tm t{};
    // A time that cannot be broken down is given as the earliest DOS time. tm_year counts from
    // 1900 and tm_mon from 0, hence the additions below.
    if (!localtime_r(&mtime, &t)) return packDosDateTime(1980, 1, 1, 0, 0, 0);
    return packDosDateTime(t.tm_year + 1900, t.tm_mon + 1, t.tm_mday, t.tm_hour, t.tm_min, t.tm_sec);
}

// Split "C:\DATA\*.QVR" into "C:\DATA\" and "*.QVR".
void splitPattern(const std::string& pattern, std::string& dir, std::string& name) {
    // Either kind of slash separates. "C:X.QVR" has none and is cut after the colon, into "C:" and
    // "X.QVR"; a plain name leaves dir empty. dir + name is the pattern again.
    const std::size_t sep = pattern.find_last_of("\\/");
    std::size_t cut = 0;
    if (sep != std::string::npos)
        cut = sep + 1;
    else if (pattern.size() >= 2 && pattern[1] == ':')
        cut = 2;
    dir = pattern.substr(0, cut);
    name = pattern.substr(cut);
}

}  // namespace

std::uint32_t packDosDateTime(int year, int month, int day, int hour, int minute, int second) {
    if (year < 1980) return (1u << 5 | 1u) << 16;  // 1980-01-01 00:00:00, the earliest DOS time
    // The year has seven bits, so 1980 + 127 = 2107 is the last one that fits. Later times become
    // the last moment of that year.
    if (year > 2107) {
        year = 2107;
        month = 12;
        day = 31;
        hour = 23;
        minute = 59;
        second = 59;
    }
    // The date fills the upper half and the time the lower, largest unit first, so packed values
    // compare in order of time. 1991-03-05 has the date 11 * 512 + 3 * 32 + 5 = 5733.
    const auto date = static_cast<std::uint32_t>(((year - 1980) << 9) | (month << 5) | day);
    // Seconds are kept in steps of two to fit five bits: 10:20:31 is stored as 10:20:30, which is
    // 20480 + 640 + 15 = 21135.
    const auto time = static_cast<std::uint32_t>((hour << 11) | (minute << 5) | (second / 2));
    return date << 16 | time;
}

PosixFileSystem::PosixFileSystem(std::string programHostPath) : programHostPath_(std::move(programHostPath)) {
    // An empty path means the running program; it stays empty when /proc cannot tell.
    if (programHostPath_.empty()) {
        char buf[PATH_MAX];
        const ssize_t n = ::readlink("/proc/self/exe", buf, sizeof buf - 1);
        if (n > 0) programHostPath_.assign(buf, static_cast<std::size_t>(n));
    }
}

void PosixFileSystem::mapDrive(char letter, const std::string& hostFolder) {
    // Clearing bit 0x20 turns 'd' into 'D'; what is no letter after that is refused. C is refused
    // too, because it stands for the host's own root.
    letter = static_cast<char>(letter & ~0x20);
    if (letter < 'A' || letter > 'Z' || letter == 'C') return;
    std::string folder = hostFolder;
    while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
    // An empty folder leaves the drive unmapped, because find takes an empty entry as no such
    // drive.
    driveFolders_[letter - 'A'] = folder;
}

void PosixFileSystem::mapDrivesFromEnvironment() {
    // As getenv would: the first entry of a name counts.
    static constexpr char prefix[] = "VELTRAMOND_DRIVE_";
    constexpr std::size_t prefixLength = sizeof prefix - 1;
    bool seen[26] = {};
    for (char** entry = environ; entry && *entry; ++entry) {
        const char* e = *entry;
        if (std::strncmp(e, prefix, prefixLength) != 0) continue;
        const char letter = e[prefixLength];
        // After a matching prefix, letter is at worst the terminating null, which fails the range
        // test before the next byte is read.
        if (letter < 'A' || letter > 'Z' || e[prefixLength + 1] != '=' || seen[letter - 'A']) continue;
        // Marked before the folder is looked at, so a first entry with an unusable folder still
        // shuts out later ones of the same name.
        seen[letter - 'A'] = true;
        const char* folder = e + prefixLength + 2;
        // A relative folder is ignored, since what it means would change with the current
        // directory.
        if (folder[0] == '/') mapDrive(letter, folder);
    }
}

// What a lookup found: the host path, and the host's own facts about it
// when its last name was seen as it is (lstat).
struct PosixFileSystem::Found {
    std::string host;      // empty: no such drive, or no path at all
    bool seen = false;     // st is what lstat gave for host
    bool missing = false;  // lstat found nothing there a moment ago
    struct stat st {};
    // stat of the file, links followed; false when there is none.
    bool followed(struct stat& out) const {
        // An entry that is no link is its own target, so the lstat result serves without another
        // call to the host.
        if (seen && !S_ISLNK(st.st_mode)) {
            out = st;
            return true;
        }
        // missing is trusted here: it was true a moment ago, when find looked.
        return !missing && !host.empty() && ::stat(host.c_str(), &out) == 0;
    }
    // Gives the facts of the last name itself, so a link is reported as a link, even one that
    // leads nowhere.
    bool linkSeen(struct stat& out) const {
        if (seen) {
            out = st;
            return true;
        }
        return !missing && !host.empty() && ::lstat(host.c_str(), &out) == 0;
    }
};

// Made on every call that creates, removes or renames a name: what was
// listed before it is forgotten once it is done.
class PosixFileSystem::Change {
public:
    explicit Change(PosixFileSystem& files) : files_(files) {}
    // Runs on early returns too, so a failed operation also drops what was cached.
    ~Change() {
        // Cleared in both cases: a remembered name may have been the one that was moved or
        // removed.
        files_.foundNames_.clear();
        if (movedTo_.empty())
            files_.forgetListed();
        else
            files_.listedFileMoved(movedFrom_, movedTo_);
    }
    // A copy would repeat the destructor's work.
    Change(const Change&) = delete;
    Change& operator=(const Change&) = delete;
    // All the change was a file (no folder) taking the name `to`: the
    // listing of its folder then only needs the names changed.
    void fileMoved(const std::string& from, const std::string& to) {
        // To be called only after the rename has succeeded, because a movedTo_ that is not empty
        // makes the destructor keep a listing.
        movedFrom_ = from;
        movedTo_ = to;
    }

private:
    PosixFileSystem& files_;
    std::string movedFrom_, movedTo_;
};

// Leaves the remembered names alone: find looks at the host again before it relies on one as the
// last name of a path.
void PosixFileSystem::forgetListed() {
    listings_.clear();
    heldCurrentDirectory_.clear();
}

void PosixFileSystem::listedFileMoved(const std::string& from, const std::string& to) {
    // Host paths as find makes them: the folder part is the listing's key.
    const auto split = [](const std::string& host) -> std::pair<std::string, std::string> {
        const std::size_t slash = host.rfind('/');
        if (slash == std::string::npos) return {".", host};
        return {slash == 0 ? "/" : host.substr(0, slash), host.substr(slash + 1)};
    };
    const auto [fromDir, fromName] = split(from);
    const auto [toDir, toName] = split(to);
    // The same folder listed under another key would not be brought up to date.
    std::vector<std::pair<std::string, std::vector<std::string>>> kept;
    for (auto& [dir, names] : listings_) {
        // Only the target folder's listing can be kept, and only when the file came from that same
        // folder. A move between folders drops them all.
        if (dir != toDir || fromDir != toDir) continue;
        names.erase(std::remove(names.begin(), names.end(), fromName), names.end());
        // The target's name is already listed when a file was replaced. Moving NEW.WK1 onto
        // SHEET.WK1 takes out the first name and leaves the second there once.
        if (std::find(names.begin(), names.end(), toName) == names.end()) names.push_back(toName);
        // Moving from the entry is harmless, as the loop ends here and listings_ is replaced
        // below.
        kept.emplace_back(std::move(dir), std::move(names));
        break;
    }
    listings_ = std::move(kept);
}

std::string PosixFileSystem::currentHostDirectory() {
    if (lookupHolds_ == 0) return hostCurrentDirectory();
    // Asked for once in a hold. forgetListed empties it, so setCurrentDirectory takes effect
    // within a hold as well.
    if (heldCurrentDirectory_.empty()) heldCurrentDirectory_ = hostCurrentDirectory();
    return heldCurrentDirectory_;
}

// The reference points into listings_ and is good only until the next call of listing or
// forgetListed, so names needed for longer must be copied.
const std::vector<std::string>& PosixFileSystem::listing(const std::string& hostDir) {
    if (lookupHolds_ > 0) {
        for (const auto& [dir, names] : listings_)
            if (dir == hostDir) return names;
    } else {
        listings_.clear();
    }
    std::vector<std::string> names;
    // A folder that cannot be opened gives an empty list, which a hold keeps like any other.
    if (DIR* d = ::opendir(hostDir.c_str())) {
        while (const dirent* e = ::readdir(d)) names.emplace_back(e->d_name);
        ::closedir(d);
    }
    listings_.emplace_back(hostDir, std::move(names));
    return listings_.back().second;
}

// The name in dir that equals name without regard to case, or none. The
// exact name wins; among several others the first in byte order.
// exactMissing: the exact name was just looked for.
std::optional<std::string> PosixFileSystem::nameIn(const std::string& dir, const std::string& name, bool exactMissing) {
    struct stat st {};
    // Most lookups end here without reading the folder.
    if (!exactMissing && ::lstat(joinHost(dir, name).c_str(), &st) == 0) return name;
    const std::string* best = nullptr;
    // Taking the smallest name makes the choice independent of the order readdir gives: of
    // "sheet.wk1" and "Sheet.wk1", a search for "SHEET.WK1" takes the latter, as 'S' sorts before
    // 's'.
    for (const std::string& entry : listing(dir))
        if (sameIgnoringCase(name, entry.c_str()) && (!best || *best > entry)) best = &entry;
    if (!best) return std::nullopt;
    return *best;
}

namespace {

// A relative folder by its full path: the current directory may change
// from outside.
std::string rememberedNameKey(const std::string& dir, const std::string& name) {
    // "." is replaced and not joined, so in "/D" the name "A" has the key "/D/A", the same as when
    // the folder is given in full.
    return joinHost(dir == "." ? hostCurrentDirectory() : absoluteHost(dir), name);
}

}  // namespace

std::string* PosixFileSystem::rememberedName(const std::string& dir, const std::string& name) {
    // Saves working out the key, which may ask the host for the current directory.
    if (foundNames_.empty()) return nullptr;
    const auto it = foundNames_.find(rememberedNameKey(dir, name));
    return it == foundNames_.end() ? nullptr : &it->second;
}

void PosixFileSystem::rememberName(const std::string& dir, const std::string& name, const std::string& found) {
    // Bounds the memory used: a full table is emptied and fills again with later lookups.
    if (foundNames_.size() >= mostNamesRemembered) foundNames_.clear();
    foundNames_.emplace(rememberedNameKey(dir, name), found);
}

// Settles first which leading names are the host's own, then tries the whole path as given, and
// only then goes name by name through the remembered names and the listings. A name found nowhere
// is kept as given, so the result can also serve to create a file.
PosixFileSystem::Found PosixFileSystem::find(const std::string& dosPath) {
    Found found;
    // The host would take the path as ending at the null and so reach another file; the empty host
    // makes the callers fail.
    if (dosPath.find('\0') != std::string::npos) return found;
    const DosPath p = parseDosPath(dosPath);
    std::string root = "/";
    std::vector<std::string> base;
    if (p.drive != 0 && p.drive != 'C') {
        if (p.drive < 'A' || p.drive > 'Z' || driveFolders_[p.drive - 'A'].empty()) return found;
        root = driveFolders_[p.drive - 'A'];  // its root is its current directory
    } else if (!p.absolute) {
        // Below the current directory the host resolves the names from
        // there; a ".." above it needs the current directory's own names.
        int depth = 0;
        // depth follows how far the path is below its start: "A\..\B" goes 1, 0, 1 and can begin
        // at ".", while "..\B" reaches -1 and needs the names of the current directory.
        for (const std::string& name : p.parts) {
            if (name == ".") continue;
            if (name != "..")
                ++depth;
            else if (--depth < 0)
                break;
        }
        if (depth < 0)
            base = hostParts(currentHostDirectory());
        else
            root = ".";
    }
    // The current directory's names, as far as the path keeps them, are
    // the host's own: they need no looking up.
    std::size_t exact = base.size();
    std::size_t depth = base.size();
    // Lowers exact to the fewest base names the path ever goes back to. From /HOME/DATA, "..\X"
    // starts with both at 2; the ".." makes both 1, and X raises only depth. HOME is then used as
    // it is, and X is looked up.
    for (const std::string& name : p.parts) {
        if (name == ".") continue;
        if (name != "..")
            ++depth;
        else if (depth > 0)
            exact = std::min(exact, --depth);
    }
    const std::vector<std::string> parts = resolveDosParts(base, p.parts);
    std::string host = root;
    for (std::size_t i = 0; i < exact; ++i) host = joinHost(host, parts[i]);
    // No name is left to look up. seen and missing both stay false, so followed and linkSeen ask
    // the host themselves.
    if (exact == parts.size()) {
        found.host = host;
        return found;
    }
    // Mostly every name is there as given: one look at the whole path.
    std::string given = host;
    for (std::size_t i = exact; i < parts.size(); ++i) given = joinHost(given, parts[i]);
    if (::lstat(given.c_str(), &found.st) == 0) {
        found.host = given;
        found.seen = true;
        return found;
    }
    bool asGiven = true;     // every name so far as given: the last one is then known missing
    bool unchecked = false;  // host was reached through remembered names not looked at since
    for (std::size_t i = exact; i < parts.size(); ++i) {
        const bool last = i + 1 == parts.size();
        std::string name = parts[i];
        if (const std::string* known = rememberedName(host, parts[i])) {
            // A remembered name that is gone by now: the whole path is
            // looked up afresh.
            if (last && ::lstat(joinHost(host, *known).c_str(), &found.st) != 0) return findAfresh(dosPath);
            name = *known;
            // found.st was filled just above only when this is the last name.
            found.seen = last;
            unchecked = true;
        } else if (const std::optional<std::string> inFolder = nameIn(host, parts[i], asGiven && last)) {
            name = *inFolder;
            rememberName(host, parts[i], name);
            unchecked = false;
        } else if (unchecked) {
            // The name was not found in a folder reached from memory alone. If that folder is
            // gone, the remembered names were out of date and the lookup starts over; if it is
            // there, the name is simply a new one.
            if (!isFolder(host)) return findAfresh(dosPath);
            unchecked = false;
        }
        asGiven = asGiven && name == parts[i];
        host = joinHost(host, name);
    }
    found.host = host;
    // True when this is the path lstat failed on above. With another spelling in it nothing is
    // known yet, and the later calls ask the host.
    found.missing = host == given;
    return found;
}

PosixFileSystem::Found PosixFileSystem::findAfresh(const std::string& dosPath) {
    // With the table empty, find goes back to the folders for these names.
    foundNames_.clear();
    return find(dosPath);
}

std::string PosixFileSystem::hostPath(const std::string& dosPath) {
    const Found found = find(dosPath);
    const std::string& host = found.host;
    // find gives a relative path only for names below the current directory, and "." for that
    // directory itself.
    if (host.empty() || host.front() == '/') return host;
    const std::string cwd = currentHostDirectory();
    return host == "." ? cwd : joinHost(cwd, host);
}

std::string PosixFileSystem::fullPath(const std::string& dosPath) {
    const DosPath p = parseDosPath(dosPath);
    const char drive = p.drive ? p.drive : currentDrive();
    std::vector<std::string> base;
    // Only drive C has a current directory other than its root; on a mapped drive a relative path
    // starts at the root. The names keep the spelling given, as none is looked up.
    if (!p.absolute && drive == 'C') base = hostParts(currentHostDirectory());
    return joinDosPath(drive, resolveDosParts(base, p.parts));
}

void PosixFileSystem::holdLookups() {
    // Holds nest by counting: only the outermost one starts with empty listings, and only its
    // release drops them.
    if (lookupHolds_++ == 0) forgetListed();
}

void PosixFileSystem::releaseLookups() {
    // A release without a hold changes nothing, so the count cannot fall below 0.
    if (lookupHolds_ > 0 && --lookupHolds_ == 0) forgetListed();
}

void PosixFileSystem::forgetLookups() {
    forgetListed();
    foundNames_.clear();
}

std::unique_ptr<DosFile> PosixFileSystem::open(const std::string& dosPath, OpenMode mode) {
    const Found found = find(dosPath);
    const std::string& host = found.host;
    // The root and the current directory are folders, so they are refused before anything is
    // tried.
    if (host.empty() || host == "/" || host == ".") return nullptr;
    std::optional<Change> change;
    // Read and ReadWrite create no name and leave the caches as they are.
    if (mode != OpenMode::Read && mode != OpenMode::ReadWrite) change.emplace(*this);
    struct stat st {};
    if (mode == OpenMode::CreateUnnamed) {
        // The name is kept free until the file takes it, as it would be by CreateNew.
        if (found.linkSeen(st)) return nullptr;
        // Made absolute now, as the current directory may be another one by the time close() names
        // the file.
        const std::string absolute = absoluteHost(host);
        const int folder = ::open(folderOfHost(absolute).c_str(), O_CLOEXEC | O_DIRECTORY | O_PATH);
        if (folder >= 0) {
            // Without O_EXCL, which with O_TMPFILE would forbid it, the file can be linked in
            // under a name later.
            const int fd = ::openat(folder, ".", O_CLOEXEC | O_RDWR | O_TMPFILE, newFileMode(host));
            if (fd >= 0) return std::make_unique<PosixFile>(fd, folder, absolute);
            ::close(folder);
        }
        mode = OpenMode::CreateNew;  // a file system without unnamed files
    }
    if (mode == OpenMode::CreateNew) {
        // O_EXCL makes the call fail when the name exists, a link that leads nowhere included, so
        // the file is sure to be a new one.
        const int fd = ::open(host.c_str(), O_CLOEXEC | O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW, newFileMode(host));
        if (fd < 0) return nullptr;
        // Noted only once the file exists, so a failed open leaves no note of a file someone else
        // made.
        if (isOwnTemporary(host)) unfinished_files::note(absoluteHost(host).c_str());
        return std::make_unique<PosixFile>(fd);
    }
    const bool exists = found.followed(st);
    if (exists && !S_ISREG(st.st_mode)) return nullptr;  // directories, devices, pipes
    // Tested here as well as by the host, because a privileged process could open such a file for
    // writing.
    if (exists && mode != OpenMode::Read && isReadOnly(st)) return nullptr;

    // O_NONBLOCK keeps open from waiting if the name has become a pipe since the stat above; it is
    // taken off again once the file proves to be a regular one.
    int flags = O_CLOEXEC | O_NONBLOCK;
    switch (mode) {
    case OpenMode::Read: flags |= O_RDONLY; break;
    case OpenMode::ReadWrite: flags |= O_RDWR; break;
    case OpenMode::Create: flags |= O_RDWR | O_CREAT | O_TRUNC; break;
    case OpenMode::Append: flags |= O_WRONLY | O_CREAT | O_APPEND | O_NOFOLLOW; break;
    case OpenMode::CreateNew:
    case OpenMode::CreateUnnamed: break;  // above
    }
    const int fd = ::open(host.c_str(), flags, newFileMode(host));
    if (fd < 0) return nullptr;
    // What was opened may not be what stat saw a moment ago.
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return nullptr;
    }
    // Only the status flags count here: the access mode and O_CREAT are ignored.
    ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
    return std::make_unique<PosixFile>(fd);
}

std::vector<DirEntry> PosixFileSystem::search(const std::string& dosPattern, std::uint8_t attributes) {
    std::vector<DirEntry> found;
    std::string dirPart, namePattern;
    splitPattern(dosPattern, dirPart, namePattern);
    if (namePattern.empty()) return found;
    const std::string dir = find(dirPart).host;
    if (dir.empty()) return found;
    // A name without wildcards matches only names of about its length.
    const bool literal = namePattern.find_first_of("*?") == std::string::npos;
    for (const std::string& name : listing(dir)) {
        if (literal && (name.size() + 1 < namePattern.size() || name.size() > namePattern.size() + 1)) continue;
        if (name == "." || name == ".." || !matchesDosPattern(namePattern, name)) continue;
        struct stat st {};
        // stat follows links: one to a file or folder is listed as what it leads to, and one that
        // leads nowhere is left out.
        if (::stat(joinHost(dir, name).c_str(), &st) != 0) continue;
        const bool isDir = S_ISDIR(st.st_mode);
        if (!isDir && !S_ISREG(st.st_mode)) continue;
        DirEntry entry;
        entry.name = name;
        // Sizes that do not fit 32 bits are reported as 2147483647.
        entry.size = isDir ? 0 : static_cast<std::int32_t>(std::min<off_t>(st.st_size, INT32_MAX));
        entry.packedDateTime = packedModificationTime(st.st_mtime);
        entry.attributes = isDir ? Attr::Directory : Attr::Archive;
        if (isReadOnly(st)) entry.attributes |= Attr::ReadOnly;
        if (name[0] == '.') entry.attributes |= Attr::Hidden;
        // Folders and hidden names appear only when asked for. The other attributes filter
        // nothing: a read-only file is found even when attributes is 0.
        if (isDir && !(attributes & Attr::Directory)) continue;
        if ((entry.attributes & Attr::Hidden) && !(attributes & Attr::Hidden)) continue;
        found.push_back(std::move(entry));
    }
    // Sorted without regard to case, then by bytes, so names that differ only in case have a fixed
    // order too.
    std::sort(found.begin(), found.end(), [](const DirEntry& a, const DirEntry& b) {
        const auto key = [](const std::string& s) {
            std::string k = s;
            for (char& c : k)
                if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
            return k;
        };
        const std::string ka = key(a.name), kb = key(b.name);
        return ka != kb ? ka < kb : a.name < b.name;
    });
    return found;
}

bool DosFileSystem::isFile(const std::string& dosPath) {
    // Attr::Directory is not asked for, so a folder does not count. A name with wildcards counts
    // when at least one file matches.
    return !search(dosPath, Attr::ReadOnly | Attr::Hidden | Attr::System | Attr::Archive).empty();
}

bool PosixFileSystem::isFile(const std::string& dosPath) {
    // The file the name leads to is one search finds; only without one do
    // the other cases of the name need the folder's list, listed once.
    const LookupsTogether together(*this);
    std::string dirPart, name;
    splitPattern(dosPath, dirPart, name);
    // These names are left to search, which skips "." and ".." and matches wildcards.
    if (!name.empty() && name != "." && name != ".." && name.find_first_of("*?") == std::string::npos) {
        struct stat st {};
        if (find(dosPath).followed(st) && S_ISREG(st.st_mode)) return true;
    }
    // Reached also when find led to a folder, since a file may bear the name in another case.
    return DosFileSystem::isFile(dosPath);
}

bool PosixFileSystem::setAttributes(const std::string& dosPath, std::uint8_t attributes) {
    const Found found = find(dosPath);
    struct stat st {};
    if (!found.followed(st)) return false;
    // Only ReadOnly has an effect. Setting it takes the write bits from everyone, and clearing it
    // gives back the owner's alone: 0664 becomes 0444, then 0644.
    mode_t mode = st.st_mode & 07777;
    if (attributes & Attr::ReadOnly)
        mode &= static_cast<mode_t>(~(S_IWUSR | S_IWGRP | S_IWOTH));
    else
        mode |= S_IWUSR;
    return ::chmod(found.host.c_str(), mode) == 0;
}

bool PosixFileSystem::remove(const std::string& dosPath) {
    const Found found = find(dosPath);
    const Change change(*this);
    struct stat st {};
    // Looks at the link and not its target, so a link to a folder can be removed but a folder
    // cannot.
    if (!found.linkSeen(st) || S_ISDIR(st.st_mode)) return false;
    if (!S_ISLNK(st.st_mode) && isReadOnly(st)) return false;  // as DOS: read-only files stay
    if (::unlink(found.host.c_str()) != 0) return false;
    // Only after unlink has succeeded, as a file that is still there must stay noted.
    forgetUnfinished(found.host);
    return true;
}

bool PosixFileSystem::rename(const std::string& from, const std::string& to) {
    const Found source = find(from);
    const Found target = find(to);
    const Change change(*this);
    const std::string& src = source.host;
    std::string dst = target.host;
    struct stat s {
    }, d{};
    if (src.empty() || dst.empty() || dst == "/" || !source.linkSeen(s)) return false;
    if (target.linkSeen(d)) {
        // DOS never replaces a file by renaming; only the case of a name may change.
        if (d.st_dev != s.st_dev || d.st_ino != s.st_ino) return false;
        // find returned the spelling on the disk, so the new one is taken from the argument.
        // Renaming "sheet.wk1" to "SHEET.WK1" finds "sheet.wk1" for both, and only this line makes
        // the target differ.
        dst = dst.substr(0, dst.rfind('/') + 1) + parseDosPath(to).parts.back();
        return ::rename(src.c_str(), dst.c_str()) == 0;
    }
    if (!renameWithoutReplacing(src, dst)) return false;
    forgetUnfinished(src);
    return true;
}

bool PosixFileSystem::replace(const std::string& from, const std::string& to) {
    const Found source = find(from);
    const Found target = find(to);
    Change change(*this);
    const std::string& src = source.host;
    const std::string& dst = target.host;
    struct stat s {
    }, d{};
    if (src.empty() || dst.empty() || dst == "/" || !source.linkSeen(s) || S_ISDIR(s.st_mode)) return false;
    if (target.linkSeen(d) && S_ISDIR(d.st_mode)) return false;
    // rename swaps the file in as one step: other programs find the old file or the new one under
    // the name, never none.
    if (::rename(src.c_str(), dst.c_str()) != 0) return false;
    forgetUnfinished(src);
    // Left out on failure, when the Change drops all listings.
    change.fileMoved(src, dst);
    // A file written under a temporary name ending in .tmp was created without execute bits, so
    // they are added once it bears a program's name.
    makeExecutableWhenProgram(dst);
    return true;
}

namespace {

bool copyHostFile(const std::string& from, const std::string& to) {
    const int in = ::open(from.c_str(), O_RDONLY | O_CLOEXEC);
    if (in < 0) return false;
    // O_EXCL ensures that the file is one made here, which allows the unlink below when the copy
    // fails.
    const int out = ::open(to.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    bool ok = out >= 0;
    char buffer[65536];
    while (ok) {
        const ssize_t n = ::read(in, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        // 0 is the end of the file and a good copy; a negative count is an error.
        if (n <= 0) {
            ok = n == 0;
            break;
        }
        // write may take fewer bytes than offered, so it is repeated until the whole block is out.
        for (ssize_t done = 0; ok && done < n;) {
            const ssize_t w = ::write(out, buffer + done, static_cast<std::size_t>(n - done));
            if (w < 0 && errno == EINTR) continue;
            ok = w > 0;
            done += w;
        }
    }
    ::close(in);
    // Some file systems report a failed write only on closing, so that result counts too.
    if (out >= 0 && ::close(out) != 0) ok = false;
    if (!ok && out >= 0) ::unlink(to.c_str());
    return ok;
}

}  // namespace

// Where link works, the backup and the file share one inode: writing into the file in place would
// change both, while replace gives the name a new file and leaves the backup with the old
// contents.
bool PosixFileSystem::keepBackup(const std::string& dosPath, const std::string& backupPath) {
    const Found original = find(dosPath);
    const std::string& file = original.host;
    const Found kept = find(backupPath);
    const std::string& backup = kept.host;
    const Change change(*this);
    struct stat st {};
    if (file.empty() || backup.empty() || !original.followed(st) || !S_ISREG(st.st_mode)) return false;
    if (kept.linkSeen(st)) return false;  // under any case of the name
    // link() never replaces a name, so runs at once each get their own.
    bool made = ::link(file.c_str(), backup.c_str()) == 0;
    // EEXIST means that another run took the name first, and then no copy is tried.
    if (!made && errno != EEXIST) {
        // No second names here: a copy, complete before it takes the name.
        const std::string fresh = joinHost(folderOfHost(backup), baseOfHost(hostPath(temporaryNameBeside(dosPath))));
        if (!copyHostFile(file, fresh)) return false;
        // Fails when the name has been taken meanwhile. The unlink after it then removes the copy;
        // after a success it finds nothing under that name.
        made = ::renameat2(AT_FDCWD, fresh.c_str(), AT_FDCWD, backup.c_str(), RENAME_NOREPLACE) == 0;
        ::unlink(fresh.c_str());
    }
    if (made && isOwnTemporary(backup)) unfinished_files::note(absoluteHost(backup).c_str());
    return made;
}

// Makes up a name and creates nothing: for "C:\DATA\SHEET.WK1", process 123 may get
// "C:\DATA\.SHEET.WK1.123-89abcdef.tmp". temporaryProcess and removeStaleTemporaries read this
// form back, so all three must change together.
std::string PosixFileSystem::temporaryNameBeside(const std::string& dosTarget) {
    std::string folder, name;
    splitPattern(dosTarget, folder, name);
    // With a process number of seven digits, the longest name has 1 + 200 + 1 + 16 + 4 = 222
    // bytes.
    if (name.size() > longestBaseKept) name.resize(longestBaseKept);
    std::uint32_t random = 0;
    // GRND_NONBLOCK makes the call fail, where it would otherwise wait for the system to gather
    // randomness; the clock then stands in.
    if (::getrandom(&random, sizeof random, GRND_NONBLOCK) != sizeof random) {
        static std::atomic<std::uint32_t> made{0};
        struct timespec now {};
        ::clock_gettime(CLOCK_REALTIME, &now);
        // The counter makes two calls at the same clock reading differ. Unsigned arithmetic simply
        // wraps here.
        random = static_cast<std::uint32_t>(now.tv_nsec) * 2654435761u + made++;
    }
    char own[32];
    std::snprintf(own, sizeof own, "%ld-%08x", static_cast<long>(::getpid()), random);
    return folder + "." + name + "." + own + temporarySuffix;
}

void PosixFileSystem::removeStaleTemporaries(const std::string& dosTarget) {
    std::string folder, name;
    splitPattern(dosTarget, folder, name);
    // Cut as in temporaryNameBeside, or the files of long names would not be recognized.
    if (name.size() > longestBaseKept) name.resize(longestBaseKept);
    const std::string host = find(dosTarget).host;
    if (name.empty() || host.empty()) return;
    const std::string dir = folderOfHost(host);
    const std::string lead = "." + name + ".";
    std::vector<std::string> stale;
    const time_t dayAgo = ::time(nullptr) - 24 * 60 * 60;
    for (const std::string& entry : listing(dir)) {
        // At least one character must remain between lead and suffix: for SHEET.WK1 these take 11
        // and 4, so shorter entries than 16 are passed over.
        if (entry.size() <= lead.size() + (sizeof temporarySuffix - 1) || !endsWith(entry, temporarySuffix) ||
            !sameIgnoringCase(lead, entry.substr(0, lead.size()).c_str()))
            continue;
        const std::string part = entry.substr(lead.size(), entry.size() - lead.size() - (sizeof temporarySuffix - 1));
        bool legacy = false;
        const long pid = temporaryProcess(part, legacy);
        // A part of neither form belongs to a file that only looks similar, and it is left alone.
        if (pid == 0 && !legacy) continue;
        if (pid == ::getpid()) continue;
        struct stat st {};
        const std::string path = joinHost(dir, entry);
        if (::lstat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) continue;
        // Signal 0 only asks whether the process exists. EPERM means that it does, under another
        // user, so ESRCH alone counts as gone. The old form has no process number and is judged by
        // age.
        const bool gone = pid > 0 && ::kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH;
        // The age also catches files whose process number has since been given to another process.
        if (gone || st.st_mtime < dayAgo) stale.push_back(path);
    }
    // Returns before a Change is made, so the caches survive when there is nothing to remove.
    if (stale.empty()) return;
    const Change change(*this);
    for (const std::string& path : stale) ::unlink(path.c_str());
}

bool PosixFileSystem::shareModificationTime(const std::string& from, const std::string& to) {
    struct stat st {};
    if (!find(from).followed(st)) return false;
    const std::string host = find(to).host;
    // UTIME_OMIT leaves the access time as it is; the modification time is passed on with its
    // nanoseconds.
    const struct timespec times[2] = {{0, UTIME_OMIT}, st.st_mtim};
    return !host.empty() && ::utimensat(AT_FDCWD, host.c_str(), times, 0) == 0;
}

bool PosixFileSystem::identity(const std::string& dosPath, FileIdentity& id) {
    struct stat st {};
    // Links are followed, so the answer agrees with that of a file opened by the same name.
    if (!find(dosPath).followed(st)) return false;
    id.device = static_cast<std::uint64_t>(st.st_dev);
    id.inode = static_cast<std::uint64_t>(st.st_ino);
    return true;
}

bool PosixFileSystem::canCreateIn(const std::string& dosFolder) {
    Found found;
    if (dosFolder.empty())
        found.host = ".";
    else
        found = find(dosFolder);
    struct stat st {};
    // Adding a name to a folder takes both the right to write to it and the right to search it.
    return found.followed(st) && S_ISDIR(st.st_mode) && ::access(found.host.c_str(), W_OK | X_OK) == 0;
}

bool PosixFileSystem::makeDirectory(const std::string& dosPath) {
    const std::string host = find(dosPath).host;
    const Change change(*this);
    // Makes the last folder only. If the name exists in another case, find leads to that one and
    // mkdir fails.
    return !host.empty() && ::mkdir(host.c_str(), 0777) == 0;
}

std::int64_t PosixFileSystem::freeSpace(char driveLetter) {
    driveLetter = static_cast<char>(driveLetter & ~0x20);
    std::string folder;
    // Drive C is measured where the current directory lies, which may be another file system than
    // the host's root.
    if (driveLetter == 'C')
        folder = ".";
    else if (driveLetter >= 'A' && driveLetter <= 'Z')
        folder = driveFolders_[driveLetter - 'A'];
    struct statvfs v {};
    if (folder.empty() || ::statvfs(folder.c_str(), &v) != 0) return -1;
    // f_bavail counts the blocks open to ordinary users, in units of f_frsize: 1000 blocks of 4096
    // give 4096000. Both are widened before multiplying.
    return static_cast<std::int64_t>(v.f_bavail) * static_cast<std::int64_t>(v.f_frsize);
}

std::unique_ptr<DosFile> PosixFileSystem::openStandardInput() { return openStreamFile(STDIN_FILENO, false); }

std::unique_ptr<DosFile> PosixFileSystem::openStandardOutput() { return openStreamFile(STDOUT_FILENO, true); }

std::unique_ptr<DosFile> PosixFileSystem::createScratch() { return createScratchFile("."); }

std::string PosixFileSystem::currentDirectory() { return hostToDos(currentHostDirectory()); }

bool PosixFileSystem::setCurrentDirectory(const std::string& dosPath) {
    const std::string host = find(dosPath).host;
    // Drops the held current directory and the listings kept under ".", which would otherwise
    // describe the old folder.
    const Change change(*this);
    return !host.empty() && ::chdir(host.c_str()) == 0;
}

std::string PosixFileSystem::programPath() { return hostToDos(programHostPath_); }
