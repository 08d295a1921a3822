#pragma once
#include "common/text_utils.h"

struct Runtime;

// Asks for the name of a text file, proposing `proposed`, and shows the file
// page by page in the current window; asks again after each file until the
// user leaves the name field with Esc.
void displayConvertedFile(Runtime& rt, const ShortString& proposed);
