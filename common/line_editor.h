/*
 * Declares the editor of a one-line text field in two forms, ended by sets of terminating keys or
 * by indexes into a table of editing keys; both hand the edited text back through the caller's
 * string.
 */
#pragma once
#include <bitset>

#include "common/screen.h"
#include "common/text_utils.h"
#include "platform/keys.h"

struct Runtime;

// Indexes 0..23 of the editing-key table (23 = a key outside it).
using IndexSet = std::bitset<24>;
IndexSet indexSetOf(std::initializer_list<int> indexes);

KeyCode editField(Runtime& rt, int col, int row, const CharSet& allowedChars, int width, int maxLength,
                  const CharSet& terminatorChars, const CharSet& terminatorScanCodes, ShortString& text,
                  Palette editColour, Palette finalColour, Origin origin);
int editFieldByIndex(Runtime& rt, int col, int row, const CharSet& allowedChars, int width, int maxLength,
                     const IndexSet& acceptIndexes, const IndexSet& cancelIndexes, ShortString& text,
                     Palette editColour, Palette finalColour, Origin origin);
// A code below zero is looked up in scanSet by its scan code.
bool keyInSets(KeyCode k, const CharSet& charSet, const CharSet& scanSet);
