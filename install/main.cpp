/*
 * Runs the installer on the real machine with the arguments after the program name and returns its
 * exit code.
 */
#include <cstdlib>
#include <string>
#include <vector>

#include "common/runtime.h"
#include "install/installer.h"
#include "platform/platform.h"

int main(int argc, char** argv) {
    RealPlatform real(argv[0]);
    real.keysWithoutFullScreen();
    Runtime rt(real.platform(), std::vector<std::string>(argv + 1, argv + argc));
    const char* home = std::getenv("HOME");
    // getenv gives null when HOME is unset, and a std::string must not be built from null.
    return runInstall(rt, home ? home : "");
}
