#pragma once
#include <cstdint>
#include <vector>

// Where the first value cell of each address lies in the output worksheet
// written so far: what a search from the output's start would find there.
// Eight bytes a slot, the table at most three quarters full.
class CellIndex {
public:
    // A value cell record at position; a later one of its address is not
    // the one a search finds.
    void note(std::int16_t column, std::int16_t row, std::int32_t position);
    // The start of the first value cell written at that address, -1 when
    // there is none (always outside the 16-bit addresses).
    std::int32_t find(int column, int row) const;
    void clear();

private:
    struct Slot {
        std::uint32_t address = 0;
        std::int32_t position = -1;  // -1: a free slot
    };
    std::size_t home(std::uint32_t address) const;
    void grow();

    std::vector<Slot> slots_;
    int bits_ = 0;  // slots_ has 2 to that power
    std::size_t used_ = 0;
};
