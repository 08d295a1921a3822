/*
 * Replays a queue of scripted keys in order. With the queue empty, waitForKey advances the clock,
 * if one is set, by the time-out and reports no key, while nextKey answers Esc.
 */
#include <stdexcept>

#include "platform/clock.h"
#include "platform/keyboard.h"

namespace {
// Escs handed out after the script ran dry before a test is taken to loop.
constexpr int escsBeforeGivingUp = 300;
}  // namespace

void ScriptKeyboard::addText(const char* text) {
    for (const char* p = text; *p; ++p) keys_.push_back(static_cast<KeyCode>(static_cast<unsigned char>(*p)));
}

bool ScriptKeyboard::waitForKey(int timeoutHundredths) {
    if (!keys_.empty()) return true;
    if (clock_ && timeoutHundredths > 0) clock_->advance(timeoutHundredths);
    return false;
}

KeyCode ScriptKeyboard::nextKey() {
    if (!keys_.empty()) {
        const KeyCode k = keys_.front();
        keys_.pop_front();
        return k;
    }
    // A count of 300 still returns Esc; 301 throws, which ends a loop that waits for some other
    // key.
    if (++escsAfterEnd_ > escsBeforeGivingUp)
        throw std::runtime_error("ScriptKeyboard: the script of keys is used up and the program keeps reading");
    return Key::Esc;
}
