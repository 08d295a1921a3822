#pragma once
#include <cstddef>
#include <new>
#include <vector>

// Memory that may be short: false instead of ending the program.
template <class T>
bool allocateLarge(std::vector<T>& block, std::size_t count) {
    try {
        block.assign(count, T{});
        return true;
    } catch (const std::bad_alloc&) {
        block.clear();
        return false;
    }
}
template <class T>
void freeLarge(std::vector<T>& block) {
    std::vector<T>().swap(block);
}
