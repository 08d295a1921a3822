#pragma once
#include "keys.h"

// The keyboard as the programs need it.
class Keyboard {
public:
    virtual ~Keyboard() = default;
    // Cheap: an implementation may look at the device only every few tens of
    // milliseconds. At the end of input it answers false.
    virtual bool keyWaiting() = 0;
    // Waits at most timeoutHundredths for a key (no spinning); true when one
    // is waiting afterwards.
    virtual bool waitForKey(int timeoutHundredths) = 0;
    // The next key; blocks until one arrives. At the end of input, Esc.
    virtual KeyCode nextKey() = 0;
    virtual void flush() = 0;
    // True once no key can come any more (no terminal, input closed, a
    // used-up script): a reader that would block takes nextKey's Esc at once.
    virtual bool noKeyWillCome() const { return false; }

    // Keys and mouse events together, in the order they came, for the
    // places that take the mouse. The calls above see keys alone: they drop
    // the mouse events that came before the next key.
    virtual bool inputWaiting() { return keyWaiting(); }
    virtual bool waitForInput(int timeoutHundredths) { return waitForKey(timeoutHundredths); }
    virtual Input nextInput() { return Input::ofKey(nextKey()); }
};

#include <deque>
#include <vector>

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
