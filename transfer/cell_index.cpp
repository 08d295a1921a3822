/*
 * A hash table from cell addresses to file positions that probes slot by slot from an address's
 * home and keeps the first position noted. It grows before it can fill up, so a probe for an
 * absent address ends at a free slot. The size stays a power of two, which the wrap-around mask
 * relies on.
 */
#include "transfer/cell_index.h"

#include <cstdint>

namespace {

std::uint32_t addressOf(std::int16_t column, std::int16_t row) {
    // Row -1 must become 0xFFFF first; sign-extended to 32 bits it would overwrite the column's
    // half.
    return static_cast<std::uint32_t>(static_cast<std::uint16_t>(column)) << 16 | static_cast<std::uint16_t>(row);
}

constexpr int firstBits = 10;

}  // namespace

std::size_t CellIndex::home(std::uint32_t address) const {
    // Fibonacci hashing: neighbouring cells spread over the table.
    return static_cast<std::size_t>((address * 0x9E3779B97F4A7C15ull) >> (64 - bits_));
}

void CellIndex::note(std::int16_t column, std::int16_t row, std::int32_t position) {
    // An empty table grows here too, 4 being more than 0. With 768 addresses in 1024 slots the
    // next note doubles the table, since 769 * 4 is above 3072.
    if ((used_ + 1) * 4 > slots_.size() * 3) grow();
    const std::uint32_t address = addressOf(column, row);
    for (std::size_t i = home(address);; i = (i + 1) & (slots_.size() - 1)) {
        Slot& slot = slots_[i];
        if (slot.position < 0) {
            slot = {address, position};
            ++used_;
            return;
        }
        if (slot.address == address) return;
    }
}

std::int32_t CellIndex::find(int column, int row) const {
    if (slots_.empty() || column < INT16_MIN || column > INT16_MAX || row < INT16_MIN || row > INT16_MAX) return -1;
    const std::uint32_t address = addressOf(static_cast<std::int16_t>(column), static_cast<std::int16_t>(row));
    for (std::size_t i = home(address);; i = (i + 1) & (slots_.size() - 1)) {
        const Slot& slot = slots_[i];
        if (slot.position < 0) return -1;
        if (slot.address == address) return slot.position;
    }
}

void CellIndex::clear() {
    slots_.clear();
    slots_.shrink_to_fit();
    bits_ = 0;
    used_ = 0;
}

void CellIndex::grow() {
    std::vector<Slot> old = std::move(slots_);
    bits_ = old.empty() ? firstBits : bits_ + 1;
    slots_.assign(std::size_t{1} << bits_, Slot{});
    // note() counts each entry again as it finds its place in the larger table.
    used_ = 0;
    for (const Slot& slot : old)
        if (slot.position >= 0)
            note(static_cast<std::int16_t>(slot.address >> 16), static_cast<std::int16_t>(slot.address), slot.position);
}
