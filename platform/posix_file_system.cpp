#include <algorithm>
#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <ctime>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include "platform/dos_file_system.h"
#include "platform/dos_path.h"
#include "platform/dos_wildcard.h"

namespace {

class PosixFile : public DosFile {
public:
    explicit PosixFile(int fd) : fd_(fd) {}
    ~PosixFile() override {
        if (fd_ >= 0) ::close(fd_);
    }

    long read(void* buffer, long n) override {
        if (fd_ < 0 || n < 0) return -1;
        auto* p = static_cast<char*>(buffer);
        long done = 0;
        while (done < n) {
            const ssize_t r = ::read(fd_, p + done, static_cast<std::size_t>(n - done));
            if (r < 0 && errno == EINTR) continue;
            if (r < 0) return -1;
            if (r == 0) break;
            done += r;
        }
        return done;
    }

    bool write(const void* buffer, long n) override {
        if (fd_ < 0 || n < 0) return false;
        const auto* p = static_cast<const char*>(buffer);
        long done = 0;
        while (done < n) {
            const ssize_t w = ::write(fd_, p + done, static_cast<std::size_t>(n - done));
            if (w < 0 && errno == EINTR) continue;
            if (w <= 0) return false;
            done += w;
        }
        return true;
    }

    bool seek(std::int64_t position) override {
        return fd_ >= 0 && position >= 0 && ::lseek(fd_, static_cast<off_t>(position), SEEK_SET) >= 0;
    }

    std::int64_t position() override { return fd_ < 0 ? -1 : ::lseek(fd_, 0, SEEK_CUR); }

    std::int64_t size() override {
        struct stat st {};
        if (fd_ < 0 || ::fstat(fd_, &st) != 0) return -1;
        return st.st_size;
    }

    bool close() override {
        if (fd_ < 0) return false;
        const int rc = ::close(fd_);
        fd_ = -1;
        return rc == 0;
    }

private:
    int fd_;
};

bool sameIgnoringCase(const std::string& a, const char* b) {
    std::size_t i = 0;
    for (; i < a.size() && b[i]; ++i) {
        char x = a[i], y = b[i];
        if (x >= 'A' && x <= 'Z') x = static_cast<char>(x + 32);
        if (y >= 'A' && y <= 'Z') y = static_cast<char>(y + 32);
        if (x != y) return false;
    }
    return i == a.size() && b[i] == '\0';
}

std::string joinHost(const std::string& dir, const std::string& name) {
    return dir == "/" ? "/" + name : dir + "/" + name;
}

// The name in dir that equals name without regard to case; the name as
// given when there is none. The exact name wins; among several others the
// first in byte order.
std::string findName(const std::string& dir, const std::string& name) {
    struct stat st {};
    if (::lstat(joinHost(dir, name).c_str(), &st) == 0) return name;
    DIR* d = ::opendir(dir.c_str());
    if (!d) return name;
    std::string best;
    while (const dirent* e = ::readdir(d)) {
        if (sameIgnoringCase(name, e->d_name) && (best.empty() || best > e->d_name)) best = e->d_name;
    }
    ::closedir(d);
    return best.empty() ? name : best;
}

std::string currentHostDirectory() {
    std::string buf(256, '\0');
    while (::getcwd(buf.data(), buf.size()) == nullptr) {
        if (errno != ERANGE || buf.size() > 65536) return "/";
        buf.resize(buf.size() * 2);
    }
    buf.resize(std::char_traits<char>::length(buf.c_str()));
    return buf;
}

std::vector<std::string> hostParts(const std::string& hostPath) {
    std::vector<std::string> parts;
    std::string name;
    for (char c : hostPath + "/") {
        if (c == '/') {
            if (!name.empty()) parts.push_back(name);
            name.clear();
        } else {
            name += c;
        }
    }
    return parts;
}

std::string hostToDos(const std::string& hostPath) { return joinDosPath('C', hostParts(hostPath)); }

// As on DOS, a file named *.EXE or *.COM is a program: it is made executable.
mode_t newFileMode(const std::string& hostPath) {
    const std::size_t dot = hostPath.rfind('.');
    if (dot == std::string::npos || hostPath.find('/', dot) != std::string::npos) return 0666;
    std::string ext = hostPath.substr(dot + 1);
    for (char& c : ext)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
    return ext == "EXE" || ext == "COM" ? 0777 : 0666;
}

// A file that takes a program's name is executable by whoever may read it.
void makeExecutableWhenProgram(const std::string& hostPath) {
    struct stat st {};
    if (newFileMode(hostPath) != 0777 || ::stat(hostPath.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return;
    ::chmod(hostPath.c_str(), (st.st_mode & 07777) | ((st.st_mode & 0444) >> 2));
}

bool isReadOnly(const struct stat& st) { return (st.st_mode & S_IWUSR) == 0; }

std::uint32_t packedModificationTime(time_t mtime) {
    std::tm t{};
    if (!localtime_r(&mtime, &t)) return packDosDateTime(1980, 1, 1, 0, 0, 0);
    return packDosDateTime(t.tm_year + 1900, t.tm_mon + 1, t.tm_mday, t.tm_hour, t.tm_min, t.tm_sec);
}

// Split "C:\DATA\*.QVR" into "C:\DATA\" and "*.QVR".
void splitPattern(const std::string& pattern, std::string& dir, std::string& name) {
    const std::size_t sep = pattern.find_last_of("\\/");
    std::size_t cut = 0;
    if (sep != std::string::npos) cut = sep + 1;
    else if (pattern.size() >= 2 && pattern[1] == ':') cut = 2;
    dir = pattern.substr(0, cut);
    name = pattern.substr(cut);
}

}  // namespace

std::uint32_t packDosDateTime(int year, int month, int day, int hour, int minute, int second) {
    if (year < 1980) return (1u << 5 | 1u) << 16;  // 1980-01-01 00:00:00, the earliest DOS time
    if (year > 2107) {
        year = 2107;
        month = 12;
        day = 31;
        hour = 23;
        minute = 59;
        second = 59;
    }
    const auto date = static_cast<std::uint32_t>(((year - 1980) << 9) | (month << 5) | day);
    const auto time = static_cast<std::uint32_t>((hour << 11) | (minute << 5) | (second / 2));
    return date << 16 | time;
}

PosixFileSystem::PosixFileSystem(std::string programHostPath) : programHostPath_(std::move(programHostPath)) {
    if (programHostPath_.empty()) {
        char buf[PATH_MAX];
        const ssize_t n = ::readlink("/proc/self/exe", buf, sizeof buf - 1);
        if (n > 0) programHostPath_.assign(buf, static_cast<std::size_t>(n));
    }
}

void PosixFileSystem::mapDrive(char letter, const std::string& hostFolder) {
    letter = static_cast<char>(letter & ~0x20);
    if (letter < 'A' || letter > 'Z' || letter == 'C') return;
    std::string folder = hostFolder;
    while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
    driveFolders_[letter - 'A'] = folder;
}

void PosixFileSystem::mapDrivesFromEnvironment() {
    for (char letter = 'A'; letter <= 'Z'; ++letter) {
        const std::string name = std::string("VELTRAMOND_DRIVE_") + letter;
        if (const char* folder = std::getenv(name.c_str()); folder && folder[0] == '/') mapDrive(letter, folder);
    }
}

std::string PosixFileSystem::hostPath(const std::string& dosPath) {
    if (dosPath.find('\0') != std::string::npos) return "";
    const DosPath p = parseDosPath(dosPath);
    std::string host = "/";
    std::vector<std::string> base;
    if (p.drive != 0 && p.drive != 'C') {
        if (p.drive < 'A' || p.drive > 'Z' || driveFolders_[p.drive - 'A'].empty()) return "";
        host = driveFolders_[p.drive - 'A'];  // its root is its current directory
    } else if (!p.absolute) {
        base = hostParts(currentHostDirectory());
    }
    // The current directory's names, as far as the path keeps them, are
    // the host's own: they need no looking up.
    std::size_t exact = base.size();
    std::size_t depth = base.size();
    for (const std::string& name : p.parts) {
        if (name == ".") continue;
        if (name != "..")
            ++depth;
        else if (depth > 0)
            exact = std::min(exact, --depth);
    }
    const std::vector<std::string> parts = resolveDosParts(base, p.parts);
    for (std::size_t i = 0; i < parts.size(); ++i)
        host = joinHost(host, i < exact ? parts[i] : findName(host, parts[i]));
    return host;
}

std::string PosixFileSystem::fullPath(const std::string& dosPath) {
    const DosPath p = parseDosPath(dosPath);
    const char drive = p.drive ? p.drive : currentDrive();
    std::vector<std::string> base;
    if (!p.absolute && drive == 'C') base = hostParts(currentHostDirectory());
    return joinDosPath(drive, resolveDosParts(base, p.parts));
}

std::unique_ptr<DosFile> PosixFileSystem::open(const std::string& dosPath, OpenMode mode) {
    const std::string host = hostPath(dosPath);
    if (host.empty() || host == "/") return nullptr;
    struct stat st {};
    if (mode == OpenMode::CreateNew) {
        const int fd = ::open(host.c_str(), O_CLOEXEC | O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW, newFileMode(host));
        return fd < 0 ? nullptr : std::make_unique<PosixFile>(fd);
    }
    const bool exists = ::stat(host.c_str(), &st) == 0;
    if (exists && !S_ISREG(st.st_mode)) return nullptr;  // directories, devices, pipes
    if (exists && mode != OpenMode::Read && isReadOnly(st)) return nullptr;

    int flags = O_CLOEXEC | O_NONBLOCK;
    switch (mode) {
        case OpenMode::Read: flags |= O_RDONLY; break;
        case OpenMode::ReadWrite: flags |= O_RDWR; break;
        case OpenMode::Create: flags |= O_RDWR | O_CREAT | O_TRUNC; break;
        case OpenMode::Append: flags |= O_WRONLY | O_CREAT | O_APPEND; break;
        case OpenMode::CreateNew: break;  // above
    }
    const int fd = ::open(host.c_str(), flags, newFileMode(host));
    if (fd < 0) return nullptr;
    // What was opened may not be what stat saw a moment ago.
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return nullptr;
    }
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    return std::make_unique<PosixFile>(fd);
}

std::vector<DirEntry> PosixFileSystem::search(const std::string& dosPattern, std::uint8_t attributes) {
    std::vector<DirEntry> found;
    std::string dirPart, namePattern;
    splitPattern(dosPattern, dirPart, namePattern);
    if (namePattern.empty()) return found;
    const std::string dir = hostPath(dirPart);
    if (dir.empty()) return found;
    DIR* d = ::opendir(dir.c_str());
    if (!d) return found;
    while (const dirent* e = ::readdir(d)) {
        const std::string name = e->d_name;
        if (name == "." || name == ".." || !matchesDosPattern(namePattern, name)) continue;
        struct stat st {};
        if (::stat(joinHost(dir, name).c_str(), &st) != 0) continue;
        const bool isDir = S_ISDIR(st.st_mode);
        if (!isDir && !S_ISREG(st.st_mode)) continue;
        DirEntry entry;
        entry.name = name;
        entry.size = isDir ? 0 : static_cast<std::int32_t>(std::min<off_t>(st.st_size, INT32_MAX));
        entry.packedDateTime = packedModificationTime(st.st_mtime);
        entry.attributes = isDir ? Attr::Directory : Attr::Archive;
        if (isReadOnly(st)) entry.attributes |= Attr::ReadOnly;
        if (name[0] == '.') entry.attributes |= Attr::Hidden;
        if (isDir && !(attributes & Attr::Directory)) continue;
        if ((entry.attributes & Attr::Hidden) && !(attributes & Attr::Hidden)) continue;
        found.push_back(std::move(entry));
    }
    ::closedir(d);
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

bool PosixFileSystem::setAttributes(const std::string& dosPath, std::uint8_t attributes) {
    const std::string host = hostPath(dosPath);
    struct stat st {};
    if (host.empty() || ::stat(host.c_str(), &st) != 0) return false;
    mode_t mode = st.st_mode & 07777;
    if (attributes & Attr::ReadOnly)
        mode &= static_cast<mode_t>(~(S_IWUSR | S_IWGRP | S_IWOTH));
    else
        mode |= S_IWUSR;
    return ::chmod(host.c_str(), mode) == 0;
}

bool PosixFileSystem::remove(const std::string& dosPath) {
    const std::string host = hostPath(dosPath);
    struct stat st {};
    if (host.empty() || ::lstat(host.c_str(), &st) != 0 || S_ISDIR(st.st_mode)) return false;
    if (!S_ISLNK(st.st_mode) && isReadOnly(st)) return false;  // as DOS: read-only files stay
    return ::unlink(host.c_str()) == 0;
}

bool PosixFileSystem::rename(const std::string& from, const std::string& to) {
    const std::string src = hostPath(from);
    std::string dst = hostPath(to);
    struct stat s {}, d {};
    if (src.empty() || dst.empty() || dst == "/" || ::lstat(src.c_str(), &s) != 0) return false;
    if (::lstat(dst.c_str(), &d) == 0) {
        // DOS never replaces a file by renaming; only the case of a name may change.
        if (d.st_dev != s.st_dev || d.st_ino != s.st_ino) return false;
        dst = dst.substr(0, dst.rfind('/') + 1) + parseDosPath(to).parts.back();
    }
    return ::rename(src.c_str(), dst.c_str()) == 0;
}

bool PosixFileSystem::replace(const std::string& from, const std::string& to) {
    const std::string src = hostPath(from);
    const std::string dst = hostPath(to);
    struct stat s {}, d {};
    if (src.empty() || dst.empty() || dst == "/" || ::lstat(src.c_str(), &s) != 0 || S_ISDIR(s.st_mode)) return false;
    if (::lstat(dst.c_str(), &d) == 0 && S_ISDIR(d.st_mode)) return false;
    if (::rename(src.c_str(), dst.c_str()) != 0) return false;
    makeExecutableWhenProgram(dst);
    return true;
}

namespace {

bool copyHostFile(const std::string& from, const std::string& to) {
    const int in = ::open(from.c_str(), O_RDONLY | O_CLOEXEC);
    if (in < 0) return false;
    const int out = ::open(to.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    bool ok = out >= 0;
    char buffer[65536];
    while (ok) {
        const ssize_t n = ::read(in, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            ok = n == 0;
            break;
        }
        for (ssize_t done = 0; ok && done < n;) {
            const ssize_t w = ::write(out, buffer + done, static_cast<std::size_t>(n - done));
            if (w < 0 && errno == EINTR) continue;
            ok = w > 0;
            done += w;
        }
    }
    ::close(in);
    if (out >= 0 && ::close(out) != 0) ok = false;
    if (!ok && out >= 0) ::unlink(to.c_str());
    return ok;
}

}  // namespace

bool PosixFileSystem::keepBackup(const std::string& dosPath, const std::string& backupPath) {
    const std::string file = hostPath(dosPath);
    const std::string backup = hostPath(backupPath);
    struct stat st {};
    if (file.empty() || backup.empty() || ::stat(file.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return false;
    // Made under a name of its own first, so a backup that fails half-way
    // replaces nothing; runs at once each take another name.
    static std::atomic<unsigned> made{0};
    for (int attempt = 0; attempt < 100; ++attempt) {
        const std::string fresh = backup + "." + std::to_string(::getpid()) + "-" + std::to_string(made++) + ".new";
        if (::link(file.c_str(), fresh.c_str()) != 0) {
            if (errno == EEXIST) continue;
            if (!copyHostFile(file, fresh)) return false;
        }
        if (::rename(fresh.c_str(), backup.c_str()) == 0) return true;
        ::unlink(fresh.c_str());
        return false;
    }
    return false;
}

bool PosixFileSystem::identity(const std::string& dosPath, FileIdentity& id) {
    const std::string host = hostPath(dosPath);
    struct stat st {};
    if (host.empty() || ::stat(host.c_str(), &st) != 0) return false;
    id.device = static_cast<std::uint64_t>(st.st_dev);
    id.inode = static_cast<std::uint64_t>(st.st_ino);
    return true;
}

bool PosixFileSystem::canCreateIn(const std::string& dosFolder) {
    const std::string host = dosFolder.empty() ? currentHostDirectory() : hostPath(dosFolder);
    struct stat st {};
    return !host.empty() && ::stat(host.c_str(), &st) == 0 && S_ISDIR(st.st_mode) &&
           ::access(host.c_str(), W_OK | X_OK) == 0;
}

bool PosixFileSystem::makeDirectory(const std::string& dosPath) {
    const std::string host = hostPath(dosPath);
    return !host.empty() && ::mkdir(host.c_str(), 0777) == 0;
}

std::int64_t PosixFileSystem::freeSpace(char driveLetter) {
    driveLetter = static_cast<char>(driveLetter & ~0x20);
    std::string folder;
    if (driveLetter == 'C')
        folder = currentHostDirectory();
    else if (driveLetter >= 'A' && driveLetter <= 'Z')
        folder = driveFolders_[driveLetter - 'A'];
    struct statvfs v {};
    if (folder.empty() || ::statvfs(folder.c_str(), &v) != 0) return -1;
    return static_cast<std::int64_t>(v.f_bavail) * static_cast<std::int64_t>(v.f_frsize);
}

std::string PosixFileSystem::currentDirectory() { return hostToDos(currentHostDirectory()); }

bool PosixFileSystem::setCurrentDirectory(const std::string& dosPath) {
    const std::string host = hostPath(dosPath);
    return !host.empty() && ::chdir(host.c_str()) == 0;
}

std::string PosixFileSystem::programPath() { return hostToDos(programHostPath_); }
