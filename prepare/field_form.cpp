/*
 * Works out which one way of writing numbers or dates reads all values of a field. The number
 * conventions and date orders still possible are bits that the values can only clear, and a field
 * with none left is text. After start, plain values are merely noted until one is turned down;
 * plainRejected then drops the conventions those values rule out, and result turns what is left
 * into a form.
 */
#include "prepare/field_form.h"

#include <algorithm>

#include "prepare/description_file.h"
#include "prepare/number_recognizer.h"

namespace {
constexpr std::uint8_t allNumbers = (1u << numberConventionCount) - 1;
// Bits 0 to 2 are the conventions with a decimal point, bits 3 to 5 those with a decimal comma;
// numberConventions has to keep this order.
constexpr std::uint8_t pointDecimals = 0b000111;
constexpr std::uint8_t commaDecimals = 0b111000;
}  // namespace

void FieldFormFinder::start(const DescriptionRecord& field, int thisYear) {
    *this = FieldFormFinder{};
    thisYear_ = thisYear;
    numbers_ = allNumbers;
    dateOrders_ = 3;
    switch (field.setType) {
    case 'C':
        plainReads_ = false;
        numbers_ = dateOrders_ = 0;
        break;
    case 'N':
        numberSet_ = true;
        dateOrders_ = 0;
        numbers_ = field.setDetail == ',' ? commaDecimals : pointDecimals;
        // With a point set, the plain recognizer still goes first; with a comma set it would take
        // 1,500 for a whole number, so it is left out.
        plainReads_ = field.setDetail != ',';
        break;
    case 'D':
        plainReads_ = false;
        numbers_ = 0;
        dateOrders_ = field.setDetail == 'M' ? 2 : 1;
        break;
    default: break;
    }
}


// The values read so far were plain: which other conventions read them
// too, and with how many decimals.
void FieldFormFinder::plainRejected() {
    plainReads_ = false;
    if (plainComma_) numbers_ &= ~0b000110;  // a comma is no blank or apostrophe group
    // A point as in 12.5 or several commas as in 1,234,567 cannot go with decimal commas; a single
    // comma can, so 12,500 may still have three decimals.
    if (plainPoint_ || plainCommas_) numbers_ &= ~commaDecimals;
    // A single comma among plain values stands before three digits.
    for (int i = 3; i < numberConventionCount; ++i) decimals_[i] = plainComma_ ? 3 : 0;
    if (sawValue_) dateOrders_ = 0;
}

bool FieldFormFinder::seeAnyForm(std::string_view text) {
    if (isBlankValue(text)) return alive();
    sawValue_ = true;
    for (int i = 0; numbers_ != 0 && i < numberConventionCount; ++i) {
        if ((numbers_ & (1u << i)) == 0) continue;
        PlainNumber n;
        if (!readReportNumber(text, numberConventions[i], n)) {
            numbers_ &= ~(1u << i);
            continue;
        }
        code_ = code_ || (n.leadingZero && !numberSet_);
        widths_[i] = std::max(widths_[i], n.integerDigits);
        decimals_[i] = std::max(decimals_[i], n.decimals);
    }
    if (code_) numbers_ = 0;
    if (dateOrders_ != 0) {
        DateForm form = isoDate;
        const unsigned orders = dateOrdersOf(text, thisYear_, form, dateOrders_);
        // A second form of date ends the dates, and so does an order already ruled out: 05/06/2026
        // keeps both bits (3), 22/12/2026 cuts them to 1, and 12/22/2026 after that fits none.
        if (orders == 0 || (dateForm_ != 0 && dateForm_ != form)) {
            dateOrders_ = 0;
        } else {
            dateForm_ = form;
            dateOrders_ &= orders;
        }
    }
    return alive();
}

FieldForm FieldFormFinder::result(int plainWidth, int plainDecimals) const {
    FieldForm f;
    f.code = code_;
    if (code_) {
        f.kind = FieldForm::text;
        return f;
    }
    if (plainReads_) return f;
    // The lowest bit left wins when several conventions fit, so decimal points come before decimal
    // commas.
    for (int i = 0; i < numberConventionCount; ++i) {
        if ((numbers_ & (1u << i)) == 0) continue;
        f.kind = FieldForm::number;
        f.convention = numberConventions[i];
        f.integerWidth = std::max(widths_[i], plainWidth);
        f.decimals = std::max(decimals_[i], i < 3 ? plainDecimals : 0);
        return f;
    }
    if (dateOrders_ != 0 && dateForm_ != 0) {
        f.kind = FieldForm::date;
        f.dateForm = static_cast<DateForm>(dateForm_);
        f.dateOrders = dateOrders_;
        return f;
    }
    f.kind = FieldForm::text;
    return f;
}

ShortString formDescription(const FieldForm& form) {
    switch (form.kind) {
    case FieldForm::plain: return "";
    case FieldForm::text: return form.code ? "text: codes with leading zeros" : "text as set";
    case FieldForm::number:
        return ShortString("number 1") + form.convention.group + "234" + form.convention.decimal + "5";
    case FieldForm::date:
        switch (form.dateForm) {
        case isoDate: return "date YYYY-MM-DD";
        case dottedDate: return "date DD.MM.YYYY";
        // With both bits still set, day first is shown.
        case slashedDate: return (form.dateOrders & 1) != 0 ? "date DD/MM/YYYY" : "date MM/DD/YYYY";
        case namedDate: return "date with month names";
        }
    }
    return "";
}
