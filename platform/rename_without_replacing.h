#pragma once
#include <string>

// Gives the host file `from` the host name `to` in one step, and only when
// no entry of that name exists at that moment: a name another process takes
// at the same time is never replaced.
bool renameWithoutReplacing(const std::string& from, const std::string& to);
