/*
 * Reads the host's local time and waits in hundredths of a second.
 */
#include "platform/clock.h"

#include <cerrno>
#include <ctime>

std::int32_t Clock::timeOfDay() {
    const DateTime t = now();
    // The last moment of a day, 23:59:59.99, gives 86,399 * 100 + 99 = 8,639,999.
    return ((t.hour * 60 + t.minute) * 60 + t.second) * 100 + t.hundredths;
}

DateTime SystemClock::now() {
    timespec ts{};
    clock_gettime(CLOCK_REALTIME, &ts);
    std::tm local{};
    localtime_r(&ts.tv_sec, &local);
    DateTime t;
    t.year = local.tm_year + 1900;
    t.month = local.tm_mon + 1;
    t.day = local.tm_mday;
    t.weekday = local.tm_wday;
    t.hour = local.tm_hour;
    t.minute = local.tm_min;
    t.second = local.tm_sec > 59 ? 59 : local.tm_sec;  // a leap second shows as :59
    t.hundredths = static_cast<int>(ts.tv_nsec / 10'000'000);
    return t;
}

void SystemClock::sleepHundredths(int n) {
    if (n <= 0) return;
    timespec left{n / 100, (n % 100) * 10'000'000L};
    // A signal ends nanosleep early with the remaining time in left, so the loop sleeps only what
    // is still missing.
    while (nanosleep(&left, &left) != 0 && errno == EINTR) {
    }
}
