/*
 * Gives a date and time that move only when told to. Advancing just adds to a counter; now works
 * everything out afresh from the start, splitting the total into whole days and a rest and going
 * through a day number, so that month ends and leap years carry over correctly.
 */
#include "platform/testing/virtual_clock.h"

namespace {

constexpr std::int64_t hundredthsPerDay = 8'640'000;

// Days since 1970-01-01 of a civil date, and back (proleptic Gregorian).
std::int64_t daysFromCivil(std::int64_t y, int m, int d) {
    // January and February count as the end of the year before, which puts the leap day last.
    y -= m <= 2;
    const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
    const std::int64_t yoe = y - era * 400;
    // March is month 0 here: 1 March gives day 0 and 1 April gives 155 / 5 = 31.
    const std::int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const std::int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + doe - 719468;
}

void civilFromDays(std::int64_t z, int& year, int& month, int& day) {
    z += 719468;
    const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const std::int64_t doe = z - era * 146097;
    const std::int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const std::int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const std::int64_t mp = (5 * doy + 2) / 153;
    day = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
    month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
    year = static_cast<int>(yoe + era * 400 + (month <= 2));
}

// Rounds down where plain division rounds towards zero: -1 by 7 gives -1, not 0.
std::int64_t floorDiv(std::int64_t a, std::int64_t b) { return a / b - ((a % b != 0) && ((a < 0) != (b < 0))); }

}  // namespace

VirtualClock::VirtualClock(DateTime start) : start_(start) {}

void VirtualClock::advance(std::int64_t hundredths) { elapsed_ += hundredths; }

DateTime VirtualClock::now() {
    const std::int64_t startOfDay = ((start_.hour * 60LL + start_.minute) * 60 + start_.second) * 100 +
                                    start_.hundredths;
    const std::int64_t total = startOfDay + elapsed_;
    // Starting at 23:59:59 with 200 elapsed, the total is 8,640,100: one day on, with 100 left, so
    // 00:00:01.
    const std::int64_t dayOffset = floorDiv(total, hundredthsPerDay);
    std::int64_t ofDay = total - dayOffset * hundredthsPerDay;

    const std::int64_t days = daysFromCivil(start_.year, start_.month, start_.day) + dayOffset;
    DateTime t;
    civilFromDays(days, t.year, t.month, t.day);
    // Taken from the date, not from start_.weekday; day 0 gives 4, counting from Sunday as 0.
    t.weekday = static_cast<int>((days + 4) - floorDiv(days + 4, 7) * 7);  // 1970-01-01 was a Thursday
    t.hundredths = static_cast<int>(ofDay % 100);
    ofDay /= 100;
    t.second = static_cast<int>(ofDay % 60);
    ofDay /= 60;
    t.minute = static_cast<int>(ofDay % 60);
    t.hour = static_cast<int>(ofDay / 60);
    return t;
}
