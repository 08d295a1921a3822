#pragma once
#include <string>

// A shared library opened while the program runs, by its soname, where the
// dynamic loader finds it: a program that needs a large library for one of
// its choices loads it only when that choice is made. An opened library
// stays loaded until the program ends: what it registered to run at exit
// (libcrypto does) must still find its code.
class SharedLibrary {
public:
    explicit SharedLibrary(const std::string& soname);
    SharedLibrary(const SharedLibrary&) = delete;
    SharedLibrary& operator=(const SharedLibrary&) = delete;

    bool isOpen() const { return handle_ != nullptr; }
    // The address of the named function, or nullptr: the library is not
    // open or lacks it (failure() then says so).
    void* symbol(const char* name);
    // Why the library could not be opened, or the last symbol not found,
    // in the dynamic loader's words; empty while nothing failed.
    const std::string& failure() const { return failure_; }

    // Each function pointer of a table resolved by its name.
    template <typename Function>
    bool resolve(Function*& function, const char* name) {
        function = reinterpret_cast<Function*>(symbol(name));
        return function != nullptr;
    }

private:
    void* handle_ = nullptr;
    std::string failure_;
};
