#pragma once
#include "common/text_utils.h"

struct Runtime;

// What the user chose to do with the report on the source-file menu.
enum class PreparationKind { createNew, processExisting, editExisting };

// The one end path of QVCARVE: closes the buffered files and the batch log
// and ends the program with exit code 0 (the exit hooks restore the screen).
[[noreturn]] void endPreparation(Runtime& rt);

// The program QVCARVE; returns the exit code.
int runQvcarve(Runtime& rt);
