#include "platform/testing/script_keyboard.h"

#include <stdexcept>

#include "platform/testing/virtual_clock.h"

namespace {
// Escs handed out after the script ran dry before a test is taken to loop.
constexpr int escsBeforeGivingUp = 300;
}  // namespace

void ScriptKeyboard::addText(const char* text) {
    for (const char* p = text; *p; ++p) add(static_cast<KeyCode>(static_cast<unsigned char>(*p)));
}

void ScriptKeyboard::dropMouseAhead() {
    while (!keys_.empty() && keys_.front().isMouse) keys_.pop_front();
}

bool ScriptKeyboard::keyWaiting() {
    dropMouseAhead();
    return !keys_.empty();
}

bool ScriptKeyboard::noKeyWillCome() const {
    for (const Input& in : keys_)
        if (!in.isMouse) return false;
    return true;
}

bool ScriptKeyboard::waitForKey(int timeoutHundredths) {
    if (keyWaiting()) return true;
    if (clock_ && timeoutHundredths > 0) clock_->advance(timeoutHundredths);
    return false;
}

bool ScriptKeyboard::waitForInput(int timeoutHundredths) {
    if (!keys_.empty()) return true;
    if (clock_ && timeoutHundredths > 0) clock_->advance(timeoutHundredths);
    return false;
}

Input ScriptKeyboard::nextInput() {
    if (!keys_.empty() && keys_.front().isMouse) {
        const Input in = keys_.front();
        keys_.pop_front();
        return in;
    }
    return Input::ofKey(nextKey());
}

KeyCode ScriptKeyboard::nextKey() {
    dropMouseAhead();
    if (!keys_.empty()) {
        const KeyCode k = keys_.front().key;
        keys_.pop_front();
        return k;
    }
    if (++escsAfterEnd_ > escsBeforeGivingUp)
        throw std::runtime_error("ScriptKeyboard: the script of keys is used up and the program keeps reading");
    return Key::Esc;
}
