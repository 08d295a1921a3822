#pragma once
#include "platform/keyboard.h"

// The keyboard of a run without a terminal (a batch run from a script): no
// key is ever waiting, a wait for one takes its time-out, and a read
// returns Esc, so the program runs to its end.
class EndOfInputKeyboard : public Keyboard {
public:
    bool keyWaiting() override { return false; }
    bool waitForKey(int timeoutHundredths) override;
    KeyCode nextKey() override { return Key::Esc; }
    void flush() override {}
    bool noKeyWillCome() const override { return true; }
};
