// Whole batch runs of qvsheet over arbitrary record streams after a valid
// BOF record, with a record file for the commands the stream may hold. The
// run must end, and the worksheet it writes must be a stream of whole
// records that ends with its EOF record.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

#include "fuzz/fuzz_support.h"
#include "transfer/qvsheet.h"

namespace {

namespace fs = std::filesystem;

std::string word(int v) { return {static_cast<char>(v & 0xFF), static_cast<char>((v >> 8) & 0xFF)}; }

// NAME (C 6) and AMOUNT (N 8): two records.
std::string sales() {
    std::string s = std::string("QVR\x01", 4) + std::string(6, '\0') + word(14) + word(2) + word(2) + "Q&V" +
                    std::string(13, '\0');
    s += std::string("NAME") + std::string(7, '\0') + "C" + word(6) + '\0' + '\0' + word(1) + std::string(14, '\0');
    s += std::string("AMOUNT") + std::string(5, '\0') + "N" + word(8) + '\x02' + '\x05' + word(7) +
         std::string(14, '\0');
    return s + "SMITH 1,234.50JONES     7.00";
}

const fs::path& folder() {
    static const fs::path d = [] {
        const fs::path f = scratchFolder("qvsheet-fuzz-");
        fs::current_path(f);
        writeFile(f / "SALES.QVR", sales());
        return f;
    }();
    return d;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const fs::path& f = folder();
    fs::remove(f / "SHEET.CMD");
    fs::remove(f / "QVRBATCH.MSG");
    const std::string in = std::string("\0\0\x02\0\x06\x04", 6) +
                           std::string(reinterpret_cast<const char*>(data), size);
    writeFile(f / "SHEET.WK1", in);
    int code = 0;
    {
        MemoryScreen screen;
        VirtualClock clock;
        ScriptKeyboard keys{&clock};
        PosixFileSystem files;
        CapturedConsole console;
        Platform platform{screen, keys, clock, files, console};
        Runtime rt{platform, {"SHEET"}};
        code = runQvsheet(rt);
        require(code == 0 || code == 2);
    }
    const std::string out = readFile(f / "SHEET.WK1");
    // A stream that ends inside a record is refused and left as it was; a
    // run whose commands failed (also status 2) writes a whole worksheet.
    if (code == 2 && out == in) return 0;
    std::size_t at = 0;
    bool ended = false;
    while (at + 4 <= out.size() && !ended) {
        const int op = static_cast<std::uint8_t>(out[at]) | (static_cast<std::uint8_t>(out[at + 1]) << 8);
        const std::size_t length = static_cast<std::uint8_t>(out[at + 2]) |
                                   (static_cast<std::uint8_t>(out[at + 3]) << 8);
        at += 4 + length;
        ended = op == 1;
    }
    require(ended && at == out.size());
    return 0;
}
