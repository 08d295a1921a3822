#pragma once
#include <string_view>

// Does a file name match a DOS wildcard pattern? Name part and extension
// (split at the last dot) are matched separately and without regard to
// case: "*" matches any run of characters, "?" one character or nothing at
// the end of the part. A pattern without a dot asks for names without an
// extension ("REPORT" is "REPORT."), so "*.*" matches every name and "*"
// only names without a dot. Names longer than 8.3 are matched whole.
bool matchesDosPattern(std::string_view pattern, std::string_view name);
