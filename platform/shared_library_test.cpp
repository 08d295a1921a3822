/*
 * Resolves a real function from the C library, then asks for a function and a library that do not
 * exist, checking each time both the result and the name in the failure text.
 */
#include "platform/shared_library.h"

#include <cstring>

#include <gtest/gtest.h>

namespace {

TEST(SharedLibrary, FindsAFunctionByNameAndSaysWhatItCannotFind) {
    SharedLibrary libc("libc.so.6");
    ASSERT_TRUE(libc.isOpen()) << libc.failure();
    decltype(&std::strlen) length = nullptr;
    ASSERT_TRUE(libc.resolve(length, "strlen"));
    EXPECT_EQ(length("four"), 4u);
    EXPECT_EQ(libc.failure(), "");

    // Starts out non-null, so the check for nullptr below shows that a failed resolve overwrites
    // the pointer.
    decltype(&std::strlen) missing = length;
    EXPECT_FALSE(libc.resolve(missing, "no_such_function_here"));
    EXPECT_EQ(missing, nullptr);
    EXPECT_NE(libc.failure().find("no_such_function_here"), std::string::npos) << libc.failure();
}

TEST(SharedLibrary, ALibraryNotInstalledIsNotOpenAndSaysWhy) {
    SharedLibrary none("libveltramond-none.so.9");
    EXPECT_FALSE(none.isOpen());
    EXPECT_NE(none.failure().find("libveltramond-none.so.9"), std::string::npos) << none.failure();
    void (*function)() = nullptr;
    EXPECT_FALSE(none.resolve(function, "anything"));
}

}  // namespace
