#pragma once

// The product and its version, as the version line, the banner and the
// program-error report give it.
constexpr const char* suiteVersion = "VELTRAMOND 3.01";
