#pragma once
#include <cstdint>
#include <deque>

#include "platform/key_decoder.h"
#include "platform/keyboard.h"
#include "platform/text_screen.h"

// Keys from a terminal in raw mode. Before it looks for keys it brings the
// screen up to date, so what the program drew shows while it waits.
// Ctrl+Z suspends the process (where job control exists) instead of
// becoming a key. At the end of input (the terminal hung up) no key is
// waiting and nextKey returns Esc.
class TerminalKeyboard : public Keyboard {
public:
    TerminalKeyboard(int fd, TextScreen& screen, int escapeDelayMs = KeyDecoder::defaultEscapeDelayMs);

    bool keyWaiting() override;
    bool waitForKey(int timeoutHundredths) override;
    KeyCode nextKey() override;
    void flush() override;
    bool noKeyWillCome() const override { return endOfInput_ && keys_.empty(); }

private:
    // Waits up to timeoutMs (-1: no limit) for a key; returns at once at
    // the end of input.
    void waitMs(std::int64_t timeoutMs);
    void readAvailable(std::int64_t now);
    void takeDecodedKeys();

    int fd_;
    TextScreen& screen_;
    KeyDecoder decoder_;
    std::deque<KeyCode> keys_;
    bool endOfInput_ = false;
    std::int64_t lastLook_;
};

// Milliseconds of a monotonic clock.
std::int64_t monotonicMs();
