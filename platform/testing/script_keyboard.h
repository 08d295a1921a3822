#pragma once
#include <deque>
#include <initializer_list>
#include <string>
#include <vector>

#include "platform/keyboard.h"
#include "platform/text_screen.h"

class VirtualClock;

// Keys from a script, for tests. A key is typed ahead (add: the check "is a
// key waiting?" made while the program works sees it) or pressed by a
// person when the program asks for one (press: only a read or a wait for a
// key gets it). Waiting for a key that the script does not hold moves the
// virtual clock on by the whole wait, so time-outs pass at once. When the
// script is used up, nextKey returns Esc, as the real keyboard does at the
// end of input; after a few hundred such Escs, or very many waits, it
// throws std::runtime_error, so a test that loops ends. Given a screen, a
// copy of it is kept at every key read (shots), so a test can see what was
// shown while the program waited.
class ScriptKeyboard : public Keyboard {
public:
    explicit ScriptKeyboard(VirtualClock* clock = nullptr, const MemoryScreen* screen = nullptr)
        : clock_(clock), screen_(screen) {}

    // Typed ahead.
    void add(KeyCode k) { keys_.push_back({Input::ofKey(k), true}); }
    void add(const std::vector<KeyCode>& ks) {
        for (KeyCode k : ks) add(k);
    }
    void addMouse(const MouseEvent& m) { keys_.push_back({Input::ofMouse(m), true}); }
    void addText(const char* text);  // each byte as its character key
    void pressDuringWork(KeyCode k) { add(k); }
    // Pressed when the program asks for a key.
    void press(std::initializer_list<KeyCode> ks);
    void type(const std::string& text);  // each byte as its character key

    std::size_t remaining() const { return keys_.size(); }
    std::vector<MemoryScreen> shots;

    bool keyWaiting() override;
    bool waitForKey(int timeoutHundredths) override;
    KeyCode nextKey() override;
    void flush() override {}  // scripted keys are typed on purpose; keep them
    bool noKeyWillCome() const override;
    bool inputWaiting() override { return !keys_.empty() && keys_.front().typedAhead; }
    bool waitForInput(int timeoutHundredths) override;
    Input nextInput() override;

private:
    struct Entry {
        Input input;
        bool typedAhead;
    };
    void dropMouseAhead();
    bool waitedInVain(int timeoutHundredths);

    VirtualClock* clock_;
    const MemoryScreen* screen_;
    std::deque<Entry> keys_;
    int escsAfterEnd_ = 0;
    int waitsAfterEnd_ = 0;
};
