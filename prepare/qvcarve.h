#pragma once
#include <functional>
#include <string>
#include <vector>

struct Runtime;

// The one end path of QVCARVE: closes the buffered files and the batch log
// and ends the program with exit code 0 (the exit hooks restore the screen).
[[noreturn]] void endPreparation(Runtime& rt);

// The way out of the window, the selection and the extraction: when set it
// is called first (a test may throw from it), then endPreparation(rt).
using EndPreparation = std::function<void()>;
[[noreturn]] void endPreparation(Runtime& rt, const EndPreparation& first);

// Whether a batch run's command line names standard input ("-" as its
// first parameter) as the report.
bool readsStandardInput(const std::vector<std::string>& args);

// The program QVCARVE; returns the exit code.
int runQvcarve(Runtime& rt);
