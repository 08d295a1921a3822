#pragma once
#include <cstdint>
#include <deque>

#include "platform/key_decoder.h"
#include "platform/keyboard.h"

class TerminalScreen;

// Keys from a terminal in raw mode. Before it looks for keys it brings the
// screen up to date, so what the program drew shows while it waits.
//
// A few keys belong to the terminal, not to the program: Ctrl+Z suspends
// the process (where job control exists), Ctrl+L repaints the whole screen.
// A program that writes lines instead (keysOnly) gets Ctrl+L as a key, and
// one more when it comes back to the foreground after Ctrl+Z: its sign to
// show its question again.
// While the screen shows the "too small" notice instead of the program,
// keys are dropped: nobody can see what they would do; only Esc and Ctrl+C
// are taken, and end the program with status 1 (ProgramExit). While the process
// does not hold the terminal (continued in the background) it reads
// nothing. A terminal that hangs up in full-screen mode ends the process
// (terminal_session::hangUp); at the end of input otherwise (the input
// closed, the screen gone) no key is waiting and nextKey returns Esc.
//
// Mouse events come in the same queue as the keys, in the order they came;
// the key-only calls drop those ahead of the next key. Events outside the
// 80x25 screen, or while the notice shows, are dropped.
class TerminalKeyboard : public Keyboard {
public:
    TerminalKeyboard(int fd, TerminalScreen& screen, int escapeDelayMs = KeyDecoder::defaultEscapeDelayMs);

    bool keyWaiting() override;
    bool waitForKey(int timeoutHundredths) override;
    KeyCode nextKey() override;
    void flush() override;
    bool noKeyWillCome() const override;
    bool inputWaiting() override;
    bool waitForInput(int timeoutHundredths) override;
    Input nextInput() override;

private:
    // Waits up to timeoutMs (-1: no limit) for a key (or, unless keysOnly,
    // a mouse event); returns at once at the end of input.
    void waitMs(std::int64_t timeoutMs, bool keysOnly);
    bool waitHundredths(int timeoutHundredths, bool keysOnly);
    // Blocks for the next key (or, unless keysOnly, mouse event); Esc at
    // the end of input.
    Input next(bool keysOnly);
    // Whether a key (or, unless keysOnly, a mouse event) is waiting; looks
    // at the terminal, flushing the screen, at most every lookIntervalMs.
    bool waiting(bool keysOnly);
    bool ready(bool keysOnly);
    void dropMouseAhead();
    // Reads every byte already waiting, then lets the decoder settle what
    // timed out, then takes the decoded keys.
    void lookAtInput();
    // False when it stopped before the terminal had nothing more to give.
    bool readWaiting(std::int64_t now);
    void takeDecodedKeys();

    int fd_;
    TerminalScreen& screen_;
    KeyDecoder decoder_;
    std::deque<Input> keys_;
    bool endOfInput_ = false;
    std::int64_t lastLook_;
};

// Milliseconds of a monotonic clock.
std::int64_t monotonicMs();
