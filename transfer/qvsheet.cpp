#include "transfer/qvsheet.h"

#include "common/runtime.h"

void handleCommandLabel(Transfer&, const ShortString&) {}

int runQvsheet(Runtime& rt) { return rt.exitCode; }
