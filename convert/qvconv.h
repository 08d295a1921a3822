#pragma once
#include <string>
#include <vector>

#include "common/text_utils.h"
#include "convert/conversion.h"

struct Runtime;

// Items of the format menu; 0 leaves the program.
constexpr int formatMenuMainMenu = 0;

// The format menu item (1-10) a batch keyword names, 0 when it names none.
// DIF, DIF1 and DIF2 also decide whether DIF carries the field names.
int formatItemOfKeyword(ShortString keyword, bool& difFieldNames);
OutputFormat formatOfMenuItem(int item);  // item 1-10
// The format's name as the file-name screen shows it.
const char* formatTitle(OutputFormat f);

// Whether a batch run's command line names standard output ("-" as its
// third parameter) as where the conversion goes.
bool writesStandardOutput(const std::vector<std::string>& args);

// What the command line of a batch run asks for: the format menu item (0
// when no keyword was found) and, through settings, the input file, the
// blank handling, the delimiter, the DIF field names and whether the output
// goes to standard output (the options then follow the "-").
int readBatchParameters(const std::vector<std::string>& args, ConversionSettings& settings);
// The first option of a batch command line that nothing takes (as given),
// empty when every option is taken.
ShortString batchWordNotTaken(const std::vector<std::string>& args);

// The whole program; returns the exit code.
int runQvconv(Runtime& rt);
