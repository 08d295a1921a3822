#pragma once
#include "common/text_utils.h"
#include "platform/keys.h"

struct Runtime;

// Default key of pressAnyKey: no answer text is shown or logged.
constexpr KeyCode noAnswerKey = -168;

KeyCode ask(Runtime& rt, int row, const ShortString& message, const CharSet& answerSet, int timeoutSeconds,
            KeyCode defaultKey);
void pressAnyKey(Runtime& rt, const ShortString& message, const ShortString& extra);
void beep(Runtime& rt);
