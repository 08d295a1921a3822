#include "platform/dos_path.h"

DosPath parseDosPath(const std::string& path) {
    DosPath p;
    std::size_t i = 0;
    if (path.size() >= 2 && path[1] == ':' &&
        ((path[0] >= 'A' && path[0] <= 'Z') || (path[0] >= 'a' && path[0] <= 'z'))) {
        p.drive = static_cast<char>(path[0] & ~0x20);
        i = 2;
    }
    if (i < path.size() && (path[i] == '\\' || path[i] == '/')) p.absolute = true;
    std::string name;
    for (; i <= path.size(); ++i) {
        if (i == path.size() || path[i] == '\\' || path[i] == '/') {
            if (!name.empty()) p.parts.push_back(name);
            name.clear();
        } else {
            name += path[i];
        }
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
    std::string s(1, drive);
    s += ':';
    if (parts.empty()) return s + '\\';
    for (const std::string& name : parts) s += '\\' + name;
    return s;
}
