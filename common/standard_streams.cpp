/*
 * Copies standard input to a scratch file block by block, and opens files by name with the
 * standard stream name leading to that copy.
 */
#include "common/standard_streams.h"

#include <vector>

#include "common/runtime.h"

namespace {
constexpr long copyBlock = 1 << 16;
}  // namespace

bool copyStandardInput(Runtime& rt) {
    // Dropped first, so that a failure further down cannot leave an earlier copy in use.
    rt.standardInputCopy.reset();
    DosFileSystem& files = rt.platform.files;
    std::unique_ptr<DosFile> in = files.openStandardInput();
    std::unique_ptr<DosFile> copy = files.createScratch();
    if (!in || !copy) return false;
    std::vector<char> block(copyBlock);
    for (;;) {
        const long n = in->read(block.data(), copyBlock);
        if (n < 0 || (n > 0 && !copy->write(block.data(), n))) return false;
        if (n < copyBlock) break;
    }
    in->close();
    // Writing left the position at the end; the copy is kept only once it is back at the start.
    if (!copy->seek(0)) return false;
    rt.standardInputCopy = std::move(copy);
    return true;
}

std::unique_ptr<DosFile> openForReading(Runtime& rt, const ShortString& name) {
    // Until a copy exists, the name "-" goes to the file system like any other.
    if (rt.standardInputCopy && namesStandardStream(name)) return rt.standardInputCopy->reopen();
    return rt.platform.files.open(name, OpenMode::Read);
}
