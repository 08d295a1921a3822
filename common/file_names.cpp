/*
 * Takes file names apart and puts them together as text, and checks a name against the file system
 * for the way it is to be used. The extension routines build on extensionDotPos, so they agree on
 * what counts as an extension, and the directory and base-name routines share afterLastSeparator.
 * normaliseMask turns loose input into a full path or pattern for a listing, and checkFileForMode
 * decides whether a name may be used, asking the user or showing a message where needed.
 */
#include "common/file_names.h"

#include <cctype>

#include "common/file_replacement.h"
#include "common/prompts.h"
#include "common/runtime.h"

namespace {

// The platform takes a forward slash as a directory separator too, so the
// name routines do the same.
bool isSeparator(char c) { return c == '\\' || c == '/'; }

// Gives the index where the last part begins, 0 without a separator: 5 for "DATA\X.TXT".
std::size_t afterLastSeparator(const ShortString& path) {
    std::size_t p = path.find_last_of("\\/");
    return p == ShortString::npos ? 0 : p + 1;
}

bool isDrive(const ShortString& path) {
    // The cast matters because isalpha is undefined for negative values, which a plain char above
    // 127 can have.
    return path.size() == 2 && path[1] == ':' && std::isalpha(static_cast<unsigned char>(path[0]));
}

bool hasWildcard(const ShortString& path) { return path.find_first_of("?*") != ShortString::npos; }

// The largest number that fits the six digits of a temporary name.
constexpr int highestTemporaryNumber = 999999;

constexpr std::size_t messageNameLength = 40;

bool isLower(char c) { return c >= 'a' && c <= 'z'; }
bool isUpper(char c) { return c >= 'A' && c <= 'Z'; }

ShortString upperCased(ShortString s) {
    upperCase(s);
    return s;
}

}  // namespace

bool fileNameTooLong(const ShortString& name) { return name.size() > fileNameMaxLength; }

ShortString shortenedPath(const ShortString& path, std::size_t width) {
    // The middle cut needs room for three dots. Width 5 gives 2 + 3 + 0, but width 4 would give 4
    // - 2 - 3, which wraps round in an unsigned type.
    if (path.size() <= width || width < 5) return cutTo(path, width);
    const std::size_t head = width / 2;
    return path.substr(0, head) + "..." + path.substr(path.size() - (width - head - 3));
}

ShortString fileNameTooLongMessage(const ShortString& name) {
    return "File name too long: " + shortenedPath(name, messageNameLength);
}

// One capital in the last part of the path makes the extension upper case. Lower case needs at
// least one small letter and no capital, so a name without letters, such as "2024" or "*", gets
// upper case.
ShortString extensionInCaseOf(const ShortString& name, const ShortString& extension) {
    bool lower = false;
    for (std::size_t i = afterLastSeparator(name); i < name.size(); ++i) {
        if (isUpper(name[i])) return upperCased(extension);
        lower = lower || isLower(name[i]);
    }
    if (!lower) return upperCased(extension);
    ShortString s = extension;
    for (char& c : s)
        if (isUpper(c)) c = static_cast<char>(c + ('a' - 'A'));
    return s;
}

ShortString withDefaultExtension(const ShortString& name, const ShortString& extension) {
    if (extensionDotPos(name) != 0) return name;
    return name + "." + extensionInCaseOf(name, extension);
}

ShortString replaceExtension(const ShortString& name, const ShortString& extension) {
    // The old extension still counts when the case is chosen: "sales.csv" becomes "sales.qvr", but
    // "sales.CSV" becomes "sales.QVR".
    return withoutExtension(name) + "." + extensionInCaseOf(name, extension);
}

void setProgramDirectory(Runtime& rt) { rt.programDirectory = directoryOf(rt.platform.files.programPath()); }

// The closing separator or drive colon stays on, so callers can append a name directly. "C:X.TXT"
// gives "C:", and a name without a folder gives an empty text.
ShortString directoryOf(const ShortString& path) {
    std::size_t start = afterLastSeparator(path);
    if (start > 0) return path.substr(0, start);
    if (path.size() >= 3 && path[1] == ':') return path.substr(0, 2);
    return "";
}

ShortString fileBaseName(const ShortString& path) {
    ShortString name = path.substr(afterLastSeparator(path));
    if (name.size() >= 2 && name[1] == ':') name.erase(0, 2);
    return name;
}

// The position counts from 1 so that 0 can mean no extension: "A.TXT" gives 2. As a 0-based index
// the same number points just behind the dot, which extensionOf relies on.
int extensionDotPos(const ShortString& path) {
    std::size_t p = path.rfind('.');
    if (p == ShortString::npos) return 0;
    if (p > 0) {
        char before = path[p - 1];
        // The last dot of "..", "C:." or "DATA\." belongs to a directory reference and starts no
        // extension.
        if (before == '.' || before == ':' || isSeparator(before)) return 0;
    }
    // A dot in a directory name is no extension.
    if (path.find_first_of("\\/", p + 1) != ShortString::npos) return 0;
    return static_cast<int>(p) + 1;
}

ShortString withoutExtension(const ShortString& path) {
    int dot = extensionDotPos(path);
    return dot == 0 ? path : path.substr(0, dot - 1);
}

ShortString extensionOf(const ShortString& path) {
    int dot = extensionDotPos(path);
    // At most three characters come back, so "page.html" gives "htm".
    return dot == 0 ? ShortString() : path.substr(dot, 3);
}

char driveLetterOf(Runtime& rt, const ShortString& path) {
    if (path.size() >= 2 && path[1] == ':') return static_cast<char>(std::toupper(static_cast<unsigned char>(path[0])));
    return static_cast<char>(std::toupper(static_cast<unsigned char>(rt.platform.files.currentDrive())));
}

bool fileExists(Runtime& rt, const ShortString& name) {
    // A pattern is no file, even when files match it.
    if (name.empty() || hasWildcard(name)) return false;
    return rt.platform.files.isFile(name);
}

bool isPattern(const ShortString& path) {
    return hasWildcard(path) || (!path.empty() && isSeparator(path.back())) || isDrive(path);
}

void normaliseMask(Runtime& rt, ShortString& path, const ShortString& defaultExt) {
    // The added ".\" stands for the current directory, of the given drive if there is one, and its
    // separator makes the path count as a folder below.
    if (path.empty() || isDrive(path)) path += ".\\";
    // Names keep their case: the host's names are shown as they are.
    path = rt.platform.files.fullPath(path);

    bool isDirectory = false;
    // A folder may be named without a closing separator, and then only a lookup can tell it from a
    // file. Patterns skip this, as a wildcard could match some unrelated directory.
    if (!isPattern(path)) {
        for (const DirEntry& e : rt.platform.files.search(path, Attr::Directory))
            if (e.attributes & Attr::Directory) isDirectory = true;
    }
    if (isDirectory) {
        path += "\\*." + defaultExt;
        return;
    }
    // "DATA\" becomes "DATA\*" here, and the next step completes it to "DATA\*.QVR" for the
    // default extension QVR.
    if (!path.empty() && isSeparator(path.back())) path += "*";
    path = withDefaultExtension(path, defaultExt);
}

bool createFile(Runtime& rt, const ShortString& name) {
    if (canCreate(rt, name)) return true;
    pressAnyKey(rt, "Cannot create file " + fileBaseName(name), ",");
    return false;
}

// Returns whether the name may be used. The name itself is changed in the Temporary case alone.
bool checkFileForMode(Runtime& rt, ShortString& name, FileMode mode) {
    const LookupsTogether together(rt.platform.files);
    switch (mode) {
    case FileMode::Create: return createFile(rt, name);
    case FileMode::Overwrite:
    case FileMode::OverwriteCreate:
        if (!confirmOverwrite(rt, name, "Overwrite existing file " + fileBaseName(name) + " ")) return false;
        // For Overwrite the confirmation is enough. OverwriteCreate must also pass createFile,
        // which comes second so that a refusal ends the matter first.
        return mode == FileMode::Overwrite || createFile(rt, name);
    case FileMode::Read:
        if (fileExists(rt, name)) return true;
        pressAnyKey(rt, "File " + fileBaseName(name) + " not found", ",");
        return false;
    case FileMode::Temporary: {
        // Just the folder of the given name is used. The first free name from QV000000.TMP upwards
        // replaces it, and no file is created here, so the name is not reserved.
        ShortString directory = directoryOf(name);
        for (int n = 0; n <= highestTemporaryNumber; ++n) {
            ShortString candidate = directory + "QV" + intTextPadded(n, 6, '0') + ".TMP";
            if (!fileExists(rt, candidate)) {
                name = candidate;
                return true;
            }
        }
        return false;
    }
    case FileMode::NoCheck: return true;
    }
    return true;
}
