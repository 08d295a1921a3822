// Both record-file readers on arbitrary bytes: the conversion rules with
// their messages and the transfer rules, then the field values each would
// read. A reader that accepts a file must leave a field list that fits it.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

#include "common/buffered_file.h"
#include "common/record_file.h"
#include "fuzz/fuzz_support.h"

namespace {

namespace fs = std::filesystem;

// Field bytes read per input, so that a header promising 32767 records of
// 32767 bytes costs no more than a small file.
constexpr long readBudget = 1 << 16;

// The input's file.
fs::path hostFile() { return scratchFolder("qvr-fuzz-") / "FUZZ.QVR"; }

// The same file under its DOS name: drive C: is the host root.
ShortString dosName() { return "C:" + hostFile().string(); }

void convert(Runtime& rt, const ShortString& fileName) {
    RecordFileInfo info;
    BufferedFile& in = rt.bufferedInput;
    if (!openRecordFile(rt, fileName, info)) {
        require(!in.isOpen() && info.fields.empty());
        return;
    }
    const RecordFileHeader& h = info.header;
    require(h.recordLength >= 0 && h.recordCount >= 0 && h.fieldCount >= 0);
    require(static_cast<int>(info.fields.size()) == h.fieldCount);
    require(in.position == 32 * (h.fieldCount + 1));
    for (const FieldDescriptor& d : info.fields) {
        require(d.type == 'C' || d.type == 'N');
        require(d.length >= 0 && d.length <= info.workingRecordLength);
        require(d.width >= d.length && d.name.size() <= 10);
    }
    long budget = readBudget;
    std::string value;
    for (int r = 0; r < h.recordCount && budget > 0; ++r)
        for (const FieldDescriptor& d : info.fields) {
            value.resize(d.length);
            in.readBytes(value.data(), d.length);
            require(static_cast<int>(value.size()) == d.length);
            budget -= d.length + 1;
        }
    in.closeInput();
}

void transfer(Runtime& rt, const ShortString& fileName) {
    BufferedFile file{rt};
    require(file.openInput(fileName, true));
    RecordFileInfo info;
    if (!checkRecordFileLayout(file, info)) {
        require(info.fields.empty());
        return;
    }
    const RecordFileHeader& h = info.header;
    require(static_cast<int>(info.fields.size()) == h.fieldCount);
    require(file.position == recordOffset(info, 1));
    long budget = readBudget;
    std::string value;
    for (int n : {1, 2, static_cast<int>(h.recordCount)})
        for (const FieldDescriptor& d : info.fields) {
            if (budget <= 0) break;
            require(d.name.size() == 10 && d.start >= 1 && d.start <= h.recordLength + 1);
            file.seekInput(recordOffset(info, n) + d.start - 1);
            value.resize(d.length);
            file.readBytes(value.data(), d.length);
            budget -= d.length + 1;
        }
    file.closeInput();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    writeFile(hostFile(), std::string_view(reinterpret_cast<const char*>(data), size));
    FuzzRun run;
    // Messages then continue by themselves after their second.
    run.rt.batchMode = true;
    const ShortString name = dosName();
    convert(run.rt, name);
    transfer(run.rt, name);
    return 0;
}
