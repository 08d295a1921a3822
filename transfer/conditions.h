#pragma once
#include <cstdint>
#include <vector>

#include "common/text_utils.h"
#include "transfer/transfer.h"

struct CommandState;

// The record conditions of a command (its C parameters). The command's
// CommandState (transfer/command.h) holds them in `conditions`; parsing
// uses its ok, repeatMode and stopRepeating, testing its newRecord, and
// both the run's repetition, step and upperCaseCompare (TransferCounters)
// and the direction of the worksheet pass.

enum class Comparison : std::uint8_t {
    greater = 0,
    greaterOrEqual = 1,
    less = 2,
    lessOrEqual = 3,
    equal = 4,
    notEqual = 5,
};

struct Condition {
    bool fieldToField = false;
    // Positions (from 1) in the current source's field list.
    int leftField = 0;
    int rightField = 0;
    Comparison op = Comparison::equal;
    // The constant, or the text of the cell referred to, as written.
    ShortString operand;
};

// Parses "F<field> op operand" (the C parameter without its C) and appends
// the condition. On an error: state.ok false and, in the first execution,
// "Error in condition". A missing cell under D sets state.stopRepeating
// instead and counts as parsed.
bool parseCondition(Transfer& t, CommandState& state, const ShortString& text);
// Whether the current record of the current source meets every condition;
// tested once per record (while state.newRecord, which it clears), true
// for the further fields of a record already taken.
bool recordMeetsConditions(Transfer& t, CommandState& state);

// Decimal number with optional sign and point, no exponent; at least one
// digit.
bool isPlainNumber(const ShortString& text);
// Trims both; numbers get equal decimals and leading zeros, other texts
// trailing blanks, so that both have one length.
void alignForComparison(ShortString& value, ShortString& operand);
// Character codes compared one by one (upper case first when asked);
// two plain numbers compare by their values.
bool compareTexts(const ShortString& value, Comparison op, const ShortString& operand, bool upperCase = false);
