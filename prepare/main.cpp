/*
 * Sets up platform and runtime and runs the program; readsStandardInput must look at args before
 * they are moved away.
 */
#include <string>
#include <utility>
#include <vector>

#include "common/runtime.h"
#include "platform/platform.h"
#include "prepare/qvcarve.h"

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    RealPlatform real(argv[0], readsStandardInput(args));
    Runtime rt(real.platform(), std::move(args));
    return runQvcarve(rt);
}
