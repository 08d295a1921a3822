#pragma once
#include <cstdint>
#include <string_view>

#include "common/report_values.h"
#include "prepare/number_recognizer.h"

struct DescriptionRecord;

// What a field's values turned out to be over all records.
struct FieldForm {
    enum Kind : char { plain = 0, number = 'N', date = 'D', text = 'C' };
    Kind kind = plain;  // plain: as the number recognizer alone decides
    NumberConvention convention;
    DateForm dateForm = isoDate;
    unsigned dateOrders = 3;  // both bits: the values cannot tell the order
    bool code = false;        // numbers with leading zeros: kept as text
    int integerWidth = 0;
    int decimals = 0;
};

// Finds, value by value, the one way of writing numbers or dates that
// reads every non-blank value of a field, once the plain number
// recognizer has turned a value down (or the user set the type). Keeps
// the conventions still possible as bits, so a text field costs one look.
class FieldFormFinder {
public:
    // For a field whose type the user may have set; thisYear places
    // two-digit years.
    void start(const DescriptionRecord& field, int thisYear);
    // Whether the plain recognizer reads the values (as long as it accepts).
    bool plainReads() const { return plainReads_; }
    // A value the plain recognizer accepted; false when it makes the
    // field text (a code with leading zeros).
    bool plainAccepted(const NumberRecognizer& r);
    // The plain recognizer turned this value down: the other forms take over.
    void plainRejected();
    // A value of the field once the other forms read them; false when no
    // form reads all values so far.
    bool see(std::string_view text);
    bool alive() const { return numbers_ != 0 || dateOrders_ != 0; }
    // After the last value; plainDecimals and plainWidth as found by the
    // plain recognizer.
    FieldForm result(int plainWidth, int plainDecimals) const;

private:
    bool seeAnyForm(std::string_view text);

    bool plainReads_ = true;
    bool numberSet_ = false;       // the user set number: codes stay numbers
    std::uint8_t numbers_ = 0;     // bit i: numberConventions[i] still reads every value
    std::uint8_t dateOrders_ = 0;  // bit 0 day first, bit 1 month first
    std::uint8_t dateForm_ = 0;    // the form of the dates so far
    bool sawValue_ = false;        // a value not blank
    bool code_ = false;
    // Plain values seen: a point, more than one comma in one, a comma.
    bool plainPoint_ = false, plainCommas_ = false, plainComma_ = false;
    int thisYear_ = 2000;
    int widths_[numberConventionCount] = {};
    int decimals_[numberConventionCount] = {};
};

// What a form reads, as the information file and the end screen show it
// ("number 1 234,5", "date DD/MM/YYYY"); empty for plain.
ShortString formDescription(const FieldForm& form);

// Called for every value, so inline. Once only dates are left, a date says
// at once that the value is no blank.
inline bool FieldFormFinder::see(std::string_view text) {
    if (numbers_ == 0 && dateOrders_ != 0) {
        DateForm form = isoDate;
        const unsigned orders = dateOrdersOf(text, thisYear_, form, dateOrders_);
        if (orders != 0 && (dateForm_ == 0 || dateForm_ == form)) {
            sawValue_ = true;
            dateForm_ = form;
            dateOrders_ &= orders;
            return true;
        }
    }
    return seeAnyForm(text);
}

// Called for every plain value, so inline.
inline bool FieldFormFinder::plainAccepted(const NumberRecognizer& r) {
    if (!r.sawDigit()) return true;
    sawValue_ = true;
    // Without branches: this runs for every value of every plain field.
    plainPoint_ |= r.sawPoint();
    plainComma_ |= r.commas() > 0;
    plainCommas_ |= r.commas() > 1;
    if (r.zeroLed() && !numberSet_) code_ = true;
    return !code_;
}
