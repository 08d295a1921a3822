/*
 * Installs the programs of a table, with help and sample files on request, from one or two
 * diskette folders into a directory the user names. runInstall deals with the switches and hands
 * over to Installer, whose run asks its questions first and then copies disk by disk. Sources are
 * looked up in the current directory, so going on to the second diskette means changing that
 * directory, while the target is a full path with its drive. The bytes copied so far decide
 * whether a second diskette is asked for, and the flags of copied programs tell a new diskette
 * from the one already done.
 */
#include "install/installer.h"

#include <functional>
#include <utility>
#include <string>
#include <vector>

#include "common/file_names.h"
#include "common/file_replacement.h"
#include "common/keyboard_clock.h"
#include "common/program_error.h"
#include "common/report_text.h"
#include "common/runtime.h"
#include "common/screen.h"
#include "common/startup.h"
#include "platform/cp437.h"

// The lookups stop at the first empty name, so a new program must stand before it. The first entry
// is also the program the closing message tells the user to start.
const std::array<const char*, programTableSize + 1> programTable = {
    "QVCARVE.EXE", "QVCONV.EXE", "QVSHEET.EXE", "", "", "", "", "", "", "", "", "",
};

namespace {

constexpr int copyBlockSize = 16384;
// Counts the drive root too: "C:\" takes 3 characters and leaves 76 for the directory.
constexpr std::size_t pathLimit = 79;
constexpr KeyCode showAgainKey = 12;     // Ctrl+L
constexpr std::size_t nameColumns = 13;  // of the progress line
const ShortString dashes(79, '-');

bool isLetter(KeyCode k) { return (k >= 'A' && k <= 'Z') || (k >= 'a' && k <= 'z'); }

ShortString upper(ShortString s) {
    upperCase(s);
    return s;
}

// Leading blanks up to width columns.
ShortString rightAligned(const ShortString& text, std::size_t width) {
    return text.size() >= width ? text : ShortString(width - text.size(), ' ') + text;
}

// Names on Linux are UTF-8; the console and the keys speak code page 437.
std::string hostName(const ShortString& typed) { return cp437TextToUtf8(typed); }
// From UTF-8 to code page 437, for display. A character the code page lacks does not survive, so
// the result serves as a file name only after hostName has been seen to give the same bytes back.
ShortString shownName(const std::string& host) {
    ShortString shown;
    Utf8ToCp437 decoder;
    const auto put = [&shown](std::uint8_t c) { shown += static_cast<char>(c); };
    for (char c : host) decoder.feed(static_cast<std::uint8_t>(c), put);
    decoder.finish(put);
    return shown;
}

// A name that would act on the terminal, or in a listing of the folder,
// instead of showing: it holds a control character (C0, DEL, or C1 in UTF-8).
bool holdsControlCharacter(const std::string& name) {
    // Works on bytes, not characters. A byte from 80 to 9F counts only after C2: C2 85 is the
    // control character U+0085, but C3 85 is a letter and must pass.
    for (std::size_t i = 0; i < name.size(); ++i) {
        const auto b = static_cast<std::uint8_t>(name[i]);
        if (b < 0x20 || b == 0x7F) return true;
        // U+0080-U+009F: C2 80-9F
        if (b == 0xC2 && i + 1 < name.size() && (static_cast<std::uint8_t>(name[i + 1]) & 0xE0) == 0x80) return true;
    }
    return false;
}

// Holds the answers and the progress of one installation. The copied flags and total_ run on
// across both disks; they are not reset between them.
class Installer {
public:
    Installer(Runtime& rt, std::string homeFolder)
        : rt_(rt), out_(rt.platform.console), fs_(rt.platform.files), home_(std::move(homeFolder)) {}

    // The folder is tested before the first question, so a wrong start changes nothing on the
    // disk. Both target questions come before any copying, because copyFile needs target_ complete
    // with its closing backslash.
    void run() {
        if (!isDiskette()) refuseFolder();
        line();
        high("VELTRAMOND hard disk installation");
        line();
        out_.write(dashes);
        line();
        line();
        askDrive();
        askDirectory();
        copyHelp_ = askYesNo("Do you want to copy all help files (Y/N) ? ");
        copySamples_ = askYesNo("Do you want to copy all sample files (Y/N) ? ");
        out_.write(dashes);
        line();
        line();
        // total_ is 0 on the first pass, so disk 1 is copied in any case. If it brought more than
        // singleDisketteBytes, no second diskette is asked for and the test at the top ends the
        // loop on the next pass.
        for (disk_ = 1; disk_ <= 2; ++disk_) {
            if (total_ > singleDisketteBytes) break;
            copyDisk();
            if (disk_ == 1 && total_ <= singleDisketteBytes) askSecondDiskette();
        }
        finish();
    }

private:
    void line() { out_.write("\n"); }
    void high(const ShortString& text) {
        out_.setHighIntensity(true);
        out_.write(text);
        out_.setHighIntensity(false);
    }

    // Nothing is undone: after Esc at the second diskette, the files of the first stay installed.
    [[noreturn]] void interrupt() {
        line();
        out_.write("Installation program interrupted");
        line();
        endProgram(0);
    }

    // Started elsewhere than on a diskette, it would take the folder's files
    // for samples and then wait for a second diskette that never comes.
    [[noreturn]] void refuseFolder() {
        rt_.platform.console.writeErrorLine(
            "qvinstall: " + shownName(fs_.hostPath(fs_.currentDirectory())) +
            " holds no VELTRAMOND diskette; start it in the folder DISK1 of the diskettes "
            "(built with: cmake --build BUILD --target diskettes)");
        endProgram(exitJobNotDone);
    }

    // The folder proposed on drive C: (the root folder): VELTRAM in the home
    // folder, where the user may write; in the root when there is no home
    // folder that can be typed.
    ShortString proposedDirectory() const {
        ShortString own = "VELTRAM";
        if (driveRoot_ != "C:\\" || home_.size() < 2 || home_[0] != '/') return own;
        ShortString typed = shownName(home_);
        // The proposal must lead back to the same home folder. A name that code page 437 cannot
        // hold fails the round trip, and a backslash inside a name would be taken for a separator;
        // both fall back to the plain folder.
        if (hostName(typed) != home_ || typed.find('\\') != ShortString::npos) return own;
        for (char& c : typed)
            if (c == '/') c = '\\';
        while (!typed.empty() && typed.back() == '\\') typed.pop_back();
        typed = typed.substr(1) + "\\" + own;
        return typed.size() + driveRoot_.size() > pathLimit ? own : typed;
    }

    [[noreturn]] void copyFailed(const ShortString& name) {
        out_.write("\r");
        line();
        out_.write("Error copying ");
        out_.writeVisible(shownName(name));
        line();
        out_.write("Installation program interrupted");
        line();
        endProgram(0);
    }

    // Whether the path can be entered: the current directory is changed to
    // it and back.
    bool isDirectory(const ShortString& path) {
        // The current directory is where the diskette's files are found, so it has to be restored
        // whether or not the path could be entered.
        const std::string saved = fs_.currentDirectory();
        const bool entered = fs_.setCurrentDirectory(path);
        fs_.setCurrentDirectory(saved);
        return entered;
    }

    // The next key of an answer. Ctrl+L shows the question again, from the
    // start of the line; the keyboard gives one after Ctrl+Z and fg, when
    // the shell's lines stand below the question.
    KeyCode answerKey(const std::function<void()>& showQuestion) {
        // The callback must write the whole question with the answer so far, since the cursor has
        // just gone back to the start of the line.
        for (;;) {
            const KeyCode k = readKey(rt_);
            if (k != showAgainKey) return k;
            out_.write("\r");
            showQuestion();
        }
    }

    void askDrive() {
        // The backspace leaves the cursor on the proposed C, so a typed letter overwrites it and
        // Enter lets it stand.
        const auto show = [this] { out_.write("What is the letter of your hard disk ? C\b"); };
        do {
            driveRoot_.clear();
            show();
            KeyCode k;
            do k = answerKey(show);
            while (k != Key::Enter && k != Key::Esc && !isLetter(k));
            if (k == Key::Esc) interrupt();
            if (k == Key::Enter) {
                driveRoot_ = "C:\\";
            } else {
                driveRoot_ = upper(ShortString(1, static_cast<char>(k))) + ":\\";
                out_.write(ShortString(1, static_cast<char>(k)));
            }
            // A drive whose root cannot be entered brings the question back, so driveRoot_ names a
            // reachable folder when the loop ends.
            line();
        } while (!isDirectory(driveRoot_));
    }

    void askDirectory() {
        line();
        do {
            ShortString directory = proposedDirectory();
            // Takes directory by reference, so that a question shown again holds what has been
            // typed by then, not the first proposal.
            const auto show = [&] { out_.write("Copy to directory : \\" + directory); };
            show();
            for (KeyCode k = answerKey(show); k != Key::Enter; k = answerKey(show)) {
                if (k == Key::Esc) interrupt();
                if (k == Key::Backspace) {
                    if (!directory.empty()) {
                        // The answer starts out filled with the proposal, so Backspace eats into
                        // that as well. The blank between the two backspaces wipes the character
                        // from the screen.
                        directory.pop_back();
                        out_.write("\b \b");
                    }
                } else if (k > ' ' && k <= 0xFF && k != 0x7F && directory.size() < pathLimit) {
                    // Keys without a character and control characters make no name.
                    const ShortString c(1, static_cast<char>(k));
                    directory += c;
                    out_.write(c);
                }
            }
            // An empty answer is allowed and means the root of the drive.
            if (!directory.empty() && directory.back() == '\\') directory.pop_back();
            // The typed form keeps code page 437 for the closing message; target_ gets the UTF-8
            // name for the file system.
            typedTarget_ = cutTo(driveRoot_ + directory, pathLimit);
            target_ = hostName(typedTarget_);
            // The result is not looked at, because a directory that already exists is just as
            // good. Whether it can be entered decides; if not, the question starts again with a
            // fresh proposal.
            fs_.makeDirectory(target_);  // only the last level; a failure shows below
            line();
        } while (!isDirectory(target_));
        // A root such as "C:\" already ends in a backslash; other targets get one here, so
        // copyFile can simply append the name.
        if (target_.back() != '\\') target_ += '\\';
    }

    bool askYesNo(const ShortString& question) {
        line();
        const auto show = [&] { out_.write(question + "Y\b"); };
        show();
        KeyCode k;
        do k = answerKey(show);
        while (k != Key::Enter && k != Key::Esc && k != 'N' && k != 'Y' && k != 'n' && k != 'y');
        if (k == Key::Esc) interrupt();
        out_.write(ShortString(1, static_cast<char>(k)));
        line();
        line();
        return k == Key::Enter || k == 'Y' || k == 'y';
    }

    // The comparison is exact, case included. INSTALL.EXE is not in the table, so the installer
    // does not copy itself.
    int tableIndexOf(const ShortString& name) const {
        for (int i = 0; i < programTableSize && programTable[i][0] != '\0'; ++i)
            if (name == programTable[i]) return i;
        return -1;
    }

    // The entry whose name up to its "." followed by HLP is the name.
    int tableIndexOfHelp(const ShortString& name) const {
        for (int i = 0; i < programTableSize && programTable[i][0] != '\0'; ++i) {
            const ShortString entry = programTable[i];
            const std::size_t dot = entry.find('.');
            // The dot stays in the compared part: QVCARVE.EXE gives "QVCARVE." and matches
            // QVCARVE.HLP. Help for a program outside the table gets -1 and is passed over.
            if (dot != ShortString::npos && entry.substr(0, dot + 1) + "HLP" == name) return i;
        }
        return -1;
    }

    // The name in the last 13 columns of the line, in place of the one before.
    void showName(const std::string& name) {
        ShortString text = shownName(name);
        // Ten characters and three dots fill the 13 columns exactly, so QUARTERLY1.TXT, 14
        // characters, shows as "QUARTERLY1...". A longer text would push the line along and the
        // next 13 backspaces would miss its start.
        if (text.size() > nameColumns) text = text.substr(0, nameColumns - 3) + "...";
        out_.write(ShortString(nameColumns, '\b'));
        out_.writeVisible(rightAligned(text, nameColumns));
    }
    void done() {
        showName("done");
        line();
        line();
    }

    void copyDisk() {
        // The 12 blanks and the one that ends the label make the 13 columns that the first
        // showName steps back over.
        out_.write("Copying program files: " + ShortString(12, ' '));
        for (const DirEntry& e : fs_.search("*.EXE", 0)) {
            const int i = tableIndexOf(e.name);
            // Programs outside the table are skipped, and so is one already copied from an earlier
            // diskette.
            if (i < 0 || programCopied_[i]) continue;
            showName(e.name);
            programCopied_[i] = copyFile(e.name);
            if (!programCopied_[i]) copyFailed(e.name);
        }
        done();
        if (copyHelp_) {
            out_.write("Copying help files: " + ShortString(12, ' '));
            for (const DirEntry& e : fs_.search("*.HLP", 0)) {
                const int i = tableIndexOfHelp(e.name);
                if (i < 0 || helpCopied_[i]) continue;
                showName(e.name);
                helpCopied_[i] = copyFile(e.name);
                if (!helpCopied_[i]) copyFailed(e.name);
            }
            done();
        }
        if (copySamples_) {
            out_.write("Copying example files: " + ShortString(12, ' '));
            std::vector<std::string> refused;
            for (const DirEntry& e : fs_.search("*.*", 0)) {
                const ShortString ext = upper(extensionOf(e.name));
                // Programs and help files are left to the passes above, even those that these
                // skipped or the user declined.
                if (ext == "HLP" || ext == "COM" || ext == "EXE") continue;
                if (holdsControlCharacter(e.name)) {
                    // Kept for after the pass, since a message now would break the progress line
                    // that showName rewrites in place.
                    refused.push_back(e.name);
                    continue;
                }
                showName(e.name);
                if (!copyFile(e.name)) copyFailed(e.name);
            }
            done();
            for (const std::string& name : refused) {
                out_.write("Not copied, its name holds control characters: ");
                out_.writeVisible(shownName(name));
                line();
            }
            if (!refused.empty()) line();
        }
        out_.write("Copy of disk " + intText(disk_) + " complete");
        line();
        out_.write(dashes);
        line();
        line();
    }

    // The first diskette holds the installer; a later one a program of the table.
    bool isDiskette() { return fs_.isFile("INSTALL.EXE") || holdsProgramToCopy(); }

    // Looks in the current directory. Before any copying a table program there is enough; later it
    // must be one not yet copied, so the first diskette left in place does not pass for the
    // second.
    bool holdsProgramToCopy() {
        for (const DirEntry& e : fs_.search("*.EXE", 0)) {
            const int i = tableIndexOf(e.name);
            if (i >= 0 && !programCopied_[i]) return true;
        }
        return false;
    }

    void askSecondDiskette() {
        const auto show = [this] {
            // Set inside the callback and cleared after the key, before Esc can end the program,
            // so the terminal is not left in high intensity.
            out_.setHighIntensity(true);
            out_.write("Insert VELTRAMOND second diskette, then press any key");
        };
        for (;;) {
            show();
            const KeyCode k = answerKey(show);
            line();
            out_.setHighIntensity(false);
            if (k == Key::Esc) interrupt();
            line();
            // Without a DISK2 folder the current directory stays, and the test below looks there
            // again, which serves a diskette changed in place. If it finds no program to copy, the
            // question returns.
            if (const ShortString next = nextDisketteFolder(rt_); !next.empty()) fs_.setCurrentDirectory(next);
            if (holdsProgramToCopy()) break;
        }
        line();
        out_.write(dashes);
        line();
    }

    // Source in the current directory to the target path under its own
    // name. The copy takes the name only once complete, so a failed copy
    // leaves an older installed file as it was.
    bool copyFile(const ShortString& name) {
        std::unique_ptr<DosFile> source = fs_.open(name, OpenMode::Read);
        if (!source) return false;
        const std::int64_t free = fs_.freeSpace(driveLetterOf(rt_, target_));
        // Tested before the copy is begun, so a file that cannot fit leaves the target untouched.
        // The caller then reports the failure and ends the program.
        if (source->size() > free) {
            out_.write("\a");
            line();
            line();
            high("Insuffisant disk space");
            line();
            source->close();
            return false;
        }
        ReplacementFile copy(rt_, target_ + name);
        if (!copy.file()) return false;
        std::string buffer(copyBlockSize, '\0');
        bool ok = true;
        for (;;) {
            // A negative count is a read error and 0 the end of the file. With full reads, 40000
            // bytes come as 16384, 16384 and 7232, then 0.
            const long n = source->read(buffer.data(), copyBlockSize);
            if (n < 0) ok = false;
            if (n <= 0) break;
            total_ += static_cast<std::uint32_t>(n);
            if (!copy.file()->write(buffer.data(), n)) {
                ok = false;
                break;
            }
        }
        if (!source->close()) ok = false;
        if (!ok) return false;
        // Reached only when reading, writing and closing the source all went well; the earlier
        // returns leave without giving the copy its name.
        return copy.putInPlace();
    }

    void finish() {
        line();
        out_.write(dashes);
        line();
        line();
        out_.write("Installation complete");
        line();
        line();
        // Drops the drive and its colon: "C:\VELTRAM" is shown as "\VELTRAM".
        out_.write("To start VELTRAMOND enter : CD " + typedTarget_.substr(2));
        line();
        const ShortString first = withoutExtension(programTable[0]);
        // The text before CD is 28 characters long, so the program name stands right below it.
        out_.write(ShortString(28, ' ') + first);
        line();
        // A Linux shell takes neither the backslashes nor the bare name.
        std::string folder;
        for (char c : fs_.hostPath(hostName(typedTarget_)))
            folder += c == '\'' ? std::string("'\\''") : std::string(1, c);
        out_.write("In a shell: cd '");
        out_.writeVisible(shownName(folder));
        out_.write("' && ./" + std::string(programTable[0]));
        line();
        out_.write(dashes);
        line();
        // The drive a process selects ends with it; nothing outlives the run.
    }

    Runtime& rt_;
    Console& out_;
    DosFileSystem& fs_;
    std::string home_;  // the host's home folder, empty when none
    bool programCopied_[programTableSize + 2] = {};
    bool helpCopied_[programTableSize + 2] = {};
    std::uint32_t total_ = 0;
    ShortString driveRoot_;
    std::string target_;       // the host name (UTF-8), ends with a backslash
    ShortString typedTarget_;  // as typed, for the final message
    int disk_ = 1;
    bool copyHelp_ = false;
    bool copySamples_ = false;
};

void printUsage(Console& out) {
    out.write(
        "qvinstall - copies VELTRAMOND from its two diskettes onto a hard disk\n"
        "\n"
        "Start it in the first diskette's folder (DISK1 of the distribution,\n"
        "built with: cmake --build BUILD --target diskettes):\n"
        "  cd BUILD/diskettes/DISK1 && ./INSTALL.EXE\n"
        "It asks for the drive letter, the directory, whether help and sample\n"
        "files are wanted, and for the second diskette: the folder DISK2 beside\n"
        "DISK1 is taken as soon as it exists.\n"
        "\n"
        "Started anywhere else it refuses at once, with exit status 2.\n"
        "\n"
        "Drive letters: C: is the root folder /, and Enter there proposes the\n"
        "folder VELTRAM in your home folder. Any other letter is a drive\n"
        "once pointed at a folder in the environment, for instance\n"
        "  VELTRAMOND_DRIVE_D=$HOME ./INSTALL.EXE\n"
        "and the answer D installs into $HOME/VELTRAM.\n"
        "\n"
        "Exit status 0 (also when interrupted with Esc), 1 after a program\n"
        "error, 2 when started with parameters it does not take or outside a\n"
        "diskette.\n");
}

}  // namespace

// The folder DISK2 beside a current folder named DISK1 in any case, or an empty string. From DISK2
// itself it gives the empty string, so there is no third step.
ShortString nextDisketteFolder(Runtime& rt) {
    DosFileSystem& fs = rt.platform.files;
    const ShortString current = fs.currentDirectory();
    if (upper(fileBaseName(current)) != "DISK1") return "";
    ShortString next = directoryOf(current) + "DISK2";
    for (const DirEntry& e : fs.search(next, Attr::Directory))
        if (e.attributes & Attr::Directory) return next;
    return "";
}

int runInstall(Runtime& rt, const std::string& homeFolder) {
    return runProgram(rt, [&rt, &homeFolder] {
        installErrorHandler(rt);
        initScreen(rt);
        setProgramDirectory(rt);
        rt.programName = "INSTALL";
        // Only the first parameter is looked at. Help and version return normally; anything else
        // ends with exitJobNotDone before a question is asked.
        if (!rt.args.empty()) {
            const std::string& first = rt.args[0];
            if (isHelpSwitch(first)) {
                printUsage(rt.platform.console);
                return;
            }
            if (isVersionSwitch(first)) {
                printVersion(rt);
                return;
            }
            rt.platform.console.writeErrorLine("qvinstall: takes no parameters (--help tells what it does)");
            endProgram(exitJobNotDone);
        }
        Installer(rt, homeFolder).run();
    });
}
