/*
 * Runs the converter on the words after the program name and returns its result as exit code.
 */
#include <string>
#include <utility>
#include <vector>

#include "common/runtime.h"
#include "convert/qvconv.h"
#include "platform/platform.h"

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    // Must look at args before the next line moves them away.
    RealPlatform real(argv[0], writesStandardOutput(args));
    Runtime rt(real.platform(), std::move(args));
    return runQvconv(rt);
}
