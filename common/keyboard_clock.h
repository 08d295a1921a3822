#pragma once
#include <cstdint>

#include "common/text_utils.h"
#include "platform/keys.h"

struct Runtime;

struct KeyboardState {
    std::int32_t timerStart = 0;
    unsigned pollsSinceClockTick = 0;  // keyPressed moves the live clock now and then
};

struct LiveClockState {
    bool installed = false;
    bool redrawing = false;
    int shownSecond = -1;  // second of day last drawn
    ShortString text = "  :  :  ";
    int hookId = 0;
};

constexpr std::int32_t hundredthsPerDay = 8'640'000;

// Blocks for a key; keeps the live clock moving while it waits. Mouse
// events that come before the key are dropped.
KeyCode readKey(Runtime& rt);
// Blocks for a key or a mouse event, for the places that take the mouse.
Input readInput(Runtime& rt);
// Waits at most n hundredths for a key or a mouse event; true when one is
// waiting (or none will ever come), so that readInput takes it at once.
bool inputWithin(Runtime& rt, int n);
// Is a key waiting? Cheap enough to ask once per record.
bool keyPressed(Runtime& rt);
void flushKeyboard(Runtime& rt);
extern const KeyCode editKeys[23];
int editKeyIndex(KeyCode k);  // 0..22, or 23 when not in the table
void startTimer(Runtime& rt);
std::int32_t elapsedHundredths(Runtime& rt);
// A pause for a person to see what is shown; none when nobody watches.
void waitHundredths(Runtime& rt, int n);
// Waits until a key is waiting or more than timeout hundredths have passed
// since startTimer; true when a key is waiting. When nobody watches it only
// looks whether a key is there.
bool keyBeforeTimeout(Runtime& rt, std::int32_t timeout);
void showDate(Runtime& rt);
void startClock(Runtime& rt);
void stopClock(Runtime& rt);
// Redraws the live clock when the second changed; the waiting loops call it.
void tickClock(Runtime& rt);
void twoDigits(int n, ShortString& text, int place);  // place is 1-based
ShortString dateText(int year, int month, int day);
ShortString fileDateText(std::uint32_t packedDateTime);
ShortString fileTimeText(std::uint32_t packedDateTime);
