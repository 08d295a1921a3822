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
