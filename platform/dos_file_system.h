#pragma once
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

// DOS file attributes as the suite uses them.
namespace Attr {
constexpr std::uint8_t ReadOnly = 0x01;
constexpr std::uint8_t Hidden = 0x02;
constexpr std::uint8_t System = 0x04;
constexpr std::uint8_t Directory = 0x10;
constexpr std::uint8_t Archive = 0x20;
}  // namespace Attr

struct DirEntry {
    std::string name;  // as stored on disk (may be longer than 8.3)
    std::int32_t size = 0;
    std::uint32_t packedDateTime = 0;  // DOS format: date in the high word
    std::uint8_t attributes = 0;
};

// What tells two names of one file apart from names of two files: the
// device and the file's number on it, links followed.
struct FileIdentity {
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
    bool operator==(const FileIdentity&) const = default;
};

// An open file: byte access, 32-bit positions. Every call reports failure
// through its result, never by throwing.
class DosFile {
public:
    virtual ~DosFile() = default;
    // Bytes read (0 at the end), or -1 on an error.
    virtual long read(void* buffer, long n) = 0;
    // true only when all n bytes were written.
    virtual bool write(const void* buffer, long n) = 0;
    virtual bool seek(std::int64_t position) = 0;
    virtual std::int64_t position() = 0;
    virtual std::int64_t size() = 0;
    // The names the file has in the file system (its hard links); -1 when unknown.
    virtual int linkCount() = 0;
    virtual bool close() = 0;  // also done by the destructor when not closed
    // The file that is open, whatever its name leads to by now; false when
    // that cannot be told.
    virtual bool identity(FileIdentity& id) {
        (void)id;
        return false;
    }
    // Another open of the same file for reading, with a position of its
    // own; null where the file cannot be opened twice.
    virtual std::unique_ptr<DosFile> reopen() { return nullptr; }
    // A write failed because the file is a pipe that nobody reads any more.
    virtual bool readerGone() { return false; }
};

// Append creates a missing file and writes at its end, never through a
// symbolic link. CreateNew creates a file that must not exist yet, and never
// through a link. CreateUnnamed is CreateNew where the file has no name
// until it is closed, when it takes the name given (a file released without
// close, or by a killed process, leaves nothing); where the file system
// knows no unnamed files it is CreateNew. Only regular files open; a
// read-only file opens for Read only.
enum class OpenMode { Read, ReadWrite, Create /* create or truncate */, Append, CreateNew, CreateUnnamed };

// DOS paths over the host file system: "C:" is the host root, backslash or
// slash separate directories, every component is looked up without regard
// to case, new files get the name as given.
class DosFileSystem {
public:
    virtual ~DosFileSystem() = default;

    virtual std::unique_ptr<DosFile> open(const std::string& dosPath, OpenMode mode) = 0;
    // Entries matching a DOS wildcard pattern (directory part allowed) whose
    // attributes fit: normal files always, directories/hidden/system only
    // when asked for. Name order.
    virtual std::vector<DirEntry> search(const std::string& dosPattern, std::uint8_t attributes) = 0;
    virtual bool setAttributes(const std::string& dosPath, std::uint8_t attributes) = 0;
    // Fails for directories and, as on DOS, for read-only files.
    virtual bool remove(const std::string& dosPath) = 0;
    // Fails when the target exists (unless it is the same file under another case).
    virtual bool rename(const std::string& from, const std::string& to) = 0;
    // Puts the file `from` in the place of `to` in one step, whatever `to`
    // was (a link there is replaced, not followed). Fails for a directory.
    virtual bool replace(const std::string& from, const std::string& to) = 0;
    // Makes backupPath a second name of the file dosPath (a copy where the
    // file system cannot, complete before it takes the name). Fails when
    // backupPath exists: nothing is ever replaced.
    virtual bool keepBackup(const std::string& dosPath, const std::string& backupPath) = 0;
    // A hidden name beside dosTarget for a temporary file of this process,
    // fresh each time: ".NAME.PID-RANDOM.tmp", NAME cut to leave room.
    virtual std::string temporaryNameBeside(const std::string& dosTarget) = 0;
    // Removes the temporary files beside dosTarget (as temporaryNameBeside
    // names them, and the ".NAME.NNN.tmp" of earlier versions) that are
    // more than a day old or whose process is gone.
    virtual void removeStaleTemporaries(const std::string& dosTarget) = 0;
    // Gives the file `to` the modification time of the file `from`.
    virtual bool shareModificationTime(const std::string& from, const std::string& to) = 0;
    // False when the name leads to no file.
    virtual bool identity(const std::string& dosPath, FileIdentity& id) = 0;
    // Whether a file (no folder) of that name exists, under any case of its
    // name: what search finds of it with every attribute but Directory.
    virtual bool isFile(const std::string& dosPath);
    // Whether new files can be made in the folder ("" is the current one).
    virtual bool canCreateIn(const std::string& dosFolder) = 0;
    virtual bool makeDirectory(const std::string& dosPath) = 0;
    virtual std::int64_t freeSpace(char driveLetter) = 0;

    // Standard input and output as files: no seek, and closing one leaves
    // the stream open (see stream_files.h).
    virtual std::unique_ptr<DosFile> openStandardInput() = 0;
    virtual std::unique_ptr<DosFile> openStandardOutput() = 0;
    // A file in the current directory that never has a name, gone with its
    // last open (see createScratchFile); it can be reopened.
    virtual std::unique_ptr<DosFile> createScratch() = 0;

    // "C:\HOME\ME\WORK" style; upper case is not forced.
    virtual std::string currentDirectory() = 0;
    virtual bool setCurrentDirectory(const std::string& dosPath) = 0;
    virtual char currentDrive() { return 'C'; }
    // Drive and directory of the current directory put in front where missing,
    // "." and ".." resolved. No check that the file exists.
    virtual std::string fullPath(const std::string& dosPath) = 0;
    // Host path of a DOS path (for diagnostics and tests).
    virtual std::string hostPath(const std::string& dosPath) = 0;
    // DOS path of the running program's own file.
    virtual std::string programPath() = 0;

    // Checks made together, at one moment: while held (holds nest), a
    // folder is listed once for every name looked up in it without regard
    // to case, until anything is created, removed or renamed through this
    // file system (a file put in place of another only changes the names
    // listed), or forgetLookups is called. Hold nothing across a wait for a
    // person: forget first (see LookupsTogether). Held or not, the names
    // found without regard to case may be kept until the same moments (a
    // name not found never is); one no longer there is looked up afresh.
    virtual void holdLookups() {}
    virtual void releaseLookups() {}
    virtual void forgetLookups() {}
};

// Holds the lookups of a file system while it lives.
class LookupsTogether {
public:
    explicit LookupsTogether(DosFileSystem& files) : files_(files) { files_.holdLookups(); }
    ~LookupsTogether() { files_.releaseLookups(); }
    LookupsTogether(const LookupsTogether&) = delete;
    LookupsTogether& operator=(const LookupsTogether&) = delete;

private:
    DosFileSystem& files_;
};

// The host file system under DOS names. C: is the host root; any other
// letter is a drive only when it is pointed at a host folder (mapDrive, or
// VELTRAMOND_DRIVE_D=/srv/data in the environment), and then stands for that
// folder, ".." at its root staying there. A file created under, or put in
// the place of, a name *.EXE or *.COM is made executable. Search
// attributes: directory, read-only (no owner write permission), hidden (a
// name starting with a dot), archive (every file); setAttributes changes
// only the write permission. Free space is that of the current directory's
// file system.
class PosixFileSystem : public DosFileSystem {
public:
    // programHostPath: the running program's file (from /proc/self/exe when empty).
    explicit PosixFileSystem(std::string programHostPath = "");
    // Letter A-Z other than C; an empty folder takes the drive away.
    void mapDrive(char letter, const std::string& hostFolder);
    // Every VELTRAMOND_DRIVE_<letter> of the environment.
    void mapDrivesFromEnvironment();
    std::unique_ptr<DosFile> open(const std::string& dosPath, OpenMode mode) override;
    std::vector<DirEntry> search(const std::string& dosPattern, std::uint8_t attributes) override;
    bool setAttributes(const std::string& dosPath, std::uint8_t attributes) override;
    bool remove(const std::string& dosPath) override;
    bool rename(const std::string& from, const std::string& to) override;
    bool replace(const std::string& from, const std::string& to) override;
    bool keepBackup(const std::string& dosPath, const std::string& backupPath) override;
    std::string temporaryNameBeside(const std::string& dosTarget) override;
    void removeStaleTemporaries(const std::string& dosTarget) override;
    bool shareModificationTime(const std::string& from, const std::string& to) override;
    bool identity(const std::string& dosPath, FileIdentity& id) override;
    bool isFile(const std::string& dosPath) override;
    bool canCreateIn(const std::string& dosFolder) override;
    bool makeDirectory(const std::string& dosPath) override;
    std::int64_t freeSpace(char driveLetter) override;
    std::unique_ptr<DosFile> openStandardInput() override;
    std::unique_ptr<DosFile> openStandardOutput() override;
    std::unique_ptr<DosFile> createScratch() override;
    std::string currentDirectory() override;
    bool setCurrentDirectory(const std::string& dosPath) override;
    std::string fullPath(const std::string& dosPath) override;
    std::string hostPath(const std::string& dosPath) override;
    std::string programPath() override;
    void holdLookups() override;
    void releaseLookups() override;
    void forgetLookups() override;

private:
    struct Found;
    class Change;
    // The host file a DOS path names; relative to the current directory
    // when the DOS path is and stays below it.
    Found find(const std::string& dosPath);
    Found findAfresh(const std::string& dosPath);
    std::optional<std::string> nameIn(const std::string& dir, const std::string& name, bool exactMissing);
    std::string* rememberedName(const std::string& dir, const std::string& name);
    void rememberName(const std::string& dir, const std::string& name, const std::string& found);
    const std::vector<std::string>& listing(const std::string& hostDir);
    std::string currentHostDirectory();
    void forgetListed();
    void listedFileMoved(const std::string& fromHost, const std::string& toHost);

    std::string programHostPath_;
    std::string driveFolders_[26];
    int lookupHolds_ = 0;
    // Folders listed while lookups are held (at most the last one otherwise),
    // and the current directory while they are.
    std::vector<std::pair<std::string, std::vector<std::string>>> listings_;
    std::string heldCurrentDirectory_;
    // The names found without regard to case, by the full host path of
    // their folder and the name looked for, kept until anything changes
    // through this file system.
    static constexpr std::size_t mostNamesRemembered = 4096;
    std::unordered_map<std::string, std::string> foundNames_;
};

// DOS packed date-time from a host modification time.
std::uint32_t packDosDateTime(int year, int month, int day, int hour, int minute, int second);
