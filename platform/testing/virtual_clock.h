#pragma once
#include <cstdint>

#include "platform/clock.h"

// Moves only when told to, on sleeps, and on idle waits for a key, so loops
// that wait for a time-out end at once in tests. The date rolls over at
// midnight; the weekday is that of the date (the start's weekday field is
// not consulted).
class VirtualClock : public Clock {
public:
    explicit VirtualClock(DateTime start = DateTime{1988, 12, 19, 1, 10, 30, 0, 0});
    DateTime now() override;
    void sleepHundredths(int n) override { advance(n); }
    void advance(std::int64_t hundredths);

private:
    DateTime start_;
    std::int64_t elapsed_ = 0;
};
