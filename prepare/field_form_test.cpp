/*
 * Runs columns of sample values through FieldFormFinder and compares the description of the form
 * found with the expected one. findForm plays the caller's part, from start through the values to
 * result, and stops at the first value that makes the column text. One parameterized test covers
 * the whole table, so a new case needs only a new row.
 */
#include "prepare/field_form.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "prepare/description_file.h"
#include "prepare/number_recognizer.h"
#include "tests/support/param_names.h"

namespace {

struct ColumnCase {
    std::string name;
    std::vector<std::string> values;
    char setType;
    char setDetail;
    std::string found;  // formDescription, "plain", or "C" for a text field with nothing to note
};

// GoogleTest finds this by the argument's type and prints the name instead of the bytes of the
// struct.
void PrintTo(const ColumnCase& c, std::ostream* os) { *os << c.name; }

// The values as the extraction feeds them: the plain recognizer first, the
// other forms once it turns one down.
std::string findForm(const ColumnCase& c) {
    DescriptionRecord field;
    field.setType = c.setType;
    field.setDetail = c.setDetail;
    FieldFormFinder finder;
    finder.start(field, 2026);
    // A field set as text has no value read: the loop ends before the first.
    bool text = c.setType == 'C';
    for (const std::string& v : c.values) {
        if (text) break;
        if (finder.plainReads()) {
            // A new recognizer for each value, so that nothing of one value carries over to the
            // next.
            NumberRecognizer r;
            r.feedRun(v.data(), static_cast<std::int32_t>(v.size()));
            if (r.accepts()) {
                text = !finder.plainAccepted(r);
                continue;
            }
            // The value just turned down goes on to see below, so the other forms have to read it
            // as well as those after it.
            finder.plainRejected();
        }
        text = !finder.see(v);
    }
    // The zeros stand in for the plain width and decimals, which the descriptions do not show.
    const FieldForm form = finder.result(0, 0);
    // Once the column is text, the form's kind no longer matters; only codes and a text type set
    // beforehand have something to note.
    if (text) return form.code ? formDescription(form) : c.setType == 'C' ? "text as set" : "C";
    if (form.kind == FieldForm::plain) return "plain";
    return formDescription(form);
}

class ColumnForms : public ::testing::TestWithParam<ColumnCase> {};

TEST_P(ColumnForms, OneConventionReadsEveryValue) { EXPECT_EQ(findForm(GetParam()), GetParam().found); }

// In the row with plain then comma decimals, 12,500 passes as plain and 1.234,50 does not; the
// single comma rules out blank and apostrophe groups but not decimal commas, so 1.234,5 is found.
// Where the orders contradict, 22/12 allows only day first and 12/22 only month first, which
// leaves no order and gives C.
INSTANTIATE_TEST_SUITE_P(
    Table, ColumnForms,
    ::testing::Values(
        ColumnCase{"plain", {"  1,234.50", "     7.00", "          "}, 0, 0, "plain"},
        ColumnCase{"trial balance", {"  1,234.50", "(128,064.40)", " 21,488.04-", "   -12.00"}, 0, 0, "number 1,234.5"},
        ColumnCase{"french", {"1 234,50 E", "   12,00 E", "          "}, 0, 0, "number 1 234,5"},
        ColumnCase{"german", {"1.234,56", "12,5", "100"}, 0, 0, "number 1.234,5"},
        ColumnCase{"swiss", {"1'234.56", "12.50"}, 0, 0, "number 1'234.5"},
        ColumnCase{"mixed separators", {"1.234,5", "1,234.5"}, 0, 0, "C"},
        ColumnCase{"plain then comma decimals", {"12,500", "1.234,50"}, 0, 0, "number 1.234,5"},
        ColumnCase{"plain point then comma decimals", {"12.5", "1,5"}, 0, 0, "C"},
        ColumnCase{"percent", {"12.5%", " 3.0%"}, 0, 0, "number 1,234.5"},
        ColumnCase{"codes", {"00123", "00456"}, 0, 0, "text: codes with leading zeros"},
        ColumnCase{"codes set as numbers", {"00123", "00456"}, 'N', '.', "plain"},
        ColumnCase{"numbers set as text", {"123", "456"}, 'C', 0, "text as set"},
        ColumnCase{"comma decimals as set", {"1,500", "2,250"}, 'N', ',', "number 1.234,5"},
        ColumnCase{"iso", {"2026-12-22", "          ", "2027-01-05"}, 0, 0, "date YYYY-MM-DD"},
        ColumnCase{"dotted", {"22.12.2026", "01.02.2027"}, 0, 0, "date DD.MM.YYYY"},
        ColumnCase{"dotted with blanks", {"22.12.26", "          ", " 1.02.27"}, 0, 0, "date DD.MM.YYYY"},
        ColumnCase{"dotted, one no day", {"22.12.2026", "31.02.2026", "01.03.2026"}, 0, 0, "C"},
        ColumnCase{"dotted, one a number", {"22.12.2026", "2026"}, 0, 0, "C"},
        ColumnCase{"slashed, one no day", {"22/12/2026", "30/02/2026"}, 0, 0, "C"},
        ColumnCase{"day first decided", {"05/06/2026", "22/12/2026"}, 0, 0, "date DD/MM/YYYY"},
        ColumnCase{"month first decided", {"05/06/2026", "12/22/2026"}, 0, 0, "date MM/DD/YYYY"},
        ColumnCase{"order undecided", {"05/06/2026", "01/02/2026"}, 0, 0, "date DD/MM/YYYY"},
        ColumnCase{"month first as set", {"05/06/2026", "01/02/2026"}, 'D', 'M', "date MM/DD/YYYY"},
        ColumnCase{"orders contradict", {"22/12/2026", "12/22/2026"}, 0, 0, "C"},
        ColumnCase{"forms mixed", {"2026-12-22", "22.12.2026"}, 0, 0, "C"},
        ColumnCase{"named", {"22-DEC-26", " 1-JAN-27"}, 0, 0, "date with month names"},
        ColumnCase{"names", {"SMITH", "JONES"}, 0, 0, "C"}),
    [](const auto& info) { return caseName(info.index, info.param.name); });

}  // namespace
