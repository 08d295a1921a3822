/*
 * Turns the C parameters of a command into conditions and tests records against them.
 * parseCondition finds the operator, resolves the fields and fetches the text of a referenced
 * cell, so an operand that is not a field is fixed for the whole execution. recordMeetsConditions
 * then reads the field texts of the current record, aligns them with the operands and compares
 * them, by value when both are plain numbers and by character codes otherwise. Parsing must come
 * before the first record is tested, and the two share the list and the flags in CommandState.
 */
#include "transfer/conditions.h"

#include <algorithm>
#include <string_view>

#include "common/prompts.h"
#include "common/runtime.h"
#include "transfer/command.h"
#include "transfer/label_bytes.h"
#include "transfer/sources.h"
#include "transfer/worksheet.h"

namespace {

bool isOperatorChar(char c) { return c == '<' || c == '=' || c == '>'; }

// Pairs such as "=>", "=<" and "==" are picked up by parseCondition but fail here, which makes the
// condition an error.
bool operatorOf(std::string_view text, Comparison& op) {
    if (text == ">")
        op = Comparison::greater;
    else if (text == ">=")
        op = Comparison::greaterOrEqual;
    else if (text == "<")
        op = Comparison::less;
    else if (text == "<=")
        op = Comparison::lessOrEqual;
    else if (text == "=")
        op = Comparison::equal;
    else if (text == "<>" || text == "><")
        op = Comparison::notEqual;
    else
        return false;
    return true;
}

bool startsWithF(const ShortString& s) { return !s.empty() && (s[0] == 'F' || s[0] == 'f'); }

// Cell addresses beyond this are no cells: the count stops growing there,
// so that a long reference cannot wrap round to a real cell.
constexpr long largestAddress = 0x10000;

// "B5", "$B$5": the 0-based column and row; false for any character other
// than letters, digits and "$".
bool readCellReference(const ShortString& text, long& column, long& row, bool& absolute) {
    column = 0;
    row = 0;
    // One "$" anywhere fixes the column and the row together, so "$B5" does not move with the
    // repetitions.
    absolute = false;
    for (char c : text) {
        if (c >= 'A' && c <= 'Z')
            column = std::min(column * 26 + (c - 'A' + 1), largestAddress);
        else if (c >= 'a' && c <= 'z')
            column = std::min(column * 26 + (c - 'a' + 1), largestAddress);
        else if (c >= '0' && c <= '9')
            row = std::min(row * 10 + (c - '0'), largestAddress);
        else if (c == '$')
            absolute = true;
        else
            return false;
    }
    // From counting by 1 to counting by 0: "AB12" is read as 1 * 26 + 2 = 28 and 12, and becomes
    // 27 and 11.
    if (column > 0) --column;
    if (row > 0) --row;
    return true;
}

// The text of the cell, or false when there is none. An address outside
// every worksheet finds nothing, but still counts as a cell looked up.
bool cellText(Transfer& t, long column, long row, ShortString& text) {
    if (column < 0 || row < 0 || column >= largestAddress || row >= largestAddress) {
        t.counters.cellReferenceUsed = true;
        return false;
    }
    return lookupCellText(t, static_cast<int>(column), static_cast<int>(row), text);
}

// A number split for comparing by value: sign, integer digits without
// leading zeros, decimals without trailing zeros; zero has no sign.
struct Decimal {
    bool negative = false;
    // Views into the text given to decimalOf, which must outlive them.
    std::string_view integer;
    std::string_view fraction;
};

// "-007.50" gives a minus, "7" and "5"; "-0.0" gives two empty parts and no sign, so it equals
// "0".
Decimal decimalOf(std::string_view s) {
    Decimal d;
    if (!s.empty() && (s[0] == '-' || s[0] == '+')) {
        d.negative = s[0] == '-';
        s.remove_prefix(1);
    }
    const std::size_t point = s.find('.');
    d.integer = s.substr(0, point);
    d.fraction = point == std::string_view::npos ? std::string_view{} : s.substr(point + 1);
    while (!d.integer.empty() && d.integer.front() == '0') d.integer.remove_prefix(1);
    while (!d.fraction.empty() && d.fraction.back() == '0') d.fraction.remove_suffix(1);
    if (d.integer.empty() && d.fraction.empty()) d.negative = false;
    return d;
}

// -1, 0 or 1 as a is below, equal to or above b.
int compareNumbers(std::string_view a, std::string_view b) {
    // Both texts must be plain numbers. Working on the digits instead of a double keeps long
    // numbers exact and free of overflow.
    const Decimal x = decimalOf(a);
    const Decimal y = decimalOf(b);
    if (x.negative != y.negative) return x.negative ? -1 : 1;
    int magnitude = 0;
    // Without leading zeros the longer integer is the larger one, so 12 is above 7. Fractions line
    // up at the point, where text order is right: "5" is above "25", as .5 is above .25.
    if (x.integer.size() != y.integer.size())
        magnitude = x.integer.size() < y.integer.size() ? -1 : 1;
    else if (int c = x.integer.compare(y.integer); c != 0)
        magnitude = c < 0 ? -1 : 1;
    else if (int f = x.fraction.compare(y.fraction); f != 0)
        magnitude = f < 0 ? -1 : 1;
    // Below zero the order turns round: 12 is above 7, so -12 is below -7.
    return x.negative ? -magnitude : magnitude;
}

bool holds(Comparison op, int order) {
    switch (op) {
    case Comparison::greater: return order > 0;
    case Comparison::greaterOrEqual: return order >= 0;
    case Comparison::less: return order < 0;
    case Comparison::lessOrEqual: return order <= 0;
    case Comparison::equal: return order == 0;
    case Comparison::notEqual: return order != 0;
    }
    return false;
}

// Puts zeros in front of a number's digits, behind its sign.
void padWithZeros(ShortString& number, std::size_t length) {
    // "-5" padded to length 4 becomes "-005".
    const std::size_t at = !number.empty() && (number[0] == '-' || number[0] == '+') ? 1 : 0;
    if (number.size() < length) number.insert(at, length - number.size(), '0');
}

std::size_t decimalsOf(const ShortString& number) {
    const std::size_t point = number.find('.');
    return point == ShortString::npos ? 0 : number.size() - point - 1;
}

bool failCondition(Transfer& t, CommandState& state) {
    state.ok = false;
    if (t.counters.repetition == 0) pressAnyKey(t.rt, "Error in condition", ",");
    return false;
}

// Positions count from 1; 0 or a position past the list makes at() throw.
const FieldDescriptor& fieldAt(Transfer& t, int position) {
    return currentTable(t.sources).fields.at(static_cast<std::size_t>(position - 1));
}

// A field's text in the current record. UTF-8 texts are compared in the
// bytes the worksheet's labels hold, where constants and cells come from.
ShortString comparedText(Transfer& t, int position) {
    const ShortString text = readSourceField(t.sources, fieldAt(t, position), true);
    return currentTable(t.sources).text == SourceText::utf8 ? labelBytesFromUtf8(text) : text;
}

}  // namespace

// ".5" and "5." pass, while "-" and "." fail for want of a digit.
bool isPlainNumber(const ShortString& text) {
    std::string_view s = text;
    if (!s.empty() && (s[0] == '-' || s[0] == '+')) s.remove_prefix(1);
    bool digit = false;
    bool point = false;
    for (char c : s) {
        if (c >= '0' && c <= '9')
            digit = true;
        else if (c == '.' && !point)
            point = true;
        else
            return false;
    }
    return digit;
}

void alignForComparison(ShortString& value, ShortString& operand) {
    trim(value);
    trim(operand);
    if (isPlainNumber(value) && isPlainNumber(operand)) {
        const bool valuePoint = value.find('.') != ShortString::npos;
        const bool operandPoint = operand.find('.') != ShortString::npos;
        if (valuePoint || operandPoint) {
            if (!valuePoint) value += '.';
            if (!operandPoint) operand += '.';
            // Both have a point by now, so zeros at the end leave the values alone: 7 and 12.25
            // become "7.00" and "12.25", and the padding below makes the first "07.00".
            const std::size_t decimals = std::max(decimalsOf(value), decimalsOf(operand));
            value.append(decimals - decimalsOf(value), '0');
            operand.append(decimals - decimalsOf(operand), '0');
        }
        const std::size_t length = std::max(value.size(), operand.size());
        padWithZeros(value, length);
        padWithZeros(operand, length);
        return;
    }
    const std::size_t length = std::max(value.size(), operand.size());
    value.resize(length, ' ');
    operand.resize(length, ' ');
}

bool compareTexts(const ShortString& value, Comparison op, const ShortString& operand, bool upperCaseFirst) {
    // Compared as text, 7 would come after 12.
    if (isPlainNumber(value) && isPlainNumber(operand)) return holds(op, compareNumbers(value, operand));
    ShortString a = value;
    ShortString b = operand;
    if (upperCaseFirst) {
        upperCase(a);
        upperCase(b);
    }
    const int c = a.compare(b);  // as unsigned codes, a beginning being the smaller
    return holds(op, c < 0 ? -1 : (c > 0 ? 1 : 0));
}

bool parseCondition(Transfer& t, CommandState& state, const ShortString& text) {
    const std::size_t at = text.find_first_of("<=>");
    if (at == ShortString::npos) return failCondition(t, state);
    std::size_t after = at + 1;
    if (after < text.size() && isOperatorChar(text[after])) ++after;
    Condition c;
    if (!operatorOf(std::string_view(text).substr(at, after - at), c.op)) return failCondition(t, state);

    ShortString left = text.substr(0, at);
    ShortString right = text.substr(after);
    trim(left);
    trim(right);
    const ShortString rawOperand = right;
    // An operand that starts with F is taken as a field, so a constant such as "FIG" needs its
    // quote in front to be told apart.
    c.fieldToField = startsWithF(rawOperand);
    // parseSpan skips the first letter and reads two bounds, so "F2" and "F3" are joined to
    // "F2:3". For a constant the left side fills both places, and the second bound is not used.
    const Span span = parseSpan(c.fieldToField ? left + ":" + right.substr(1) : left + ":" + left);

    std::int16_t number = span.from;
    if (!findField(t.sources, span.fromIsName, span.fromName, number)) return failCondition(t, state);
    c.leftField = number;

    if (c.fieldToField) {
        number = span.to;
        if (!findField(t.sources, span.toIsName, span.toName, number)) return failCondition(t, state);
        c.rightField = number;
    } else {
        ShortString operand = rawOperand;
        // The quotes go before the bracket is looked for, so "[A1]" inside quotes is a cell
        // reference too. Either quote may be absent.
        if (!operand.empty() && operand.front() == '"') operand.erase(0, 1);
        if (!operand.empty() && operand.back() == '"') operand.pop_back();
        if (!operand.empty() && operand.front() == '[') {
            operand.erase(0, 1);
            if (!operand.empty() && operand.back() == ']') operand.pop_back();
            long column = 0;
            long row = 0;
            bool absolute = false;
            if (!readCellReference(operand, column, row, absolute)) return failCondition(t, state);
            if (!absolute) {
                // With step 1 the second execution, at repetition 1, turns [A1] into [B1], or into
                // [A2] in direction 'H'. The product can reach 32767 * 32767, far beyond 16 bits.
                const long shift = long{t.counters.step} * t.counters.repetition;
                if (t.sheet.direction == 'H')
                    row += shift;
                else
                    column += shift;
            }
            operand.clear();
            if (!cellText(t, column, row, operand)) {
                if (!state.repeatMode) return failCondition(t, state);
                // The execution fails through stopRepeating and never
                // compares with this condition; one missing cell is enough.
                state.stopRepeating = true;
            }
        }
        c.operand = operand;
    }
    state.conditions.push_back(std::move(c));
    return true;
}

bool recordMeetsConditions(Transfer& t, CommandState& state) {
    if (!state.newRecord) return true;
    // Cleared before the test, so a second call for a record that failed would return true. After
    // a false the caller has to go on to another record and set newRecord again.
    state.newRecord = false;
    for (const Condition& c : state.conditions) {
        ShortString value = comparedText(t, c.leftField);
        // Aligned as a copy: what one record compares with never depends
        // on the records before it.
        ShortString operand = c.fieldToField ? comparedText(t, c.rightField) : c.operand;
        // A field text "0030" against 10 gives "0030" and "0010", and "FIG   " against "FIG" gives
        // two equal texts, so the blanks that fill up a field do not count.
        alignForComparison(value, operand);
        // The first condition that fails settles it; with no conditions the record is accepted.
        if (!compareTexts(value, c.op, operand, t.counters.upperCaseCompare)) return false;
    }
    return true;
}
