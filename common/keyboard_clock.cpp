/*
 * Reads keys and mouse events, measures time-outs and keeps the date and a live clock on screen
 * row 2. The blocking reads and pauses are split into short waits with tickClock between them, and
 * tickClock redraws when the second has changed. It does nothing until startClock has marked the
 * clock installed. There is one timer per Runtime, set by startTimer and read by
 * elapsedHundredths, so waitHundredths, which restarts it, also moves the start of a time-out
 * already running.
 */
#include "common/keyboard_clock.h"

#include <algorithm>

#include "common/program_error.h"
#include "common/runtime.h"

// The position in this table is the index editKeyIndex returns, so reordering it changes the
// meaning of indexes held by callers.
const KeyCode editKeys[23] = {
    Key::Enter, Key::Esc,  Key::F1, Key::F2,      Key::Up,  Key::Down,     Key::Left, Key::Right,
    Key::PgUp,  Key::PgDn, Key::F3, Key::CtrlEnd, Key::Tab, Key::ShiftTab, Key::F4,   Key::F5,
    Key::F6,    Key::F7,   Key::F8, Key::F9,      Key::F10, Key::Ins,      Key::Del,
};

namespace {

// Weekday 0 is Sunday.
constexpr const char* dayNames[7] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
constexpr int clockCol = 72;
constexpr int clockRow = 2;
// An engine asks for a key once per record; the clock needs a look only now and then.
constexpr unsigned pollsPerClockTick = 1024;
// How long one wait for a key may last while a time-out runs, so the live
// clock keeps moving.
constexpr int timeoutPollHundredths = 25;

// Covers the whole time of day, so 10:30:00 (37800) and 10:31:00 (37860) differ although their
// seconds are equal.
int secondOfDay(const DateTime& t) { return (t.hour * 60 + t.minute) * 60 + t.second; }

// At 40 hundredths past the second this gives 60, so a wait ends as the shown time becomes stale.
// The lower bound keeps the wait from being zero.
int hundredthsToNextSecond(Runtime& rt) { return std::clamp(100 - rt.platform.clock.now().hundredths, 1, 100); }

// Digits go to places 1, 4 and 7, which leaves the colons alone. The second is recorded here so
// that tickClock can tell when a redraw is due.
void drawClock(Runtime& rt, const DateTime& t) {
    LiveClockState& c = rt.liveClock;
    twoDigits(t.hour, c.text, 1);
    twoDigits(t.minute, c.text, 4);
    twoDigits(t.second, c.text, 7);
    c.shownSecond = secondOfDay(t);
    writeAt(rt, clockCol, clockRow, c.text, Palette::Clock, Origin::Screen);
}

}  // namespace

KeyCode readKey(Runtime& rt) {
    Keyboard& keyboard = rt.platform.keyboard;
    for (;;) {
        // When no key will ever come, waiting would loop for good, so nextKey is asked at once and
        // decides what to give.
        if (keyboard.keyWaiting() || keyboard.noKeyWillCome()) return keyboard.nextKey();
        tickClock(rt);
        if (keyboard.waitForKey(hundredthsToNextSecond(rt))) return keyboard.nextKey();
    }
}

Input readInput(Runtime& rt) {
    Keyboard& keyboard = rt.platform.keyboard;
    for (;;) {
        if (keyboard.inputWaiting() || keyboard.noKeyWillCome()) return keyboard.nextInput();
        tickClock(rt);
        if (keyboard.waitForInput(hundredthsToNextSecond(rt))) return keyboard.nextInput();
    }
}

bool inputWithin(Runtime& rt, int n) {
    Keyboard& keyboard = rt.platform.keyboard;
    // True also at the end of input: a following readInput then returns without blocking.
    if (keyboard.inputWaiting() || keyboard.noKeyWillCome()) return true;
    tickClock(rt);
    return keyboard.waitForInput(n);
}

bool keyPressed(Runtime& rt) {
    KeyboardState& k = rt.keyboard;
    // The count runs across calls, so the clock is looked at on the 1024th call and not on each
    // one.
    if (++k.pollsSinceClockTick >= pollsPerClockTick) {
        k.pollsSinceClockTick = 0;
        tickClock(rt);
    }
    return rt.platform.keyboard.keyWaiting();
}

void flushKeyboard(Runtime& rt) { rt.platform.keyboard.flush(); }

int editKeyIndex(KeyCode k) {
    const KeyCode* found = std::find(std::begin(editKeys), std::end(editKeys), k);
    // For a key not in the table find gives the end, and the difference is 23.
    return static_cast<int>(found - std::begin(editKeys));
}

void startTimer(Runtime& rt) { rt.keyboard.timerStart = rt.platform.clock.timeOfDay(); }

std::int32_t elapsedHundredths(Runtime& rt) {
    std::int32_t elapsed = rt.platform.clock.timeOfDay() - rt.keyboard.timerStart;
    // The time of day starts again at midnight: from 8639990 to 10 the difference is -8639980, and
    // adding a day gives 20. This holds for spans shorter than a day.
    if (elapsed < 0) elapsed += hundredthsPerDay;
    return elapsed;
}

void waitHundredths(Runtime& rt, int n) {
    // Comes before the early return, so the timer is restarted even when there is no pause.
    startTimer(rt);
    if (rt.platform.nobodyWatches) return;
    for (;;) {
        int elapsed = static_cast<int>(elapsedHundredths(rt) & 0xFFFF);
        if (elapsed >= n) return;
        tickClock(rt);
        // Brings what was written so far to the screen before sleeping.
        rt.platform.screen.present();
        // At most a second at a time, so the live clock keeps going.
        rt.platform.clock.sleepHundredths(std::min(n - elapsed, 100));
    }
}

bool keyBeforeTimeout(Runtime& rt, std::int32_t timeout) {
    for (;;) {
        // Asked before the time is checked, so a waiting key wins over a time-out that has passed.
        if (keyPressed(rt)) return true;
        if (rt.platform.nobodyWatches) return false;
        const std::int32_t elapsed = elapsedHundredths(rt);
        if (elapsed > timeout) return false;
        // The end lies one hundredth after timeout, hence the + 1. With a timeout of 30 the waits
        // are 25 and 6, and at 31 the loop gives up.
        rt.platform.keyboard.waitForKey(std::clamp(timeout + 1 - elapsed, 1, timeoutPollHundredths));
        tickClock(rt);
    }
}

void showDate(Runtime& rt) {
    DateTime today = rt.platform.clock.now();
    // The clamp keeps the index inside the seven names.
    ShortString text = ShortString(dayNames[std::clamp(today.weekday, 0, 6)]) + " " +
                       dateText(today.year, today.month, today.day);
    writeAt(rt, 2, 2, cutTo(text, 14), Palette::Date, Origin::Screen);
}

void startClock(Runtime& rt) {
    LiveClockState& c = rt.liveClock;
    // A second start just redraws; a second hook would be left behind, since one id is kept.
    if (!c.installed) {
        c.installed = true;
        c.hookId = registerExitHook(rt, [&rt] { stopClock(rt); });
    }
    drawClock(rt, rt.platform.clock.now());
}

void stopClock(Runtime& rt) {
    LiveClockState& c = rt.liveClock;
    // Reached both by direct calls and through the exit hook, so a repeated call must do nothing.
    if (!c.installed) return;
    c.installed = false;
    removeExitHook(rt, c.hookId);
}

void tickClock(Runtime& rt) {
    LiveClockState& c = rt.liveClock;
    // The redrawing flag stops a tick that arrives during the drawing from starting another.
    if (!c.installed || c.redrawing) return;
    DateTime now = rt.platform.clock.now();
    if (secondOfDay(now) == c.shownSecond) return;
    c.redrawing = true;
    // The earlier setting is put back, so a guard that was already off stays off.
    bool guard = rt.stackGuardEnabled;
    rt.stackGuardEnabled = false;
    drawClock(rt, now);
    rt.stackGuardEnabled = guard;
    c.redrawing = false;
}

void twoDigits(int n, ShortString& text, int place) {
    if (place < 1) return;
    // Place 4 needs five characters; a shorter text is filled up with blanks.
    if (text.size() < static_cast<std::size_t>(place) + 1) text.resize(place + 1, ' ');
    // Brings n into 0..99, negative values too: 107 becomes 7 and -3 becomes 97.
    n = ((n % 100) + 100) % 100;
    text[place - 1] = static_cast<char>('0' + n / 10);
    text[place] = static_cast<char>('0' + n % 10);
}

ShortString dateText(int year, int month, int day) {
    ShortString text = "  /  /  ";
    twoDigits(month, text, 1);
    twoDigits(day, text, 4);
    twoDigits(year % 100, text, 7);
    return text;
}

ShortString fileDateText(std::uint32_t packedDateTime) {
    // The upper half holds the date: 7 bits of years since 1980, 4 of month, 5 of day. (11, 2, 3)
    // gives 02/03/91.
    unsigned date = packedDateTime >> 16;
    return dateText(1980 + static_cast<int>(date >> 9), (date >> 5) & 0x0F, date & 0x1F);
}

ShortString fileTimeText(std::uint32_t packedDateTime) {
    unsigned time = packedDateTime & 0xFFFF;
    ShortString text = "  :  :  ";
    twoDigits(time >> 11, text, 1);
    twoDigits((time >> 5) & 0x3F, text, 4);
    // Seconds are stored in units of two, so a stored 3 shows as 06.
    twoDigits((time & 0x1F) * 2, text, 7);
    return text;
}
