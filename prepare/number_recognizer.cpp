/*
 * Reads a field's text through a state machine in which feed makes the one transition a character
 * allows. On the way it counts digits and the positions on each side of the decimal point; the
 * point itself counts on neither side. The rejected state is left only by reset. feedRun and
 * feedBlanks give the same result as repeated feed calls, and accepts judges the state reached at
 * the end.
 */
#include "prepare/number_recognizer.h"

namespace {
bool isDigit(std::uint8_t c) { return c >= '0' && c <= '9'; }
}  // namespace

void NumberRecognizer::feed(std::uint8_t c) {
    const bool blank = c == ' ';
    const bool digit = isDigit(c);
    // After a comma: a group so far is acceptable where a number may end.
    auto groupOk = [this] { return (digits_ <= 3 && groupDigits_ > 0) || groupDigits_ == 3; };
    switch (state_) {
    case rejected: return;
    case leadingBlanks:
        if (blank) {
            ++intWidth_;
        } else if (c == '+' || c == '-') {
            ++intWidth_;
            state_ = afterSign;
        } else if (digit) {
            ++intWidth_;
            digits_ = 1;
            groupDigits_ = 1;
            state_ = c == '0' ? leadingZero : integerDigits;
        } else if (c == '.') {
            point_ = true;
            state_ = afterPoint;
        } else {
            state_ = rejected;
        }
        return;
    case afterSign:
        if (blank) {
            ++intWidth_;
        } else if (digit) {
            ++intWidth_;
            digits_ = 1;
            groupDigits_ = 1;
            state_ = c == '0' ? leadingZero : integerDigits;
        } else if (c == '.') {
            point_ = true;
            state_ = afterPoint;
        } else {
            state_ = rejected;
        }
        return;
    case leadingZero:
        // Only the character right after the first 0 is tested: 007 sets the flag, 0.5 does not.
        // The same character is then handled as in integerDigits.
        zeroLed_ = digit;
        state_ = integerDigits;
        [[fallthrough]];
    case integerDigits:
        if (digit) {
            ++intWidth_;
            ++digits_;
            ++groupDigits_;
        } else if (c == '.') {
            point_ = true;
            state_ = afterPoint;
        } else if (c == ',') {
            ++commas_;
            ++intWidth_;
            // digits_ holds the digits before this first comma, so "1234," is rejected and "123,"
            // goes on.
            if (digits_ > 3) {
                state_ = rejected;
            } else {
                groupDigits_ = 0;
                state_ = afterComma;
            }
        } else if (blank) {
            ++intWidth_;
            state_ = trailingBlanks;
        } else {
            state_ = rejected;
        }
        return;
    case afterPoint:
        if (digit) {
            ++decimals_;
            ++digits_;
        } else if (blank) {
            // In "12. " the blank makes decimals_ 1 and the state stays, so a digit may still
            // follow. A later blank ends the number, or rejects it when no digit was seen, as in
            // ".  ".
            ++decimals_;
            // One blank may stand for the first decimal ("12. ").
            if (decimals_ != 1) state_ = digits_ >= 1 ? trailingBlanks : rejected;
        } else {
            state_ = rejected;
        }
        return;
    case trailingBlanks:
        if (blank) {
            // decimals_ is above zero here exactly when a point was passed, so blanks widen the
            // side the number ended on.
            if (decimals_ > 0)
                ++decimals_;
            else
                ++intWidth_;
        } else {
            state_ = rejected;
        }
        return;
    case afterComma:
        if (digit) {
            ++intWidth_;
            ++digits_;
            ++groupDigits_;
        } else if (c == ',') {
            ++commas_;
            ++intWidth_;
            if (groupDigits_ == 3)
                groupDigits_ = 0;
            else
                state_ = rejected;
        } else if (c == '.') {
            point_ = true;
            // With at most three digits in all a short group will do: "1,23.4" passes, while
            // "12,34.5" has four digits before the point and a group of two, and is rejected.
            state_ = groupOk() ? afterPoint : rejected;
        } else if (blank) {
            ++intWidth_;
            state_ = groupOk() ? trailingBlanks : rejected;
        } else {
            state_ = rejected;
        }
        return;
    }
}

// The state is copied into a local one for the loop so that it stays in
// registers: stores through the character pointer could otherwise reach it.
void NumberRecognizer::feedRun(const char* chars, std::int32_t n) {
    NumberRecognizer r = *this;
    for (std::int32_t i = 0; i < n && r.state_ != rejected; ++i) r.feed(static_cast<std::uint8_t>(chars[i]));
    *this = r;
}

void NumberRecognizer::feedBlanks(std::int32_t n) {
    if (n <= 0) return;
    // In these two states a blank only widens the integer part, so n blanks can be added at once.
    if (state_ == leadingBlanks || state_ == afterSign) {
        intWidth_ += n;
        return;
    }
    NumberRecognizer r = *this;
    for (std::int32_t i = 0; i < n && r.state_ != rejected; ++i) r.feed(' ');
    *this = r;
}
