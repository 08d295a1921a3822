#pragma once
#include <string>
#include <vector>

// A DOS path taken apart: "C:\DATA\..\REPORT.TXT", "..\X", "C:FILE", "/tmp/a".
struct DosPath {
    char drive = 0;                  // upper-case letter, 0 when none was given
    bool absolute = false;           // starts at the root of the drive
    std::vector<std::string> parts;  // the names between separators, empty ones left out
};

DosPath parseDosPath(const std::string& path);

// Applies "." and ".." of relative to base (both lists of names); ".." at
// the root stays there.
std::vector<std::string> resolveDosParts(std::vector<std::string> base, const std::vector<std::string>& relative);

// "C:\A\B" from a drive and names ("C:\" for none).
std::string joinDosPath(char drive, const std::vector<std::string>& parts);
