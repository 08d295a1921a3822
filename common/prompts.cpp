/*
 * Asks one-key questions on a screen row and gives the row back afterwards. ask opens a window
 * over the row, waits for a key, shows the answer and closes the window; in batch mode it also
 * stops waiting after a time and logs the question. pressAnyKey is built on it and records the
 * message for the failure report.
 */
#include "common/prompts.h"

#include <algorithm>

#include "common/batch_log.h"
#include "common/keyboard_clock.h"
#include "common/runtime.h"
#include "common/screen.h"

namespace {

bool isBatchLogged(Runtime& rt) { return rt.batchMode && rt.batchLog.isOpen(); }

}  // namespace

void beep(Runtime& rt) { rt.platform.screen.beep(); }

KeyCode ask(Runtime& rt, int row, const ShortString& message, const CharSet& answerSet, int timeoutSeconds,
            KeyCode defaultKey) {
    Window* line = makeWindow(rt, 1, row, 80, row, Origin::Screen);
    activateWindow(rt, line);
    fillArea(rt, ' ', Palette::WorkArea, 2, row, 79, row, Origin::Screen);
    writeAt(rt, 3, row, message, Palette::Label, Origin::Screen);
    const int answerCol = static_cast<int>(message.size()) + 3;
    placeCursor(rt, std::min(answerCol, 80), row, Origin::Screen);
    const int entryShape = rt.display.cursorShape;
    setCursorShape(rt, 1);

    startTimer(rt);
    // An empty or a full set ends on the first key and returns the default, whichever key it was.
    const bool anyKey = answerSet.none() || answerSet.all();
    const std::int32_t timeout = static_cast<std::int32_t>(timeoutSeconds) * 100;
    KeyCode key = 0;
    bool accepted = false;
    for (;;) {
        // Only batch runs give up; an interactive one waits in readKey as long as it takes.
        if (rt.batchMode && !keyBeforeTimeout(rt, timeout)) break;
        key = readKey(rt);
        // Key codes can lie outside 1 to 255, so the range is tested before the set is indexed.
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
    writeAt(rt, answerCol, row, answer, Palette::Value, Origin::Screen);

    if (rt.batchMode) {
        // Question and answer in one write, so a run beside this one
        // cannot put its lines between them.
        if (isBatchLogged(rt)) rt.batchLog.writeLine(message + answer);
        waitHundredths(rt, 100);
    }

    closeWindow(rt, line);
    setCursorShape(rt, entryShape);
    return result;
}

void pressAnyKey(Runtime& rt, const ShortString& message, const ShortString& extra) {
    rt.lastMessage = message;
    ShortString shown = message;
    // The extra text counts too: with "," a message of 62 characters gets the addition, one of 63
    // does not.
    if (message.size() + extra.size() < 64) shown += extra + " press any key";
    ask(rt, 22, shown, CharSet(), 1, noAnswerKey);
}
