/*
 * Checks that a clock counts on from its start time in hundredths of a second, carrying over
 * midnight, month ends and leap days. The tests move a clock by advance or sleepHundredths and
 * hand now() to expectTime, which compares field by field so that a failure names the value that
 * differs.
 */
#include "platform/testing/virtual_clock.h"

#include <gtest/gtest.h>

namespace {

struct Expected {
    int year, month, day, weekday, hour, minute, second, hundredths;
};

void expectTime(const DateTime& t, const Expected& e) {
    EXPECT_EQ(t.year, e.year);
    EXPECT_EQ(t.month, e.month);
    EXPECT_EQ(t.day, e.day);
    EXPECT_EQ(t.weekday, e.weekday);
    EXPECT_EQ(t.hour, e.hour);
    EXPECT_EQ(t.minute, e.minute);
    EXPECT_EQ(t.second, e.second);
    EXPECT_EQ(t.hundredths, e.hundredths);
}

TEST(VirtualClock, StartsAtTheGivenTime) {
    VirtualClock c;
    expectTime(c.now(), {1988, 12, 19, 1, 10, 30, 0, 0});  // a Monday
    EXPECT_EQ(c.timeOfDay(), (10 * 60 + 30) * 60 * 100);
}

TEST(VirtualClock, DateRollsOverAtMidnight) {
    // Twenty hundredths added to 23:59:59.90 pass midnight by ten, so day, month and year change
    // together.
    VirtualClock c(DateTime{1988, 12, 31, 6, 23, 59, 59, 90});
    c.advance(20);
    expectTime(c.now(), {1989, 1, 1, 0, 0, 0, 0, 10});  // Sunday, new year
    EXPECT_EQ(c.timeOfDay(), 10);
}

TEST(VirtualClock, LeapYearsAndLongWaits) {
    VirtualClock leap(DateTime{2000, 2, 28, 1, 12, 0, 0, 0});
    // 8'640'000 is one day: 24 * 60 * 60 * 100 hundredths.
    leap.advance(8'640'000);
    expectTime(leap.now(), {2000, 2, 29, 2, 12, 0, 0, 0});
    VirtualClock noLeap(DateTime{1900, 2, 28, 3, 12, 0, 0, 0});
    noLeap.advance(8'640'000);
    expectTime(noLeap.now(), {1900, 3, 1, 4, 12, 0, 0, 0});
    VirtualClock year(DateTime{1988, 12, 19, 1, 0, 0, 0, 0});
    // No 29 February lies between the two dates, so 365 days give the same date a year on; 365 =
    // 52 * 7 + 1 moves the weekday by one.
    year.advance(365LL * 8'640'000 + 1);
    expectTime(year.now(), {1989, 12, 19, 2, 0, 0, 0, 1});
}

TEST(VirtualClock, SleepsMoveIt) {
    VirtualClock c(DateTime{1988, 12, 19, 1, 0, 0, 0, 0});
    c.sleepHundredths(150);
    expectTime(c.now(), {1988, 12, 19, 1, 0, 0, 1, 50});
}

}  // namespace
