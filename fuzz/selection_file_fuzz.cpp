// The selection file reader on arbitrary bytes: what it accepts must be the
// file's 16-bit pairs, written back byte for byte, and the removed-line test
// must agree with the blocks it read.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>

#include "fuzz/fuzz_support.h"
#include "prepare/selection.h"

namespace {

namespace fs = std::filesystem;

// The low byte comes first. Both bytes pass through uint8_t so that a char above 0x7F is not
// sign-extended into the other half: FE FF gives 0xFFFE, which the cast turns into -2. The caller
// keeps at + 1 inside the string.
std::int16_t wordAt(const std::string& s, std::size_t at) {
    return static_cast<std::int16_t>(static_cast<std::uint8_t>(s[at]) | (static_cast<std::uint8_t>(s[at + 1]) << 8));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fs::current_path(scratchFolder("qvsel-fuzz-"));
    if (size == 0) return 0;
    // The first input byte only picks the mode; the file starts at the second.
    const bool sorted = data[0] & 1;
    const std::string bytes(reinterpret_cast<const char*>(data + 1), size - 1);
    writeFile("S.DEX", bytes);
    FuzzRun run;
    SelectionList list;
    const bool loaded = loadSelection(run.rt, "S.DEX", sorted, list);
    const std::size_t words = bytes.size() / 2;
    // An odd last byte does not count: 9 bytes are 4 words and load as two pairs, 6 bytes are 3
    // words and must be refused.
    require(loaded == (words % 2 == 0));
    if (!loaded) return 0;
    require(list.size() == words / 2);
    if (!sorted) {
        require(saveSelection(run.rt, "T.DEX", list));
        require(readFile("T.DEX") == bytes.substr(0, 4 * list.size()));
    }
    for (std::int32_t line = -40; line <= 40; ++line) {
        bool removed = false;
        for (std::size_t i = 0; i + 3 < bytes.size(); i += 4)
            if (wordAt(bytes, i) <= line && line <= wordAt(bytes, i + 2)) removed = true;
        require(list.lineRemoved(line) == removed);
    }
    // The first line of each block lies anywhere in the 16-bit range, so this reaches values the
    // window from -40 to 40 misses.
    for (std::size_t i = 0; i + 3 < bytes.size(); i += 4) {
        const std::int32_t line = wordAt(bytes, i);
        bool removed = false;
        for (std::size_t k = 0; k + 3 < bytes.size(); k += 4)
            if (wordAt(bytes, k) <= line && line <= wordAt(bytes, k + 2)) removed = true;
        require(list.lineRemoved(line) == removed);
    }
    return 0;
}
