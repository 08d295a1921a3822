/*
 * Plays a queue of keys and mouse events to the program under test. Polls look only at the front
 * entry, so a pressed key hides typed-ahead ones behind it. The calls that deal in keys alone
 * discard mouse events at the front, so a program that wants those must use nextInput. On an empty
 * queue waits move the clock and reads give Esc, each up to its own limit.
 */
#include "platform/testing/script_keyboard.h"

#include <stdexcept>

#include "platform/testing/virtual_clock.h"

namespace {
// Escs handed out, and waits made, after the script ran dry before a test
// is taken to loop.
constexpr int escsBeforeGivingUp = 300;
constexpr int waitsBeforeGivingUp = 100000;
}  // namespace

void ScriptKeyboard::addText(const char* text) {
    // Going through unsigned char keeps the byte 0xE9 at 233; where char is signed it would turn
    // into a negative key code.
    for (const char* p = text; *p; ++p) add(static_cast<KeyCode>(static_cast<unsigned char>(*p)));
}

void ScriptKeyboard::press(std::initializer_list<KeyCode> ks) {
    for (KeyCode k : ks) keys_.push_back({Input::ofKey(k), false});
}

void ScriptKeyboard::type(const std::string& text) {
    for (unsigned char c : text) keys_.push_back({Input::ofKey(static_cast<KeyCode>(c)), false});
}

void ScriptKeyboard::dropMouseAhead() {
    while (!keys_.empty() && keys_.front().input.isMouse) keys_.pop_front();
}

bool ScriptKeyboard::keyWaiting() {
    dropMouseAhead();
    return !keys_.empty() && keys_.front().typedAhead;
}

bool ScriptKeyboard::noKeyWillCome() const {
    // Being const, this skips mouse events instead of dropping them.
    for (const Entry& e : keys_)
        if (!e.input.isMouse) return false;
    return true;
}

// A person presses the next key of the script while the program waits.
bool ScriptKeyboard::waitForKey(int timeoutHundredths) {
    dropMouseAhead();
    return !keys_.empty() || waitedInVain(timeoutHundredths);
}

// A mouse event at the front ends this wait, whereas waitForKey would throw it away.
bool ScriptKeyboard::waitForInput(int timeoutHundredths) { return !keys_.empty() || waitedInVain(timeoutHundredths); }

bool ScriptKeyboard::waitedInVain(int timeoutHundredths) {
    // The count is not reset when more keys are added, so it covers the whole life of the
    // keyboard.
    if (++waitsAfterEnd_ > waitsBeforeGivingUp)
        throw std::runtime_error("ScriptKeyboard: the script of keys is used up and the program keeps waiting");
    if (clock_ && timeoutHundredths > 0) clock_->advance(timeoutHundredths);
    return false;
}

Input ScriptKeyboard::nextInput() {
    if (!keys_.empty() && keys_.front().input.isMouse) {
        const Input in = keys_.front().input;
        keys_.pop_front();
        return in;
    }
    return Input::ofKey(nextKey());
}

KeyCode ScriptKeyboard::nextKey() {
    // Taken before the key leaves the queue, and also for the Escs after the end. Mouse events
    // returned by nextInput take no shot.
    if (screen_) shots.push_back(*screen_);
    dropMouseAhead();
    if (!keys_.empty()) {
        const KeyCode k = keys_.front().input.key;
        keys_.pop_front();
        return k;
    }
    if (++escsAfterEnd_ > escsBeforeGivingUp)
        throw std::runtime_error("ScriptKeyboard: the script of keys is used up and the program keeps reading");
    return Key::Esc;
}
