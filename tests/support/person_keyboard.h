#pragma once
#include <deque>
#include <initializer_list>
#include <string>
#include <vector>

#include "platform/testing/virtual_clock.h"
#include "platform/keyboard.h"
#include "platform/text_screen.h"

// Scripted keys that behave like a person at the keyboard: a key is there
// for the program's next read, but the check "is a key waiting?" made while
// the program works sees only keys pressed during the work. At the end of
// the script every read gets Esc, like the real keyboard at the end of input;
// a program that goes on reading or waiting for ever makes the test fail.
// Given a screen, the screen is kept at every read.
class PersonKeyboard : public Keyboard {
public:
    explicit PersonKeyboard(VirtualClock& clock, const MemoryScreen* screen = nullptr)
        : clock_(clock), screen_(screen) {}

    void press(std::initializer_list<KeyCode> ks);
    void type(const std::string& text);
    void pressDuringWork(KeyCode k) { keys_.push_back({k, true}); }
    std::size_t remaining() const { return keys_.size(); }

    bool keyWaiting() override { return !keys_.empty() && keys_.front().duringWork; }
    bool waitForKey(int timeoutHundredths) override;
    KeyCode nextKey() override;
    void flush() override {}

    std::vector<MemoryScreen> shots;

private:
    struct Press {
        KeyCode key;
        bool duringWork;
    };
    VirtualClock& clock_;
    const MemoryScreen* screen_;
    std::deque<Press> keys_;
    int readsAfterEnd_ = 0;
    int waitsAfterEnd_ = 0;
};
