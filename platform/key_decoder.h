#pragma once
#include <cstddef>
#include <cstdint>
#include <deque>
#include <string>
#include <string_view>

#include "platform/keys.h"

// Turns the bytes a terminal sends into the PC key codes of keys.h. It knows
// the sequences of xterm (normal and application cursor/keypad modes),
// tmux, GNU screen, the Linux console, urxvt and st, with Shift, Ctrl and Alt,
// and gives modified keys the codes a PC keyboard gives them (Shift+F1 -84,
// Ctrl+Left -115, Alt+Up -152 ...). Pure: time comes in as arguments.
//
// A lone Esc can only be told from the start of a sequence by time: Esc
// followed by nothing for escapeDelayMs is the Esc key. Only expire() ends a
// held sequence, and the caller calls it only after it has read every byte
// that was waiting: a program busy for a while finds the rest of a sequence
// waiting behind its start, and the bytes decode as one key whatever the
// time between the reads. The time-out counts from the last byte that came. Complete sequences
// it does not know (focus reports, stray replies) and C1 controls are
// dropped. UTF-8 characters become their code page 437 byte, or are dropped
// when code page 437 has none.
//
// Mouse reports become mouse events: the SGR form (ESC [ < b ; x ; y M or m)
// and the older X10 form (ESC [ M and three bytes) of a terminal that knows
// no SGR reports. Reports of buttons and wheels the suite does not use, and
// malformed ones, are dropped.
//
// A terminal reports nothing when Alt is pressed and released alone, so the
// decoder never yields Key::AltAlone (0) and readKey never returns it; a NUL
// byte (Ctrl+Space, Ctrl+2) becomes -3 as on a PC.
class KeyDecoder {
public:
    static constexpr int defaultEscapeDelayMs = 40;

    explicit KeyDecoder(int escapeDelayMs = defaultEscapeDelayMs) : escapeDelayMs_(escapeDelayMs) {}

    // Bytes that arrived at nowMs (any monotonic count of milliseconds).
    // They continue whatever is held, however late they come.
    void feed(std::string_view bytes, std::int64_t nowMs);
    // Nothing more was waiting at nowMs: settles a lone Esc or a stalled
    // sequence once escapeDelayMs have passed since its last byte.
    void expire(std::int64_t nowMs);
    // Milliseconds from nowMs until expire() has something to settle; -1
    // when no incomplete input is held.
    int msUntilExpiry(std::int64_t nowMs) const;

    // Keys and mouse events in the order they came.
    bool hasInput() const { return !inputs_.empty(); }
    // The oldest; the Esc key when there is none.
    Input popInput();
    // Forgets decoded keys and incomplete input.
    void clear();

private:
    void run(bool timeUp);

    int escapeDelayMs_;
    std::string pending_;  // bytes not yet decoded: an incomplete sequence
    std::int64_t lastArrival_ = 0;
    bool discarding_ = false;  // inside an overlong sequence, dropped up to its final byte
    std::deque<Input> inputs_;
};

// The Esc time-out from an ESCDELAY setting (milliseconds); the default when
// the text is missing or not a number from 0 to 10000.
int escapeDelayFromSetting(const char* value);
