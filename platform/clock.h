/*
 * Gives the program its time and its waits through an interface, with one implementation on the
 * system clock; timeOfDay builds on whatever now returns.
 */
#pragma once
#include <cstdint>

struct DateTime {
    int year = 1988, month = 1, day = 1, weekday = 0;  // weekday 0 = Sunday
    int hour = 0, minute = 0, second = 0, hundredths = 0;
};

class Clock {
public:
    virtual ~Clock() = default;
    virtual DateTime now() = 0;
    virtual void sleepHundredths(int n) = 0;
    // Hundredths since midnight, 0 .. 8,639,999.
    std::int32_t timeOfDay();
};

class SystemClock : public Clock {
public:
    DateTime now() override;
    void sleepHundredths(int n) override;
};
