/*
 * Plays one queue of keys in order and, once it is empty, counts further requests so that an
 * endless loop ends in an exception.
 */
#include "tests/support/person_keyboard.h"

#include <algorithm>
#include <stdexcept>

void PersonKeyboard::press(std::initializer_list<KeyCode> ks) {
    for (KeyCode k : ks) keys_.push_back({k, false});
}

void PersonKeyboard::type(const std::string& text) {
    for (unsigned char c : text) keys_.push_back({static_cast<KeyCode>(c), false});
}

bool PersonKeyboard::waitForKey(int timeoutHundredths) {
    if (keys_.empty()) {
        if (++waitsAfterEnd_ > 100000) throw std::runtime_error("the program keeps waiting for keys");
        // The clock moves by at least 1 even for a zero timeout, so program code waiting for a
        // time gets there.
        clock_.advance(std::max(timeoutHundredths, 1));
    }
    return true;
}

KeyCode PersonKeyboard::nextKey() {
    if (screen_) shots.push_back(*screen_);
    if (keys_.empty()) {
        if (++readsAfterEnd_ > 100) throw std::runtime_error("the program keeps reading keys");
        return Key::Esc;
    }
    const KeyCode k = keys_.front().key;
    keys_.pop_front();
    return k;
}
