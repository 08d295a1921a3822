#include "platform/shared_library.h"

#include <dlfcn.h>

namespace {

std::string lastLoaderError(const std::string& otherwise) {
    const char* text = ::dlerror();
    return text ? text : otherwise;
}

}  // namespace

SharedLibrary::SharedLibrary(const std::string& soname) {
    // Every symbol bound at once: a library that lacks one of its own needs
    // fails here, not in the middle of a later call.
    handle_ = ::dlopen(soname.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle_) failure_ = lastLoaderError(soname + ": cannot be opened");
}

void* SharedLibrary::symbol(const char* name) {
    if (!handle_) return nullptr;
    ::dlerror();
    void* address = ::dlsym(handle_, name);
    if (!address) failure_ = lastLoaderError(std::string(name) + ": not found");
    return address;
}
