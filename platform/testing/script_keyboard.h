#pragma once
#include <deque>
#include <vector>

#include "platform/keyboard.h"

class VirtualClock;

// Keys from a script, for tests. Waiting for a key that the script does not
// hold moves the virtual clock on by the whole wait, so time-outs pass at
// once. When the script is used up, nextKey returns Esc; after a few hundred
// such Escs it throws std::runtime_error, so a test that loops ends.
class ScriptKeyboard : public Keyboard {
public:
    explicit ScriptKeyboard(VirtualClock* clock = nullptr) : clock_(clock) {}
    void add(KeyCode k) { keys_.push_back(Input::ofKey(k)); }
    void add(const std::vector<KeyCode>& ks) {
        for (KeyCode k : ks) add(k);
    }
    void addMouse(const MouseEvent& m) { keys_.push_back(Input::ofMouse(m)); }
    void addText(const char* text);  // each byte as its character key
    std::size_t remaining() const { return keys_.size(); }

    bool keyWaiting() override;
    bool waitForKey(int timeoutHundredths) override;
    KeyCode nextKey() override;
    void flush() override {}  // scripted keys are typed on purpose; keep them
    bool noKeyWillCome() const override;
    bool inputWaiting() override { return !keys_.empty(); }
    bool waitForInput(int timeoutHundredths) override;
    Input nextInput() override;

private:
    void dropMouseAhead();

    VirtualClock* clock_;
    std::deque<Input> keys_;
    int escsAfterEnd_ = 0;
};
