#pragma once
#include "prepare/extraction_engine.h"

struct Runtime;

// The one end path of QVCARVE: closes the buffered files and the batch log
// and ends the program with exit code 0 (the exit hooks restore the screen).
[[noreturn]] void endPreparation(Runtime& rt);

// The program QVCARVE; returns the exit code.
int runQvcarve(Runtime& rt);
