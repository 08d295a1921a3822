// The source readers on arbitrary bytes: each layout reader on the file
// whatever its first byte, then the file opened as a command's source. A
// layout accepted must fit the file: every field inside the record, every
// record inside the file; reading fields of it stays within them.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

#include "common/buffered_file.h"
#include "fuzz/fuzz_support.h"
#include "transfer/sources.h"

namespace {

namespace fs = std::filesystem;

void checkTable(const SourceTable& t, std::size_t fileSize) {
    require(t.recordLength >= 0 && t.recordCount >= 0);
    require(std::int64_t{t.dataStart} + std::int64_t{t.recordCount} * t.recordLength <=
            static_cast<std::int64_t>(fileSize));
    for (const FieldDescriptor& f : t.fields) {
        require(f.name.size() == 10);
        require(f.start >= 1 && f.length >= 0 && f.start - 1 + f.length <= t.recordLength);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const fs::path folder = scratchFolder("qvsrc-fuzz-");
    writeFile(folder / "FUZZ.DBF", std::string_view(reinterpret_cast<const char*>(data), size));
    const ShortString name = "C:" + (folder / "FUZZ.DBF").string();
    FuzzRun run;
    run.rt.batchMode = true;

    for (SourceKind kind : {SourceKind::recordFile, SourceKind::dbaseII, SourceKind::dbaseIII}) {
        BufferedFile file{run.rt};
        require(file.openInput(name, true));
        SourceTable table;
        if (readLayout(file, kind, table))
            checkTable(table, size);
        else
            require(table.fields.empty());
        file.closeInput();
    }

    SourceList sources{run.rt};
    if (openSource(sources, name)) {
        const SourceEntry& e = currentSource(sources);
        require(size > 0 && e.kind == sourceKindOf(data[0]));
        checkTable(e.table, size);
        for (int n : {1, static_cast<int>(e.table.recordCount)}) {
            if (n < 1) continue;
            currentSource(sources).recordPosition = e.table.dataStart + (n - 1) * e.table.recordLength;
            int budget = 1 << 14;
            for (const FieldDescriptor& f : e.table.fields) {
                if ((budget -= f.length + 1) < 0) break;
                require(readSourceField(sources, f, true).size() == static_cast<std::size_t>(f.length));
            }
        }
        closeSource(sources);
        require(sources.entries.size() == 1 && sources.current == nullptr);
    } else {
        require(sources.entries.empty());
    }
    releaseAllSources(sources);
    return 0;
}
