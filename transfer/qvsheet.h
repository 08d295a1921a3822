#pragma once
#include "common/text_utils.h"
#include "transfer/transfer.h"

struct Runtime;

// Executes a command label once, or as often as its D parameter asks, and
// writes the label back when its first execution failed.
void handleCommandLabel(Transfer& t, const ShortString& command);

// The whole program; returns the exit code.
int runQvsheet(Runtime& rt);
