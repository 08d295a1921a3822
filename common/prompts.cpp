#include "common/prompts.h"

#include <algorithm>

#include "common/keyboard_clock.h"
#include "common/runtime.h"
#include "common/screen.h"

namespace {

constexpr int promptBackground = 4;
constexpr int promptColour = 10;
constexpr int answerColour = 25;
// How long one wait for a key may last while a batch question runs, so the
// live clock keeps moving.
constexpr int batchPollHundredths = 25;

bool isBatchLogged(Runtime& rt) { return rt.batchMode && rt.batchLog.isOpen(); }

}  // namespace

void beep(Runtime& rt) { rt.platform.screen.beep(); }

KeyCode ask(Runtime& rt, int row, const ShortString& message, const CharSet& answerSet, int timeoutSeconds,
            KeyCode defaultKey) {
    Window* line = makeWindow(rt, 1, row, 80, row, false);
    activateWindow(rt, line);
    fillArea(rt, ' ', promptBackground, 2, row, 79, row, false);
    writeAt(rt, 3, row, message, promptColour, false);
    const int answerCol = static_cast<int>(message.size()) + 3;
    placeCursor(rt, std::min(answerCol, 80), row, false);
    const int entryShape = rt.display.cursorShape;
    setCursorShape(rt, 1);

    if (isBatchLogged(rt)) rt.batchLog.write(message);

    startTimer(rt);
    const bool anyKey = answerSet.none() || answerSet.all();
    const std::int32_t timeout = static_cast<std::int32_t>(timeoutSeconds) * 100;
    KeyCode key = 0;
    bool accepted = false;
    for (;;) {
        if (rt.batchMode) {
            if (!keyPressed(rt)) {
                std::int32_t elapsed = elapsedHundredths(rt);
                if (elapsed > timeout) break;
                rt.platform.keyboard.waitForKey(std::clamp(timeout + 1 - elapsed, 1, batchPollHundredths));
                tickClock(rt);
                continue;
            }
        }
        key = readKey(rt);
        accepted = key > 0 && key < 256 && answerSet[key];
        if (accepted || anyKey) break;
        beep(rt);
    }

    KeyCode result = defaultKey;
    ShortString answer;
    if (accepted && !anyKey) {
        result = key;
        answer = ShortString(1, static_cast<char>(key));
    } else if (defaultKey != noAnswerKey && defaultKey > 0 && defaultKey < 256) {
        answer = ShortString(1, static_cast<char>(defaultKey));
    }
    writeAt(rt, answerCol, row, answer, answerColour, false);

    if (rt.batchMode) {
        if (isBatchLogged(rt)) rt.batchLog.writeLine(answer);
        waitHundredths(rt, 100);
    }

    closeWindow(rt, line);
    setCursorShape(rt, entryShape);
    return result;
}

void pressAnyKey(Runtime& rt, const ShortString& message, const ShortString& extra) {
    ShortString shown = message;
    if (message.size() + extra.size() < 64) shown += extra + " press any key";
    ask(rt, 22, shown, CharSet(), 1, noAnswerKey);
}
