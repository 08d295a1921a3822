#include "common/help_lookup.h"

#include <memory>
#include <vector>

#include "common/file_names.h"
#include "common/runtime.h"
#include "common/startup.h"

namespace {

// Lines of a text file for the console help: CR LF (or a lone CR or LF)
// ends a line, a Ctrl-Z ends the file, a read error counts as its end.
class HelpTextReader {
public:
    explicit HelpTextReader(DosFile& file) : file_(file) {}

    bool atEnd() {
        int b = peek();
        return b < 0 || b == 0x1A;
    }

    // Up to 255 characters; the rest of a longer line is skipped. Past the
    // end: an empty line.
    ShortString readLine() {
        ShortString line;
        while (!atEnd()) {
            int b = take();
            if (b == '\r') {
                if (peek() == '\n') take();
                break;
            }
            if (b == '\n') break;
            if (line.size() < 255) line += static_cast<char>(b);
        }
        return line;
    }

private:
    int peek() {
        if (next_ >= filled_) {
            if (ended_) return -1;
            long n = file_.read(buffer_, sizeof buffer_);
            if (n <= 0) {
                ended_ = true;
                return -1;
            }
            filled_ = n;
            next_ = 0;
        }
        return static_cast<unsigned char>(buffer_[next_]);
    }
    int take() {
        int b = peek();
        if (b >= 0) ++next_;
        return b;
    }

    DosFile& file_;
    char buffer_[4096];
    long filled_ = 0;
    long next_ = 0;
    bool ended_ = false;
};

bool isHelpMarker(ShortString line) {
    upperCase(line);
    trim(line);
    return line == "#H";
}

}  // namespace

ShortString helpFileName(Runtime& rt) { return withoutExtension(rt.programName) + ".HLP"; }

ShortString locateHelpFile(Runtime& rt) {
    ShortString name = helpFileName(rt);
    if (fileExists(rt, name)) return name;
    const ShortString programFolder = directoryOf(rt.platform.files.programPath());
    ShortString besideProgram = programFolder + name;
    if (fileExists(rt, besideProgram)) return besideProgram;
    ShortString shared = programFolder + "..\\SHARE\\VELTRAMOND\\" + name;
    if (fileExists(rt, shared)) return shared;
    return name;
}

void printConsoleHelp(Runtime& rt) {
    Console& out = rt.platform.console;
    std::unique_ptr<DosFile> file = rt.platform.files.open(locateHelpFile(rt), OpenMode::Read);
    if (!file) {
        out.write("Sorry, no help available\n");
        out.write("I cannot find file " + helpFileName(rt) + "\n");
        return;
    }
    HelpTextReader reader(*file);
    out.write("\n");
    while (!isHelpMarker(reader.readLine()) && !reader.atEnd()) {
    }
    const ShortString title = reader.readLine();
    out.setHighIntensity(true);
    out.writeVisible(title);
    out.setHighIntensity(false);
    // The rest in one write: the end of the title line, the banner, the text.
    std::vector<ShortString> lines = {"", bannerLine()};
    // A last line with nothing after it is not printed.
    for (ShortString line = reader.readLine(); !(line.size() > 0 && line[0] == '#') && !reader.atEnd();
         line = reader.readLine())
        lines.push_back(line);
    out.writeVisibleLines(lines);
    file->close();
}
