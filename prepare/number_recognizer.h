#pragma once
#include <cstdint>

// Decides, character by character, whether a field's text is a number as a
// report prints it ("  -1,234.50"), and measures the positions before and
// after its decimal point. A comma always separates thousands, a point
// always starts the decimals.
class NumberRecognizer {
public:
    enum State : std::uint8_t {
        rejected = 0,
        leadingBlanks = 1,
        afterSign = 2,
        integerDigits = 3,
        afterPoint = 4,
        trailingBlanks = 5,
        afterComma = 6,
        leadingZero = 7,  // a "0" as the first digit
    };

    void reset() { *this = NumberRecognizer{}; }
    void feed(std::uint8_t c);
    // feed for each of n characters, and for n blanks; both stop early
    // once the text is rejected, as it stays so.
    void feedRun(const char* chars, std::int32_t n);
    void feedBlanks(std::int32_t n);
    // After the field's last character: is the text a number?
    bool accepts() const;  // below, inline: called for every value

    State state() const { return state_; }
    // Positions before the decimal point (and trailing blanks when there is none).
    std::int32_t intWidth() const { return intWidth_; }
    // Positions after the decimal point, digits and blanks.
    std::int32_t decimals() const { return decimals_; }
    // What the other ways of writing numbers need to know of a text read
    // here: a decimal point, the commas, a digit at all, and a "0" before
    // another integer digit (a code such as 007).
    bool sawPoint() const { return point_; }
    std::int32_t commas() const { return commas_; }
    bool sawDigit() const { return digits_ > 0; }
    bool zeroLed() const { return zeroLed_; }

private:
    State state_ = leadingBlanks;
    std::int32_t intWidth_ = 0;
    std::int32_t decimals_ = 0;
    std::int32_t digits_ = 0;
    std::int32_t groupDigits_ = 0;
    std::int32_t commas_ = 0;
    bool point_ = false;
    bool zeroLed_ = false;
};

inline bool NumberRecognizer::accepts() const {
    switch (state_) {
    case leadingBlanks:
    case integerDigits:
    case leadingZero:
    case trailingBlanks: return true;
    case afterPoint: return digits_ >= 1;
    case afterComma: return groupDigits_ == 3;
    case afterSign:
    case rejected: return false;
    }
    return false;
}
