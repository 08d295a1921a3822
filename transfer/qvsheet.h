#pragma once
#include "common/text_utils.h"
#include "transfer/transfer.h"

struct Runtime;

// Executes a command label once, or as often as its D parameter asks, and
// writes the label back when its first execution failed.
void handleCommandLabel(Transfer& t, const ShortString& command);

// Closes everything and ends the program (exit code 0, or as the common
// library decides for a batch run whose job was not done).
[[noreturn]] void endRun(Transfer& t);

// The whole program; returns the exit code.
int runQvsheet(Runtime& rt);
