/*
 * Takes DOS paths apart, resolves their dot names and joins them again. It works on the text alone
 * and never looks at the disk.
 */
#include "platform/dos_path.h"

#include <algorithm>

DosPath parseDosPath(const std::string& path) {
    DosPath p;
    std::size_t i = 0;
    if (path.size() >= 2 && path[1] == ':' &&
        ((path[0] >= 'A' && path[0] <= 'Z') || (path[0] >= 'a' && path[0] <= 'z'))) {
        // Clearing bit 0x20 makes an ASCII letter upper case: 'd' (0x64) becomes 'D' (0x44).
        p.drive = static_cast<char>(path[0] & ~0x20);
        i = 2;
    }
    if (i < path.size() && (path[i] == '\\' || path[i] == '/')) p.absolute = true;
    while (i < path.size()) {
        // After the last separator find_first_of gives npos, which min cuts to the path's length.
        const std::size_t end = std::min(path.find_first_of("\\/", i), path.size());
        // Leading and doubled separators give empty names, which are dropped: "C:\\A" has the one
        // part "A".
        if (end > i) p.parts.emplace_back(path, i, end - i);
        i = end + 1;
    }
    return p;
}

std::vector<std::string> resolveDosParts(std::vector<std::string> base, const std::vector<std::string>& relative) {
    for (const std::string& name : relative) {
        if (name == ".") continue;
        if (name == "..") {
            if (!base.empty()) base.pop_back();
            continue;
        }
        base.push_back(name);
    }
    return base;
}

std::string joinDosPath(char drive, const std::vector<std::string>& parts) {
    std::size_t length = 3;
    for (const std::string& name : parts) length += name.size() + 1;
    std::string s;
    s.reserve(length);
    s += drive;
    s += ':';
    if (parts.empty()) return s + '\\';
    for (const std::string& name : parts) {
        s += '\\';
        s += name;
    }
    return s;
}
