#include "platform/keys.h"

namespace Key {

KeyCode altLetter(char letter) {
    // Scan codes of the letter keys, in the order A..Z.
    static constexpr KeyCode scan[26] = {30, 48, 46, 32, 18, 33, 34, 35, 23, 36, 37, 38, 50,
                                         49, 24, 25, 16, 19, 31, 20, 22, 47, 17, 45, 21, 44};
    if (letter >= 'a' && letter <= 'z') return static_cast<KeyCode>(-scan[letter - 'a']);
    if (letter >= 'A' && letter <= 'Z') return static_cast<KeyCode>(-scan[letter - 'A']);
    return 0;
}

}  // namespace Key
