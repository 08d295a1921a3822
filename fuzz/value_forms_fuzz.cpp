// The recognizers of report numbers and dates on any bytes: a field's
// values one after the other through the plain recognizer and the form
// finder, and each value read under every convention and order. A number
// read must come out in plain form, never longer than its text.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "common/report_values.h"
#include "prepare/description_file.h"
#include "prepare/field_form.h"
#include "prepare/number_recognizer.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view all(reinterpret_cast<const char*>(data), size);
    DescriptionRecord field;
    if (size > 0) {
        const char set[] = {0, 'C', 'N', 'D'};
        field.setType = set[data[0] & 3];
        field.setDetail = field.setType == 'N'   ? ((data[0] & 4) ? ',' : '.')
                          : field.setType == 'D' ? ((data[0] & 4) ? 'M' : 'D')
                                                 : 0;
    }
    FieldFormFinder finder;
    finder.start(field, 2026);
    std::size_t from = size > 0 ? 1 : 0;
    while (from < size) {
        std::size_t to = all.find('\n', from);
        if (to == std::string_view::npos) to = size;
        const std::string_view value = all.substr(from, std::min<std::size_t>(to - from, 255));
        from = to + 1;
        for (const NumberConvention& c : numberConventions) {
            PlainNumber n;
            if (!readReportNumber(value, c, n)) continue;
            if (n.text.size() > value.size() + 1) std::abort();
            for (char ch : n.text)
                if (!((ch >= '0' && ch <= '9') || ch == '.' || ch == '-')) std::abort();
        }
        CalendarDate d;
        for (DateOrder o : {DateOrder::dayFirst, DateOrder::monthFirst})
            if (readReportDate(value, o, 2026, d) && isoDateText(d).size() != 10) std::abort();
        if (finder.plainReads()) {
            NumberRecognizer r;
            r.feedRun(value.data(), static_cast<std::int32_t>(value.size()));
            if (r.accepts()) {
                finder.plainAccepted(r);
                continue;
            }
            finder.plainRejected();
        }
        finder.see(value);
    }
    const FieldForm form = finder.result(0, 0);
    (void)formDescription(form);
    return 0;
}
