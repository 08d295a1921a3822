/*
 * Sits out a key wait in full and reports that no key came.
 */
#include "platform/end_of_input_keyboard.h"

#include <cerrno>
#include <ctime>

bool EndOfInputKeyboard::waitForKey(int timeoutHundredths) {
    if (timeoutHundredths <= 0) return false;
    timespec left{timeoutHundredths / 100, (timeoutHundredths % 100) * 10'000'000L};
    // nanosleep puts the unslept rest into left, so a signal does not restart the wait.
    while (nanosleep(&left, &left) != 0 && errno == EINTR) {
    }
    return false;
}
